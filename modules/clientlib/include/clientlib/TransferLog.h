#pragma once
// Where the file transfer's error lines go. The lines belong in the debug
// log's error form (source file, line, version); until a sink is set they
// are dropped. Thread: any (set the sink before any transfer runs).

namespace kavrelmisc {

using TransferErrorSink = void (*)(const char* sourceFile, int line, const char* version,
                                   const char* text);

// Replaces the sink; null drops the lines. Returns the previous sink.
TransferErrorSink SetTransferErrorSink(TransferErrorSink sink);

// Formats one error line and hands it to the sink.
void TransferError(const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The version text of the transfer's error lines: the library's build stamp.
const char* TransferVersion();

}  // namespace kavrelmisc
