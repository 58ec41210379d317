#include "zelkolvex/Zelkolvex.h"

#include <exception>

#include "eventlog/EventLog.h"

namespace platform::zelkolvex {

int ZelConnect(const std::string& host, const std::string& port, const std::string& text) {
  try {
    eventlog::reportEvent(kEventSource, eventlog::EVENTLOG_INFORMATION_TYPE, 0, kZelConnectEventId,
                          {"ZelConnect", host, port, text});
  } catch (const std::exception&) {
    // reportEvent promises no exceptions; an allocation failure is the one
    // left, and it must not cross into the caller.
  }
  return 0;
}

}  // namespace platform::zelkolvex
