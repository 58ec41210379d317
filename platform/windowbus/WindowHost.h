#pragma once
// A window other processes can find and send to: owns the listening socket
// <run folder>/windows/<id>.sock, the record <id>.win beside it and the lock
// of <id>.lock that tells lookups it lives, and removes them when destroyed.
// Messages wait in the socket until the owner pumps them: poll fd() (or give
// it to a QSocketNotifier) and call dispatchPending() on the owner's thread,
// or let runOnThread() pump on a thread of its own. Connections from another
// user (not root) are dropped unread. A connection that has not sent its
// frame within kFirstFrameTimeout is closed, and when kMaxPendingConnections
// wait for their frames the oldest makes room for a new one, so that peers
// that connect and say nothing never keep others out. Owned by its creator,
// not copyable, not movable.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "windowbus/Socket.h"
#include "windowbus/WindowBus.h"

namespace platform::windowbus {

enum class Delivery { posted, sent };

// How long an accepted connection may take to send its one frame.
inline constexpr std::chrono::milliseconds kFirstFrameTimeout{2000};
// Connections kept open while they wait for their frame.
inline constexpr std::size_t kMaxPendingConnections = 128;

// One incoming message as the window procedure sees it.
struct Message {
  std::uint32_t code = 0;
  std::uint64_t wParam = 0;
  std::uint64_t lParam = 0;
  Delivery delivery = Delivery::posted;
  pid_t senderPid = -1;
  uid_t senderUid = static_cast<uid_t>(-1);
  // WM_COPYDATA only: COPYDATASTRUCT.dwData and the bytes (at most kMaxCopyData).
  std::uint64_t dwData = 0;
  std::string data;
};

// The window procedure; its result answers a sent message.
using MessageHandler = std::function<std::int64_t(const Message&)>;

class WindowHost {
 public:
  // Registers the window; the calling thread becomes its owner. Check
  // valid(); error() tells why not. Thread: owner (also the destructor,
  // which stops the pump thread first).
  WindowHost(std::string className, std::string title, std::uint64_t threadId,
             MessageHandler handler);
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Thread: any.
  bool valid() const { return epoll_.valid(); }
  const std::string& error() const { return error_; }
  // Thread: any.
  WindowInfo info() const;

  // SetWindowText: rewrites the record atomically. Thread: any.
  bool setTitle(const std::string& title, std::string* error = nullptr);

  // Readable when something waits for dispatchPending(). Thread: any.
  int fd() const { return epoll_.get(); }
  // Accepts waiting connections and handles the frames that have arrived,
  // calling the handler for each message; returns how many were handled.
  // Never blocks. A handler that throws gets its sender no answer.
  // Thread: owner (the pump thread after runOnThread()).
  int dispatchPending();

  // Pumps on a thread of its own until destruction; the handler then runs on
  // that thread. False if already running or invalid. Thread: owner.
  bool runOnThread();

 private:
  struct Connection {
    detail::UniqueFd fd;
    detail::PeerCredentials peer;
    std::chrono::steady_clock::time_point deadline;  // for its frame
  };
  int acceptWaiting();
  void dropOldest();
  void dropExpired();
  void armForNextDeadline();
  void close(std::map<int, Connection>::iterator it);
  bool handleConnection(Connection& connection, bool& handled);
  void pumpLoop();

  bool onOwnerThread() const { return owner_.load() == std::this_thread::get_id(); }

  MessageHandler handler_;
  std::atomic<std::thread::id> owner_;
  std::vector<unsigned char> packet_;  // receive buffer; owner thread only
  std::string error_;
  detail::UniqueFd lock_;  // held while the window lives; dropped last
  detail::UniqueFd listen_;
  detail::UniqueFd epoll_;
  detail::UniqueFd stop_;                  // eventfd that ends the pump thread
  detail::UniqueFd timer_;                 // timerfd in epoll_: the next deadline
  std::map<int, Connection> connections_;  // by descriptor; owner thread only
  std::filesystem::path recordFile_;
  mutable std::mutex mutex_;
  WindowInfo info_;  // guarded by mutex_
  std::thread pump_;
};

}  // namespace platform::windowbus
