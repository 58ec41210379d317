#pragma once
// Test helpers for the TCP task: a task whose framing layer the tests call
// directly and whose hooks record what they see, raw socket pairs and
// loopback listeners.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "quelmar_ip/qCCommTcp.h"

namespace tcptest {

constexpr auto kPatience = std::chrono::seconds(20);
constexpr int kPatienceMs = 20000;

using Bytes = std::string;

struct Logged {
  int direction;
  Bytes bytes;
  bool operator==(const Logged&) const = default;
};

// The task with its framing layer open to the test and its hooks recorded.
class ProbeTcp : public qCCommTcp {
 public:
  ProbeTcp() : qCCommTcp(nullptr, "PROBE") {}
  ~ProbeTcp() override {
    qCOS_Task_Stop();
    waitForThread();
    std::scoped_lock lock(mutex_);
    for (qCDATA_Comm* c : frames_) qCDATA_Comm_Delete(c);
  }
  using qCCommTcp::qCCommTcp_Read;
  using qCCommTcp::qCCommTcp_RecvBlock;
  using qCCommTcp::qCCommTcp_SendBlock;

  void qCCommTcp_LogText(int direction, const std::uint8_t* bytes, int length) override {
    std::scoped_lock lock(mutex_);
    logged_.push_back({direction, Bytes(reinterpret_cast<const char*>(bytes), length > 0 ? length : 0)});
    if (direction == -2) ++drops_;
    changed_.notify_all();
  }
  int qCCommTcp_OnRead(qCDATA_Comm* object) override {
    std::scoped_lock lock(mutex_);
    frames_.push_back(object);
    changed_.notify_all();
    return 1;
  }
  int qCCommTcp_OnConnect() override {
    qCCommTcp::qCCommTcp_OnConnect();
    std::scoped_lock lock(mutex_);
    ++connects_;
    changed_.notify_all();
    return 1;
  }
  void qCCommTcp_OnDisconnect() override {
    qCCommTcp::qCCommTcp_OnDisconnect();
    std::scoped_lock lock(mutex_);
    ++disconnects_;
    changed_.notify_all();
  }
  int qCCommTcp_OnNoConnect() override {
    qCCommTcp::qCCommTcp_OnNoConnect();
    std::scoped_lock lock(mutex_);
    ++refusals_;
    changed_.notify_all();
    return 1;
  }

  std::vector<Logged> logged() {
    std::scoped_lock lock(mutex_);
    return logged_;
  }
  // Waits until `ready` holds for the counters; false after the patience.
  template <typename Ready>
  bool waitFor(Ready ready) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return ready(*this); });
  }
  // The payload of the n-th frame (0-based), once it came.
  bool frame(std::size_t n, Bytes& out) {
    if (!waitFor([n](ProbeTcp& p) { return p.frames_.size() > n; })) return false;
    std::scoped_lock lock(mutex_);
    out.assign(reinterpret_cast<const char*>(frames_[n]->qCDATA_Comm_GetBuffer()),
               frames_[n]->qCDATA_Comm_GetLength());
    return true;
  }

  // Guarded by mutex_ (read them inside waitFor's predicate).
  int connects_ = 0;
  int disconnects_ = 0;
  int refusals_ = 0;
  int drops_ = 0;  // LogText calls with direction -2
  std::vector<qCDATA_Comm*> frames_;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Logged> logged_;
};

// A connected pair of stream sockets: `ours` for the task (non-blocking),
// `peer` for the test (blocking).
struct SocketPair {
  int ours = -1;
  int peer = -1;
  SocketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
      ours = fds[0];
      peer = fds[1];
      ::fcntl(ours, F_SETFL, ::fcntl(ours, F_GETFL) | O_NONBLOCK);
    }
  }
  ~SocketPair() {
    if (peer >= 0) ::close(peer);
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;
};

inline bool writeAll(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// Reads exactly n bytes within the patience; what came when fewer did.
inline Bytes readExactly(int fd, std::size_t n, int patienceMs = kPatienceMs) {
  Bytes out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
  while (out.size() < n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
    char buffer[4096];
    const ssize_t r = ::recv(fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
    if (r <= 0) break;
    out.append(buffer, static_cast<std::size_t>(r));
  }
  return out;
}

// What arrives until the other end closes; `closed` stays false when it
// did not close within the patience.
inline Bytes readToEnd(int fd, bool& closed) {
  closed = false;
  Bytes out;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) return out;
    char buffer[4096];
    const ssize_t r = ::recv(fd, buffer, sizeof buffer, 0);
    if (r <= 0) {
      closed = true;
      return out;
    }
    out.append(buffer, static_cast<std::size_t>(r));
  }
}

// A loopback listener on a port the system picks (or the given one).
struct Listener {
  int fd = -1;
  std::uint16_t port = 0;
  explicit Listener(std::uint16_t wanted = 0, const char* address = "127.0.0.1") {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(wanted);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 5) != 0) {
      ::close(fd);
      fd = -1;
      return;
    }
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    port = ntohs(a.sin_port);
  }
  ~Listener() {
    if (fd >= 0) ::close(fd);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  // The next connection within the patience, or -1.
  int accept(int patienceMs = kPatienceMs) const {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, patienceMs) != 1) return -1;
    return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
};

// A port that was free a moment ago.
inline std::uint16_t freePort() {
  Listener l;
  return l.port;
}

// Connects to address:port; -1 when refused.
inline int connectTo(std::uint16_t port, const char* address = "127.0.0.1") {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &a.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Framing 2 on the wire: a 2-byte big-endian length and the payload.
inline Bytes framed2(const Bytes& payload) {
  Bytes out;
  out += static_cast<char>((payload.size() >> 8) & 0xFF);
  out += static_cast<char>(payload.size() & 0xFF);
  return out + payload;
}

}  // namespace tcptest
