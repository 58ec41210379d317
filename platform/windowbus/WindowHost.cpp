/*
 * Registers a window that other processes can look up and message, and answers what they send to
 * it. The constructor takes a lock, opens a listening socket and publishes a record, and the
 * destructor removes all three files. One epoll descriptor gathers the listening socket, the timer
 * and the waiting connections, so its readability says there is work for dispatchPending. That
 * call accepts connections, hands each decoded frame to the handler, writes the reply to a sent
 * message and drops connections that stayed silent past their deadline. The owner thread either
 * calls it itself or hands the work to a pump thread through runOnThread.
 */
#include "windowbus/WindowHost.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <cstdio>

#include "windowbus/Frame.h"
#include "windowbus/WindowRecord.h"

namespace platform::windowbus {

namespace {

// The largest frame that is accepted, header included; a longer packet comes back as tooLong and
// its connection is dropped.
constexpr std::size_t kPacketCapacity = sizeof(detail::FrameHeader) + kMaxCopyData;

// Unique on the machine: the pid keeps processes apart, the counter windows
// of one process, the clock a pid that was reused.
std::uint64_t newWindowId() {
  static std::atomic<std::uint32_t> counter{0};
  const auto now =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const std::uint64_t pid = static_cast<std::uint64_t>(::getpid()) & 0x3FFFFF;
  // Bits 40 to 61 hold the pid, 24 to 39 the clock and 0 to 23 the counter. With pid 5, clock bits
  // 0x1234 and counter 1 the id is 0x51234000001, and the files are named 0000051234000001.
  return (pid << 40) | ((now & 0xFFFF) << 24) | (++counter & 0xFFFFFF);
}

}  // namespace

WindowHost::WindowHost(std::string className, std::string title, std::uint64_t threadId,
                       MessageHandler handler)
    : handler_(std::move(handler)), owner_(std::this_thread::get_id()) {
  const std::filesystem::path folder = windowFolder();
  info_.id = newWindowId();
  info_.className = std::move(className);
  info_.title = std::move(title);
  info_.pid = ::getpid();
  info_.threadId = threadId;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(info_.id));
  info_.socket = folder / (std::string(name) + detail::kSocketSuffix);
  recordFile_ = folder / (std::string(name) + detail::kRecordSuffix);
  const std::filesystem::path lockFile = detail::lockFileOf(recordFile_);

  // The lock comes before the socket because listenAt unlinks whatever is at its path. Until the
  // end everything stays in locals, so an early return closes the descriptors by itself and only
  // the files need removing by hand.
  detail::UniqueFd lock = detail::holdLock(lockFile, error_);
  if (!lock.valid()) return;
  detail::UniqueFd listen = detail::listenAt(info_.socket, error_);
  if (!listen.valid()) {
    ::unlink(lockFile.c_str());
    return;
  }
  detail::UniqueFd epoll = detail::makeEpoll(error_);
  // Skipped when epoll failed, so one test of the timer covers both and error_ keeps the first
  // reason.
  detail::UniqueFd timer = epoll.valid() ? detail::makeTimerFd(error_) : detail::UniqueFd();
  if (!timer.valid() || !detail::epollAdd(epoll.get(), listen.get()) ||
      !detail::epollAdd(epoll.get(), timer.get())) {
    // Still empty only when both descriptors were made and an epollAdd failed.
    if (error_.empty()) error_ = "epoll_ctl: " + detail::systemText(errno);
    ::unlink(info_.socket.c_str());
    ::unlink(lockFile.c_str());
    return;
  }
  // The record comes last: a window is found only once it listens and holds
  // its lock.
  if (!detail::writeRecord(recordFile_, info_, error_)) {
    ::unlink(info_.socket.c_str());
    ::unlink(lockFile.c_str());
    return;
  }
  lock_ = std::move(lock);
  listen_ = std::move(listen);
  timer_ = std::move(timer);
  epoll_ = std::move(epoll);
}

WindowHost::~WindowHost() {
  if (pump_.joinable()) {
    // The pump uses the members, so it must have ended before they are destroyed.
    detail::signalEventFd(stop_.get());
    pump_.join();
  }
  // The record goes first, so lookups stop finding the window before its socket vanishes. The lock
  // is still held here; its descriptor closes with the members, after this body.
  if (valid()) {
    ::unlink(recordFile_.c_str());
    ::unlink(info_.socket.c_str());
    ::unlink(detail::lockFileOf(recordFile_).c_str());
  }
}

WindowInfo WindowHost::info() const {
  std::scoped_lock lock(mutex_);
  return info_;
}

bool WindowHost::setTitle(const std::string& title, std::string* error) {
  std::string why = "window not registered";
  bool ok = false;
  if (valid()) {
    std::scoped_lock lock(mutex_);
    WindowInfo changed = info_;
    changed.title = title;
    // The file is written before info_ changes, so a failed write leaves the old title in memory.
    ok = detail::writeRecord(recordFile_, changed, why);
    if (ok) info_ = std::move(changed);
  }
  if (!ok && error) *error = why;
  return ok;
}

// A frame that is already there is handled at once, so that a flood of new
// connections cannot push out a sender that has spoken.
int WindowHost::acceptWaiting() {
  int handled = 0;
  for (;;) {
    detail::UniqueFd fd = detail::acceptOne(listen_.get());
    if (!fd.valid()) return handled;
    Connection c;
    // Without credentials, or from another user who is not root: dropped.
    if (!detail::peerCredentials(fd.get(), c.peer)) continue;
    if (c.peer.uid != ::geteuid() && c.peer.uid != 0) continue;
    c.fd = std::move(fd);
    bool handledOne = false;
    const bool waiting = handleConnection(c, handledOne);
    if (handledOne) ++handled;
    // Leaving the iteration destroys c, which closes the connection.
    if (!waiting) continue;
    if (connections_.size() >= kMaxPendingConnections) dropOldest();
    if (!detail::epollAdd(epoll_.get(), c.fd.get())) continue;
    c.deadline = std::chrono::steady_clock::now() + kFirstFrameTimeout;
    // epoll reports this same number back, which is how dispatchPending finds the connection.
    const int key = c.fd.get();
    connections_.emplace(key, std::move(c));
  }
}

