#include "ConsoleWindow.h"

#include <strings.h>

namespace consolelink {

namespace wb = platform::windowbus;

std::optional<wb::WindowInfo> findTitledConsole() { return wb::findWindow("", kConsoleTitle); }

std::optional<wb::WindowInfo> findConsoleMain() {
  const std::optional<wb::WindowInfo> titled = findTitledConsole();
  if (!titled) return std::nullopt;
  for (const wb::WindowInfo& w : wb::enumThreadWindows(titled->pid, titled->threadId))
    if (::strcasecmp(w.className.c_str(), kConsoleClass) == 0) return w;
  return std::nullopt;
}

bool sendText(const wb::WindowInfo& window, std::uint64_t code, const std::string& text) {
  std::string bytes = text;
  bytes.push_back('\0');
  return wb::sendCopyData(window, 0, code, bytes, kSendTimeoutMs).has_value();
}

bool post(const wb::WindowInfo& window, std::uint32_t code, std::uint64_t wParam) {
  return wb::postMessage(window, code, wParam, 0);
}

}  // namespace consolelink
