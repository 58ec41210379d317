/*
 * Wraps the Linux socket calls in functions that take plain descriptors, while TcpSocket adds
 * ownership and closes its descriptor exactly once. Transfers on a non-blocking socket answer
 * kWouldBlock when nothing can move; the caller then waits in waitFor and tries again. A
 * connection in progress takes the same path: wait until writable, then ask pendingError for the
 * outcome. Details of a failure stay in errno, so lastError and lastErrorText must be called
 * before anything else can change it.
 */
#include "quelmar_ip/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "SocketCalls.h"

// The old descriptor is closed before the new one is taken over. Without the self check, moving a
// socket onto itself would close it and leave kInvalid.
TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

// On failure socket returns -1, which equals kInvalid, so valid() answers false.
TcpSocket TcpSocket::open() { return TcpSocket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

void TcpSocket::close() {
  if (fd_ >= 0) tcpcalls::closeFd(fd_);
  // Clearing the field makes a second close, such as the destructor's, do nothing.
  fd_ = kInvalid;
}

namespace tcpcalls {

namespace {

// Nothing is converted here: both values must already be in network order, so port 80 is passed as
// htons(80).
sockaddr_in makeAddress(std::uint32_t address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = port;
  return a;
}

bool setFlag(int fd, int level, int name, int value) {
  return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

}  // namespace

// A result of 0 means the peer closed only if n is above 0, since asking for no bytes also returns
// 0.
long recvSome(int fd, void* buffer, std::size_t n) {
  for (;;) {
    const ssize_t r = ::recv(fd, buffer, n, 0);
    if (r >= 0) return static_cast<long>(r);
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kFailed;
  }
}

long peekByte(int fd) {
  for (;;) {
    char byte = 0;
    const ssize_t r = ::recv(fd, &byte, 1, MSG_PEEK);
    if (r >= 0) return static_cast<long>(r);
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kFailed;
  }
}

long sendSome(int fd, const void* bytes, std::size_t n) {
  for (;;) {
    // May take fewer than n bytes, so the caller has to go on from the count returned.
    // MSG_NOSIGNAL turns a broken connection into kFailed instead of a signal that could end the
    // process.
    const ssize_t r = ::send(fd, bytes, n, MSG_NOSIGNAL);
    if (r >= 0) return static_cast<long>(r);
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kFailed;
  }
}

bool setReuseAddress(int fd) { return setFlag(fd, SOL_SOCKET, SO_REUSEADDR, 1); }
bool setKeepAlive(int fd, bool on) { return setFlag(fd, SOL_SOCKET, SO_KEEPALIVE, on ? 1 : 0); }

bool setNonBlocking(int fd) {
  // The present flags are read first so that setting O_NONBLOCK keeps the others.
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool bindTo(int fd, std::uint32_t address, std::uint16_t port) {
  const sockaddr_in a = makeAddress(address, port);
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

bool listenOn(int fd, int backlog) { return ::listen(fd, backlog) == 0; }

// The address and port are written only on success, the status on every return.
int acceptOne(int fd, std::uint32_t& address, std::uint16_t& port, long& status) {
  for (;;) {
    sockaddr_in a{};
    socklen_t size = sizeof a;
    const int s =
        ::accept4(fd, reinterpret_cast<sockaddr*>(&a), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s >= 0) {
      address = a.sin_addr.s_addr;
      port = a.sin_port;
      status = 0;
      return s;
    }
    if (errno == EINTR) continue;
    switch (errno) {
      case EAGAIN:
#if EWOULDBLOCK != EAGAIN
      // Where both names have one value, a second case label would not compile.
      case EWOULDBLOCK:
#endif
        status = kWouldBlock;
        break;
      // When descriptors run out the connection stays queued and the listening socket stays
      // readable, so a caller that retries without a pause would spin.
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM:
      case ECONNABORTED:
      case EPERM:
      // Network errors that Linux passes on from the new connection.
      case ENETDOWN:
      case EPROTO:
      case ENOPROTOOPT:
      case EHOSTDOWN:
      case ENONET:
      case EHOSTUNREACH:
      case EOPNOTSUPP:
      case ENETUNREACH:
      case ETIMEDOUT:
        status = kRetry;
        break;
      default:
        status = kFailed;
        break;
    }
    return -1;
  }
}

int connectStart(int fd, std::uint32_t address, std::uint16_t port) {
  const sockaddr_in a = makeAddress(address, port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return 0;
  // An interrupted connect goes on in the background, as one in progress.
  return errno == EINPROGRESS || errno == EINTR ? 1 : -1;
}

// Reading SO_ERROR also clears it, so a second call can answer 0 after a failure. If the query
// itself fails, its own error is returned.
int pendingError(int fd) {
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

// After a bind to port 0 this gives the port the system chose.
std::uint16_t localPort(int fd) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
  return a.sin_port;
}

// The descriptor stays open, so its number cannot be reused while another thread still waits on
// it.
void shutdownBoth(int fd) { ::shutdown(fd, SHUT_RDWR); }
void shutdownSend(int fd) { ::shutdown(fd, SHUT_WR); }
// The descriptor is gone after close even when it reports EINTR: never retried.
void closeFd(int fd) { ::close(fd); }

bool parseAddress(const std::string& text, std::uint32_t& address) {
  in_addr a{};
  if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  address = a.s_addr;
  return true;
}

bool resolve(const std::string& host, std::uint32_t& address) {
  if (host.empty()) return false;
  // An address text needs no lookup; a name goes to getaddrinfo, which can block.
  if (parseAddress(host, address)) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(found);
  return true;
}

bool ownAddress(std::uint32_t& address) {
  char name[256] = "";
  // One byte is held back so that a cut name still ends in the zero set above.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return false;
  return resolve(name, address);
}

Wake waitFor(int fd, bool readable, int stopFd, int timeoutMs) {
  // poll skips a negative descriptor, so a stopFd of -1 is simply never ready. If fd is negative
  // too, only the time-out can end the wait.
  pollfd p[2] = {{stopFd, POLLIN, 0}, {fd, static_cast<short>(readable ? POLLIN : POLLOUT), 0}};
  const nfds_t count = fd >= 0 ? 2 : 1;
  for (;;) {
    const int r = ::poll(p, count, timeoutMs < 0 ? -1 : timeoutMs);
    // The full time-out starts again: a signal 900 ms into a 1000 ms wait can stretch it to 1900
    // ms.
    if (r < 0 && errno == EINTR) continue;  // a signal: the caller's clock decides
    if (r < 0) return Wake::Failed;
    if (r == 0) return Wake::Timeout;
    if (stopFd >= 0 && (p[0].revents & POLLIN) != 0) return Wake::Stop;
    // Errors and hang-ups count as ready as well, so the caller's next transfer reports them.
    if (count == 2 && p[1].revents != 0) return Wake::Ready;
    return Wake::Failed;
  }
}

int lastError() { return errno; }

std::string lastErrorText() {
  char text[128] = "";
  // The GNU strerror_r may return a fixed text and leave the buffer unused, so its result is
  // returned, not the buffer.
  return strerror_r(errno, text, sizeof text);
}

}  // namespace tcpcalls