void WindowHost::close(std::map<int, Connection>::iterator it) {
  // Must precede the erase, which closes the descriptor.
  detail::epollRemove(epoll_.get(), it->first);
  connections_.erase(it);
}

void WindowHost::dropOldest() {
  // Each deadline is the time of acceptance plus the same time-out, so the earliest one belongs to
  // the longest waiting connection.
  auto oldest = std::min_element(
      connections_.begin(), connections_.end(),
      [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
  if (oldest != connections_.end()) close(oldest);
}

void WindowHost::dropExpired() {
  const auto now = std::chrono::steady_clock::now();
  for (auto it = connections_.begin(); it != connections_.end();) {
    // Taken before close, which erases the element and invalidates it.
    auto next = std::next(it);
    if (it->second.deadline <= now) close(it);
    it = next;
  }
}

void WindowHost::armForNextDeadline() {
  if (connections_.empty()) {
    detail::disarmTimerFd(timer_.get());
    return;
  }
  auto next = connections_.begin()->second.deadline;
  for (const auto& [key, c] : connections_) next = std::min(next, c.deadline);
  // A deadline already past gives a negative span, which armTimerFd raises to 1 ns, so the timer
  // fires at once.
  detail::armTimerFd(timer_.get(), next - std::chrono::steady_clock::now());
}

// One frame per connection: false when the connection is done with.
bool WindowHost::handleConnection(Connection& connection, bool& handled) {
  packet_.resize(kPacketCapacity);
  std::size_t size = 0;
  const detail::Receive r =
      detail::receivePacket(connection.fd.get(), packet_.data(), packet_.size(), size, 0);
  // The only case that keeps the connection: nothing has arrived yet.
  if (r == detail::Receive::wouldBlock) return true;
  if (r != detail::Receive::packet) return false;
  const std::optional<detail::Frame> frame =
      detail::decodeFrame(packet_.data(), size, kMaxCopyData);
  if (!frame || frame->kind == detail::FrameKind::reply) return false;
  Message m;
  m.code = frame->code;
  m.wParam = frame->wParam;
  m.lParam = frame->lParam;
  m.delivery = frame->kind == detail::FrameKind::send ? Delivery::sent : Delivery::posted;
  m.senderPid = connection.peer.pid;
  m.senderUid = connection.peer.uid;
  m.dwData = frame->dwData;
  m.data = frame->data;
  std::int64_t result = 0;
  // Set before the call, so a message whose handler throws still counts as handled.
  handled = true;
  try {
    if (handler_) result = handler_(m);
  } catch (...) {
    // The pump is a thread's top or a GUI slot: the exception stops here.
    return false;
  }
  if (m.delivery == Delivery::sent) {
    detail::Frame reply;
    reply.kind = detail::FrameKind::reply;
    reply.code = m.code;
    reply.result = result;
    const std::vector<unsigned char> bytes = detail::encodeFrame(reply);
    std::string ignored;  // a sender that gave up has only itself to blame
    // The accepted socket is non-blocking, so a sender that does not read cannot stall the pump.
    detail::sendPacket(connection.fd.get(), bytes.data(), bytes.size(), ignored);
  }
  return false;
}

int WindowHost::dispatchPending() {
  assert(onOwnerThread());
  if (!valid()) return 0;
  int handled = 0;
  std::array<int, 64> ready{};
  // Does not wait. At most 64 descriptors are taken per call; others stay ready for the next one.
  const int n = detail::epollReady(epoll_.get(), ready.data(), static_cast<int>(ready.size()), 0);
  for (int i = 0; i < n; ++i) {
    if (ready[i] == listen_.get()) {
      handled += acceptWaiting();
      continue;
    }
    if (ready[i] == timer_.get()) {
      // Unread, the timer would keep the epoll descriptor readable and the pump would spin.
      detail::drainEventFd(timer_.get());
      continue;
    }
    auto it = connections_.find(ready[i]);
    // acceptWaiting may have dropped this connection earlier in the same batch through dropOldest.
    if (it == connections_.end()) continue;
    bool handledOne = false;
    if (!handleConnection(it->second, handledOne)) close(it);
    if (handledOne) ++handled;
  }
  // Runs after the frames, so one that was reported ready is read before its deadline can drop it.
  dropExpired();
  armForNextDeadline();
  return handled;
}

bool WindowHost::runOnThread() {
  assert(onOwnerThread());
  if (!valid() || pump_.joinable()) return false;
  // Made before the thread starts, because pumpLoop reads its descriptor at once.
  stop_ = detail::makeEventFd(error_);
  if (!stop_.valid()) return false;
  pump_ = std::thread([this] { pumpLoop(); });
  return true;
}

void WindowHost::pumpLoop() {
  owner_ = std::this_thread::get_id();
  const int fds[2] = {epoll_.get(), stop_.get()};
  for (;;) {
    bool readable[2] = {false, false};
    detail::waitAny(fds, 2, -1, readable);
    // Tested first, so a stop wins over messages that are still waiting.
    if (readable[1]) return;
    if (readable[0]) dispatchPending();
  }
}

}  // namespace platform::windowbus
