#include "ConsoleWindow.h"

#include <strings.h>

#include <algorithm>

#include "clientlib/Debug.h"

namespace consolelink {

namespace wb = platform::windowbus;

std::chrono::milliseconds ConsoleCall::left() const {
  const auto rest =
      std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
  return std::max(rest, std::chrono::milliseconds(0));
}

std::optional<wb::WindowInfo> findTitledConsole() { return wb::findWindow("", kConsoleTitle); }

std::optional<wb::WindowInfo> findConsoleMain() {
  const std::optional<wb::WindowInfo> titled = findTitledConsole();
  if (!titled) return std::nullopt;
  for (const wb::WindowInfo& w : wb::enumThreadWindows(titled->pid, titled->threadId))
    if (::strcasecmp(w.className.c_str(), kConsoleClass) == 0) return w;
  return std::nullopt;
}

bool sendText(const ConsoleCall& call, const wb::WindowInfo& window, std::uint64_t code,
              const std::string& text) {
  std::string bytes = text;
  bytes.push_back('\0');
  const auto waitMs = static_cast<std::uint32_t>(call.left().count());
  std::string error;
  bool delivered = false;
  wb::sendCopyData(window, 0, code, bytes, waitMs, &error, &delivered);
  if (!delivered)
    KavrelLog::GetLogger()->Warning("Console: message %llu not delivered: %s",
                                    static_cast<unsigned long long>(code), error.c_str());
  return delivered;
}

bool post(const ConsoleCall& call, const wb::WindowInfo& window, std::uint32_t code,
          std::uint64_t wParam) {
  std::string error;
  if (wb::postMessage(window, code, wParam, 0, call.left(), &error)) return true;
  KavrelLog::GetLogger()->Warning("Console: message 0x%X (%llu) not delivered: %s", code,
                                  static_cast<unsigned long long>(wParam), error.c_str());
  return false;
}

}  // namespace consolelink
