#pragma once
// The debugger output of the client library (OutputDebugString): standard
// error unless a sink takes the texts (tests). Thread: any; a sink must
// allow calls from several threads.

namespace kavrelmisc {

using DebugOutputSink = void (*)(const char* text);

// Replaces the sink; null writes to standard error. Returns the previous one.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);
void OutputDebugText(const char* text);

}  // namespace kavrelmisc
