#include "relayprogram/StopListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::relayprogram {

StopListener::StopListener(std::uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  const int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_, 8) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error_ = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return;
  }
  port_ = ntohs(address.sin_port);
}

StopListener::~StopListener() {
  if (fd_ >= 0) ::close(fd_);
}

std::string StopListener::takeCommand(std::size_t limit, int timeoutMs, const std::string& reply) {
  const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (peer < 0) return {};
  std::string got;
  pollfd p{peer, POLLIN, 0};
  while (got.size() < limit && ::poll(&p, 1, timeoutMs) == 1) {
    char buffer[64];
    const ssize_t n = ::recv(peer, buffer, std::min(sizeof buffer, limit - got.size()), 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  if (!got.empty()) ::send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
  ::close(peer);
  return got;
}

}  // namespace platform::relayprogram
