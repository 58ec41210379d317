#include "windowbus/Socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform::windowbus::detail {

namespace {

bool makeAddress(const std::filesystem::path& path, sockaddr_un& addr, std::string& error) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string& s = path.native();
  if (s.size() >= sizeof addr.sun_path) {
    error = "socket path too long: " + s;
    return false;
  }
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

}  // namespace

std::string systemText(int err) { return std::generic_category().message(err); }

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::reset() {
  // close() is not retried on EINTR: on Linux the descriptor is gone anyway.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

UniqueFd listenAt(const std::filesystem::path& path, std::string& error) {
  sockaddr_un addr;
  if (!makeAddress(path, addr, error)) return {};
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    error = "socket: " + systemText(errno);
    return {};
  }
  ::unlink(path.c_str());
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    error = "bind " + path.native() + ": " + systemText(errno);
    return {};
  }
  // Other users may connect; the peer check refuses them, as Windows would
  // refuse a message across sessions, without the umask deciding it.
  ::chmod(path.c_str(), 0666);
  if (::listen(fd.get(), 64) != 0) {
    error = "listen: " + systemText(errno);
    ::unlink(path.c_str());
    return {};
  }
  return fd;
}

UniqueFd acceptOne(int listenFd) {
  for (;;) {
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) return UniqueFd(fd);
    if (errno != EINTR) return {};
  }
}

bool peerCredentials(int fd, PeerCredentials& peer) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  peer.pid = cred.pid;
  peer.uid = cred.uid;
  return true;
}

UniqueFd connectTo(const std::filesystem::path& path, std::chrono::milliseconds timeout,
                   bool& refused, std::string& error) {
  refused = false;
  sockaddr_un addr;
  if (!makeAddress(path, addr, error)) return {};
  // Without a time-out the socket is non-blocking: a full backlog (a window
  // that does not pump) answers EAGAIN at once instead of being waited for.
  const bool wait = timeout.count() > 0;
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0));
  if (!fd.valid()) {
    error = "socket: " + systemText(errno);
    return {};
  }
  if (wait) {
    // A blocking connect on a Unix socket waits for backlog room at most the
    // send time-out; the same time-out bounds the send that follows.
    timeval tv{};
    const auto ms = timeout.count();
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  }
  for (;;) {
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (errno == EINTR) continue;
    refused = errno == ECONNREFUSED || errno == ENOENT;
    error = "connect " + path.native() + ": " + systemText(errno);
    return {};
  }
}

UniqueFd holdLock(const std::filesystem::path& path, std::string& error) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Readable by all: a lookup of another user (root) tests it read-only.
    // A file left by a host that died before its record was written is
    // taken over once its lock is free.
    bool created = true;
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd.valid() && errno == EEXIST) {
      created = false;
      fd = UniqueFd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
      if (!fd.valid() && errno == ENOENT) continue;  // removed meanwhile
    }
    if (!fd.valid()) {
      error = "open " + path.native() + ": " + systemText(errno);
      return {};
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;  // l_start 0, l_len 0: the whole file; l_pid 0 as OFD locks need
    if (::fcntl(fd.get(), F_OFD_SETLK, &fl) != 0) {
      const int why = errno;
      error = "lock " + path.native() + ": " + systemText(why);
      // A held lock is its holder's file to remove.
      if (created && why != EAGAIN && why != EACCES) ::unlink(path.c_str());
      return {};
    }
    // A lookup that found the file stale may have removed it before the
    // lock was taken: only the file still at the path counts.
    struct stat held {}, named {};
    if (::fstat(fd.get(), &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
      return fd;
  }
  error = "lock " + path.native() + ": removed at every attempt";
  return {};
}

LockProbe probeLock(const std::filesystem::path& path) {
  // A description of its own: an OFD lock conflicts with it even when this
  // process holds the lock (a POSIX lock would not).
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return errno == ENOENT ? LockProbe::free : LockProbe::unknown;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  int rc;
  do {
    rc = ::fcntl(fd.get(), F_OFD_GETLK, &fl);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return LockProbe::unknown;
  return fl.l_type == F_UNLCK ? LockProbe::free : LockProbe::held;
}

bool sendPacket(int fd, const void* data, std::size_t size, std::string& error) {
  for (;;) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(size)) return true;
    if (n < 0 && errno == EINTR) continue;
    error = n < 0 ? "send: " + systemText(errno) : "send: short packet";
    return false;
  }
}

Receive receivePacket(int fd, void* buf, std::size_t capacity, std::size_t& size, int waitMs) {
  if (waitMs > 0 && !waitReadable(fd, waitMs)) return Receive::wouldBlock;
  for (;;) {
    // MSG_TRUNC makes recv report the packet's real length.
    const ssize_t n = ::recv(fd, buf, capacity, MSG_DONTWAIT | MSG_TRUNC);
    if (n > 0) {
      if (static_cast<std::size_t>(n) > capacity) return Receive::tooLong;
      size = static_cast<std::size_t>(n);
      return Receive::packet;
    }
    if (n == 0) return Receive::closed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Receive::wouldBlock;
    return Receive::failed;
  }
}

UniqueFd makeEpoll(std::string& error) {
  UniqueFd fd(::epoll_create1(EPOLL_CLOEXEC));
  if (!fd.valid()) error = "epoll_create1: " + systemText(errno);
  return fd;
}

UniqueFd makeEventFd(std::string& error) {
  UniqueFd fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!fd.valid()) error = "eventfd: " + systemText(errno);
  return fd;
}

bool epollAdd(int epollFd, int fd) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  return ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) == 0;
}

void epollRemove(int epollFd, int fd) { ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr); }

int epollReady(int epollFd, int* fds, int capacity, int waitMs) {
  constexpr int kMax = 64;
  epoll_event events[kMax];
  if (capacity > kMax) capacity = kMax;
  for (;;) {
    const int n = ::epoll_wait(epollFd, events, capacity, waitMs);
    if (n < 0 && errno == EINTR) continue;
    for (int i = 0; i < n; ++i) fds[i] = events[i].data.fd;
    return n < 0 ? 0 : n;
  }
}

bool waitReadable(int fd, int waitMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&p, 1, waitMs);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

void waitAny(const int* fds, int count, int waitMs, bool* readable) {
  pollfd p[4];
  if (count > 4) count = 4;
  for (int i = 0; i < count; ++i) p[i] = pollfd{fds[i], POLLIN, 0};
  int n = 0;
  do {
    n = ::poll(p, static_cast<nfds_t>(count), waitMs);
  } while (n < 0 && errno == EINTR);
  for (int i = 0; i < count; ++i)
    readable[i] = n > 0 && (p[i].revents & (POLLIN | POLLHUP | POLLERR));
}

void signalEventFd(int fd) {
  const std::uint64_t one = 1;
  while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void drainEventFd(int fd) {
  std::uint64_t value = 0;
  while (::read(fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

UniqueFd makeTimerFd(std::string& error) {
  UniqueFd fd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  if (!fd.valid()) error = "timerfd_create: " + systemText(errno);
  return fd;
}

void armTimerFd(int fd, std::chrono::nanoseconds after) {
  // A zero it_value would disarm the timer instead.
  const auto ns = std::max<std::chrono::nanoseconds::rep>(after.count(), 1);
  itimerspec timer{};
  timer.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
  timer.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
  ::timerfd_settime(fd, 0, &timer, nullptr);
}

void disarmTimerFd(int fd) {
  const itimerspec timer{};
  ::timerfd_settime(fd, 0, &timer, nullptr);
}

}  // namespace platform::windowbus::detail
