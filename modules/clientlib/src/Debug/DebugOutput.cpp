#include "clientlib/DebugOutput.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace kavrelmisc {

namespace {
std::atomic<DebugOutputSink> sink{nullptr};
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink next) { return sink.exchange(next); }

void OutputDebugText(const char* text) {
  if (text == nullptr) return;
  if (const DebugOutputSink target = sink.load()) {
    target(text);
    return;
  }
  // One write per text, so that the texts of several threads do not mix.
  const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

}  // namespace kavrelmisc
