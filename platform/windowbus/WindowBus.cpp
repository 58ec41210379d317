#include "windowbus/WindowBus.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "machine/Machine.h"
#include "windowbus/Frame.h"
#include "windowbus/Socket.h"
#include "windowbus/WindowRecord.h"

namespace platform::windowbus {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void removeStale(const fs::path& record, const WindowInfo* window) {
  std::error_code ec;
  fs::remove(record, ec);
  fs::remove(detail::lockFileOf(record), ec);
  if (window && window->socket.parent_path() == record.parent_path())
    fs::remove(window->socket, ec);
}

// A window lives while its host holds the lock beside its record; the kernel
// drops it when the host goes or its process dies. The test takes nothing
// and never touches the socket: a connection there would wait in the backlog
// of a window that does not pump, and enough lookups would fill it and keep
// every message out.
bool isLive(const fs::path& record, const WindowInfo& w) {
  if (::kill(w.pid, 0) != 0 && errno == ESRCH) return false;
  // Unknown (not ours to open): not ours to remove either.
  return detail::probeLock(detail::lockFileOf(record)) != detail::LockProbe::free;
}

std::vector<WindowInfo> liveWindows() {
  std::vector<WindowInfo> out;
  const fs::path folder = windowFolder();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != detail::kRecordSuffix) continue;
    std::optional<WindowInfo> w = detail::readRecord(p);
    if (!w) continue;  // being replaced, or not ours to judge
    if (!isLive(p, *w)) {
      removeStale(p, &*w);
      continue;
    }
    out.push_back(std::move(*w));
  }
  std::sort(out.begin(), out.end(),
            [](const WindowInfo& a, const WindowInfo& b) { return a.id < b.id; });
  return out;
}

void setError(std::string* out, const std::string& text) {
  if (out) *out = text;
}

// The answer on a connection whose frame went out, waiting at most waitMs
// (0: only one that is there already).
struct Answer {
  std::optional<std::int64_t> result;
  bool gone = false;  // none will come
  const char* why = nullptr;
};

Answer readAnswer(int fd, int waitMs) {
  unsigned char reply[sizeof(detail::FrameHeader)];
  std::size_t size = 0;
  const detail::Receive r = detail::receivePacket(fd, reply, sizeof reply, size, waitMs);
  if (r == detail::Receive::wouldBlock) return {std::nullopt, false, "no answer in time"};
  if (r != detail::Receive::packet) return {std::nullopt, true, "the window closed the connection"};
  const std::optional<detail::Frame> answer = detail::decodeFrame(reply, size, 0);
  if (!answer || answer->kind != detail::FrameKind::reply)
    return {std::nullopt, true, "malformed answer"};
  return {answer->result};
}

