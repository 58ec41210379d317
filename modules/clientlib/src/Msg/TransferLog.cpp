/*
 * Formats a transfer error and passes it to the installed sink, or to the debug logger when there
 * is none.
 */
#include "clientlib/TransferLog.h"

#include <atomic>
#include <cstdarg>

#include "clientlib/Debug.h"
#include "mfc/String.h"

namespace kavrelmisc {

namespace {
std::atomic<TransferErrorSink> sink{nullptr};
}

// Returns the previous sink, so a caller can put it back.
TransferErrorSink SetTransferErrorSink(TransferErrorSink next) { return sink.exchange(next); }

const char* TransferVersion() { return __DATE__ " " __TIME__; }

void TransferError(const char* sourceFile, int line, const char* format, ...) {
  // Loaded once, so a swap meanwhile cannot change the target between check and call.
  const TransferErrorSink target = sink.load();
  // Without a sink the line goes to the debug log, which is built by it.
  if (target == nullptr && KavrelLog::GetLogger()->GetLevel() < KavrelLog::CDebug::kWarningLevel)
    return;
  va_list args;
  va_start(args, format);
  CString text;
  text.FormatV(format, args);
  va_end(args);
  if (target != nullptr) {
    target(sourceFile, line, TransferVersion(), text);
  } else {
    // Passed through "%s", because the finished text may contain '%'.
    KavrelLog::GetLogger()->Error(sourceFile, line, TransferVersion(), "%s", text.GetString());
  }
}

}  // namespace kavrelmisc
