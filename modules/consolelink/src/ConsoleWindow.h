#pragma once
// The running console as the console-link object reaches it over the window
// bus: found by its title, then the first window of class TfMain among the
// windows of that window's thread. Each platform call gives the console one
// ConsoleCall: all its sends and posts together wait at most kCallBudget.
// Once a try has waited out the budget, the console counts as hung: later
// tries, in any call of any object, take a frame only where there is room
// at once, until the console shows that it pumps again: it answers the
// message that found it hung (each try reads that answer, waiting at most
// kAnswerSlice while there is room in the socket), or a try finds room
// where one found none. So a console that stays hung holds the platform's
// thread one budget in all, and a slice for each frame its socket still
// takes. Thread: any.

#include <chrono>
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
// What one platform call may wait on the console in all.
inline constexpr std::chrono::milliseconds kCallBudget{1000};
// What a try to a hung console waits for the answer that would show it back.
inline constexpr std::chrono::milliseconds kAnswerSlice{10};

// The console's share of one platform call, made where the call comes in.
// Once it is spent, a message still goes out when the console has room for
// it at once, but nothing more is waited for. Thread: the platform's.
class ConsoleCall {
 public:
  ConsoleCall() : end_(std::chrono::steady_clock::now() + kCallBudget) {}
  ConsoleCall(const ConsoleCall&) = delete;
  ConsoleCall& operator=(const ConsoleCall&) = delete;

  // What is left of the budget; 0 once spent.
  std::chrono::milliseconds left() const;

 private:
  std::chrono::steady_clock::time_point end_;
};

// The top-level window with the console's title.
std::optional<platform::windowbus::WindowInfo> findTitledConsole();
// Its TfMain window (class compared without regard to case); nullopt when
// either is missing.
std::optional<platform::windowbus::WindowInfo> findConsoleMain();

// WM_COPYDATA with the text and its terminating zero. True when it reached
// the console: answered within what is left of the call, or waiting in the
// console's queue, which a busy console works through later. False when it
// did not get there (no room within the budget, or at once while the console
// is hung, the window gone); that is logged.
bool sendText(const ConsoleCall& call, const platform::windowbus::WindowInfo& window,
              std::uint64_t code, const std::string& text);
// The same for a posted message.
bool post(const ConsoleCall& call, const platform::windowbus::WindowInfo& window,
          std::uint32_t code, std::uint64_t wParam);

}  // namespace consolelink