std::optional<std::int64_t> deliver(const WindowInfo& window, const detail::Frame& frame,
                                    std::chrono::milliseconds timeout, std::string* error,
                                    bool* delivered = nullptr,
                                    PendingAnswer* unanswered = nullptr) {
  if (delivered) *delivered = false;
  const auto deadline = Clock::now() + timeout;
  bool refused = false;
  std::string why;
  detail::UniqueFd fd = detail::connectTo(window.socket, timeout, refused, why);
  if (!fd.valid()) {
    setError(error, why);
    return std::nullopt;
  }
  // The window drops a connection of another user unread unless it is
  // root's; its user is that of the connection's peer.
  detail::PeerCredentials peer;
  if (!detail::peerCredentials(fd.get(), peer)) {
    setError(error, "the window's user is unknown: " + detail::systemText(errno));
    return std::nullopt;
  }
  if (peer.uid != ::geteuid() && ::geteuid() != 0) {
    setError(error, "the window belongs to another user (uid " + std::to_string(peer.uid) + ")");
    return std::nullopt;
  }
  const std::vector<unsigned char> bytes = detail::encodeFrame(frame);
  if (!detail::sendPacket(fd.get(), bytes.data(), bytes.size(), why)) {
    setError(error, why);
    return std::nullopt;
  }
  // In the window's socket now: it is handled once the window pumps, even
  // when this side stops waiting for the answer.
  if (delivered) *delivered = true;
  if (frame.kind == detail::FrameKind::post) return 0;
  if (timeout.count() <= 0) {
    setError(error, "delivered, its answer not waited for");
    if (unanswered) *unanswered = PendingAnswer(std::move(fd));
    return std::nullopt;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  const int waitMs = static_cast<int>(std::max<std::int64_t>(left.count(), 1));
  const Answer answer = readAnswer(fd.get(), waitMs);
  if (answer.result) return answer.result;
  setError(error, answer.why);
  if (unanswered && !answer.gone) *unanswered = PendingAnswer(std::move(fd));
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> PendingAnswer::read(std::chrono::milliseconds wait, bool* gone) {
  if (gone) *gone = !connection_.valid();
  if (!connection_.valid()) return std::nullopt;
  const Answer answer =
      readAnswer(connection_.get(), static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
  if (answer.result || answer.gone) connection_.reset();
  if (gone) *gone = answer.gone;
  return answer.result;
}

fs::path windowFolder() {
  const fs::path folder = runFolder() / "windows";
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

std::optional<WindowInfo> findWindow(const std::string& className, const std::string& title) {
  for (WindowInfo& w : liveWindows()) {
    if ((className.empty() || w.className == className) && (title.empty() || w.title == title))
      return std::move(w);
  }
  return std::nullopt;
}

std::vector<WindowInfo> enumWindows() { return liveWindows(); }

std::vector<WindowInfo> enumThreadWindows(pid_t pid, std::uint64_t threadId) {
  std::vector<WindowInfo> out;
  for (WindowInfo& w : liveWindows())
    if (w.pid == pid && w.threadId == threadId) out.push_back(std::move(w));
  return out;
}

bool postMessage(const WindowInfo& window, std::uint32_t code, std::uint64_t wParam,
                 std::uint64_t lParam, std::string* error) {
  return postMessage(window, code, wParam, lParam, kPostTimeout, error);
}

bool postMessage(const WindowInfo& window, std::uint32_t code, std::uint64_t wParam,
                 std::uint64_t lParam, std::chrono::milliseconds timeout, std::string* error) {
  if (code == kWmCopyData) {
    // Windows refuses to post WM_COPYDATA: its data would not outlive the call.
    setError(error, "WM_COPYDATA can only be sent");
    return false;
  }
  detail::Frame f;
  f.kind = detail::FrameKind::post;
  f.code = code;
  f.wParam = wParam;
  f.lParam = lParam;
  return deliver(window, f, timeout, error).has_value();
}

std::optional<std::int64_t> sendMessage(const WindowInfo& window, std::uint32_t code,
                                        std::uint64_t wParam, std::uint64_t lParam,
                                        std::uint32_t timeoutMs, std::string* error,
                                        bool* delivered, PendingAnswer* unanswered) {
  detail::Frame f;
  f.kind = detail::FrameKind::send;
  f.code = code;
  f.wParam = wParam;
  f.lParam = lParam;
  return deliver(window, f, std::chrono::milliseconds(timeoutMs), error, delivered, unanswered);
}

std::optional<std::int64_t> sendCopyData(const WindowInfo& window, std::uint64_t wParamSender,
                                         std::uint64_t dwData, const std::string& bytes,
                                         std::uint32_t timeoutMs, std::string* error,
                                         bool* delivered, PendingAnswer* unanswered) {
  if (delivered) *delivered = false;
  if (bytes.size() > kMaxCopyData) {
    setError(error, "WM_COPYDATA payload of " + std::to_string(bytes.size()) +
                        " bytes exceeds the bound of " + std::to_string(kMaxCopyData));
    return std::nullopt;
  }
  detail::Frame f;
  f.kind = detail::FrameKind::send;
  f.code = kWmCopyData;
  f.wParam = wParamSender;
  f.dwData = dwData;
  f.data = bytes;
  return deliver(window, f, std::chrono::milliseconds(timeoutMs), error, delivered, unanswered);
}

}  // namespace platform::windowbus
