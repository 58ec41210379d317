/*
 * Runs one IPv4 TCP socket as a listener on all local addresses or as a client. open() starts from
 * a closed state, fills in the address and either binds or connects, with a time-out if one is
 * given. Sending and waiting need the descriptor it leaves behind and return false without one.
 */
#include "RelaySocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace relaycfg {
namespace {

constexpr int kBacklog = 1000;

// "a.b.c.d" with only the digits of each part counting, as the relay's
// configuration has always read addresses.
bool dottedAddress(const std::string& host, in_addr& out) {
  std::stringstream in(host);
  unsigned char bytes[4] = {};
  int part = 0;
  for (std::string item; std::getline(in, item, '.');) {
    if (part == 4) return false;
    unsigned value = 0;
    for (char c : item)
      if (c >= '0' && c <= '9') value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return false;
    bytes[part++] = static_cast<unsigned char>(value);
  }
  if (part != 4) return false;
  // The bytes already stand in network order, first part first, so no conversion is needed.
  std::memcpy(&out, bytes, sizeof bytes);
  return true;
}

}  // namespace

bool RelaySocket::resolve(const std::string& host) {
  // A dot alone selects this path: "relay.local" is not looked up by name and fails for having two
  // parts.
  if (host.find('.') != std::string::npos) return dottedAddress(host, address_.sin_addr);
  addrinfo hints{};
  // Limiting the look-up to IPv4 is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
  address_.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return true;
}

bool RelaySocket::open(const std::string& host, int timeoutSeconds) {
  // Drops the descriptor of an earlier open(), which would otherwise leak.
  close();
  if (port_ <= 0 || port_ > 65535) return false;
  // Close-on-exec keeps the socket from being inherited by programs this process starts.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  address_ = {};
  address_.sin_family = AF_INET;
  address_.sin_port = htons(static_cast<uint16_t>(port_));
  auto* raw = reinterpret_cast<sockaddr*>(&address_);
  bool ok = false;
  if (serverMode_) {
    address_.sin_addr.s_addr = htonl(INADDR_ANY);
    ok = ::bind(fd_, raw, sizeof address_) == 0 && ::listen(fd_, kBacklog) == 0;
  } else if (resolve(host)) {
    if (timeoutSeconds <= 0) {
      ok = ::connect(fd_, raw, sizeof address_) == 0;
    } else {
      // Non-blocking mode makes connect return at once so that poll can bound the wait. The old
      // flags are put back afterwards because send() counts on a blocking socket.
      const int flags = ::fcntl(fd_, F_GETFL);
      ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
      // errno has to be read straight after connect, before another call can change it.
      ok = ::connect(fd_, raw, sizeof address_) == 0 ||
           (errno == EINPROGRESS && waitConnected(timeoutSeconds));
      ::fcntl(fd_, F_SETFL, flags);
    }
  }
  if (!ok) close();
  return ok;
}

bool RelaySocket::waitConnected(int seconds) {
  pollfd p{fd_, POLLOUT, 0};
  // Writable means only that the attempt has ended; a refused connection gets here too, and
  // SO_ERROR tells the two apart.
  if (::poll(&p, 1, seconds * 1000) != 1) return false;
  int error = 0;
  socklen_t length = sizeof error;
  return ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool RelaySocket::send(const char* bytes, std::size_t length) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < length) {
    // The kernel may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
    // into an error return instead of a SIGPIPE that could end the process.
    const ssize_t n = ::send(fd_, bytes + done, length - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool RelaySocket::waitReadable(int milliseconds) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  // A peer that closes the connection also makes the socket readable, so true does not prove that
  // data arrived.
  return ::poll(&p, 1, milliseconds) == 1;
}

void RelaySocket::close() {
  if (fd_ >= 0) ::close(fd_);
  // The -1 makes a repeated close, such as the destructor's, do nothing.
  fd_ = -1;
}

}  // namespace relaycfg
