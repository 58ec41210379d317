#include "ConsoleWindow.h"

#include <strings.h>

#include <algorithm>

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
  return wb::sendCopyData(window, 0, code, bytes, waitMs).has_value();
}

bool post(const ConsoleCall& call, const wb::WindowInfo& window, std::uint32_t code,
          std::uint64_t wParam) {
  return wb::postMessage(window, code, wParam, 0, call.left());
}

}  // namespace consolelink
