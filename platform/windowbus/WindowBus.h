#pragma once
// The window bus: FindWindow, EnumWindows, EnumThreadWindows, PostMessage
// and SendMessage (WM_COPYDATA included) between processes of the stand-in
// machine. Each window that others look for is a WindowHost: a record file,
// a Unix-domain socket and a lock file in <run folder>/windows. Lookup
// removes the files of windows whose host has gone (its lock is free). No
// exceptions cross this interface. Thread: any.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "windowbus/Socket.h"

namespace platform::windowbus {

inline constexpr std::uint32_t kWmCopyData = 0x004A;
// WM_COPYDATA carries at most this many bytes; more is refused.
inline constexpr std::size_t kMaxCopyData = 64 * 1024;
// How long a post may wait for the window's socket.
inline constexpr std::chrono::milliseconds kPostTimeout{1000};

// A registered window as lookup sees it (the HWND of the Windows side).
struct WindowInfo {
  std::uint64_t id = 0;
  std::string className;
  std::string title;
  pid_t pid = -1;
  std::uint64_t threadId = 0;
  std::filesystem::path socket;
};

// <run folder>/windows, created on demand.
std::filesystem::path windowFolder();

// Lookups never wait on a window that does not pump its messages, and leave
// nothing in its socket.
// FindWindowA: exact comparison; an empty className or title matches any.
// The first match in a stable order (by id), else nullopt.
std::optional<WindowInfo> findWindow(const std::string& className, const std::string& title);
// EnumWindows: the live windows, ordered by id.
std::vector<WindowInfo> enumWindows();
// EnumThreadWindows: the live windows of one thread of one process.
std::vector<WindowInfo> enumThreadWindows(pid_t pid, std::uint64_t threadId);

// A message to a window of another user is not delivered (the window drops
// it unread) unless the sender is root.
// PostMessage: true when the frame reached the window's socket. Waits at
// most kPostTimeout (or `timeout`; 0: only when there is room at once).
// `error` (optional) tells why not.
bool postMessage(const WindowInfo& window, std::uint32_t code, std::uint64_t wParam,
                 std::uint64_t lParam, std::string* error = nullptr);
bool postMessage(const WindowInfo& window, std::uint32_t code, std::uint64_t wParam,
                 std::uint64_t lParam, std::chrono::milliseconds timeout,
                 std::string* error = nullptr);

// The answer to a sent message that its sender stopped waiting for: the
// window writes it into the message's connection when it handles the
// message, however late. Owns that connection. Movable, not copyable.
// Thread: one at a time.
class PendingAnswer {
 public:
  PendingAnswer() = default;
  explicit PendingAnswer(detail::UniqueFd connection) : connection_(std::move(connection)) {}

  // Whether an answer may still come.
  bool valid() const { return connection_.valid(); }
  // The answer, waiting at most `wait` for it (0: only one that is there
  // already); nullopt while none has come. `gone` (optional) tells that none
  // ever will (the window dropped the message or went away). An answer or
  // its loss ends it.
  std::optional<std::int64_t> read(std::chrono::milliseconds wait, bool* gone = nullptr);

 private:
  detail::UniqueFd connection_;
};

// SendMessage(Timeout): the window's answer, or nullopt when it did not come
// within timeoutMs (or the window refused or does not exist). With 0 the
// message is delivered when there is room at once and no answer is waited
// for (nullopt). `delivered` (optional) tells whether the message reached
// the window: then it is handled when the window pumps, answered in time or
// not; `unanswered` (optional) then takes the answer that was not waited
// for, to be read later.
std::optional<std::int64_t> sendMessage(const WindowInfo& window, std::uint32_t code,
                                        std::uint64_t wParam, std::uint64_t lParam,
                                        std::uint32_t timeoutMs, std::string* error = nullptr,
                                        bool* delivered = nullptr,
                                        PendingAnswer* unanswered = nullptr);

// SendMessage(WM_COPYDATA): wParam is the sender's window handle, dwData and
// bytes the COPYDATASTRUCT. More than kMaxCopyData bytes is refused unsent.
std::optional<std::int64_t> sendCopyData(const WindowInfo& window, std::uint64_t wParamSender,
                                         std::uint64_t dwData, const std::string& bytes,
                                         std::uint32_t timeoutMs, std::string* error = nullptr,
                                         bool* delivered = nullptr,
                                         PendingAnswer* unanswered = nullptr);

}  // namespace platform::windowbus
