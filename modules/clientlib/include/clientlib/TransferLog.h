#pragma once
// Where the file transfer's error lines go: the debug log's error lines
// (source file, line, version), or a sink that takes them instead (tests).
// Thread: any (set the sink before any transfer runs).

namespace kavrelmisc {

using TransferErrorSink = void (*)(const char* sourceFile, int line, const char* version,
                                   const char* text);

// Replaces the sink; null sends the lines to the debug log. Returns the previous sink.
TransferErrorSink SetTransferErrorSink(TransferErrorSink sink);

// Formats one error line and hands it to the sink.
void TransferError(const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The version text of the transfer's error lines: the library's build stamp.
const char* TransferVersion();

}  // namespace kavrelmisc
