#pragma once
// The running console as the console-link object reaches it over the window
// bus: found by its title, then the first window of class TfMain among the
// windows of that window's thread. Sends wait at most kSendTimeoutMs for the
// console's answer, so a console that hangs never stalls the platform.
// Thread: any.

#include <cstdint>
#include <optional>
#include <string>

#include "windowbus/WindowBus.h"

namespace consolelink {

inline constexpr const char* kConsoleTitle = "Monitor ZRN - version 3.0";
inline constexpr const char* kConsoleClass = "TfMain";
inline constexpr std::uint64_t kDisplaySettingsCode = 48;
inline constexpr std::uint64_t kRightsCode = 49;
inline constexpr std::uint32_t kHidePanels = 0x402;
inline constexpr std::uint32_t kShutdown = 0xBD0;
inline constexpr std::uint32_t kSendTimeoutMs = 5000;

// The top-level window with the console's title.
std::optional<platform::windowbus::WindowInfo> findTitledConsole();
// Its TfMain window (class compared without regard to case); nullopt when
// either is missing.
std::optional<platform::windowbus::WindowInfo> findConsoleMain();

// WM_COPYDATA with the text and its terminating zero; false when unanswered.
bool sendText(const platform::windowbus::WindowInfo& window, std::uint64_t code,
              const std::string& text);
bool post(const platform::windowbus::WindowInfo& window, std::uint32_t code,
          std::uint64_t wParam);

}  // namespace consolelink
