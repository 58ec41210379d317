#include "clientlib/TransferLog.h"

#include <atomic>
#include <cstdarg>

#include "mfc/String.h"

namespace kavrelmisc {

namespace {
std::atomic<TransferErrorSink> sink{nullptr};
}

TransferErrorSink SetTransferErrorSink(TransferErrorSink next) { return sink.exchange(next); }

const char* TransferVersion() { return __DATE__ " " __TIME__; }

void TransferError(const char* sourceFile, int line, const char* format, ...) {
  const TransferErrorSink target = sink.load();
  if (target == nullptr) return;
  va_list args;
  va_start(args, format);
  CString text;
  text.FormatV(format, args);
  va_end(args);
  target(sourceFile, line, TransferVersion(), text);
}

}  // namespace kavrelmisc
