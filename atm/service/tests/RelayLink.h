#pragma once
// The link of the relay test library to a peer outside the service: a Unix
// stream socket carrying each frame as a 4-byte length (host order) and the
// frame's bytes. Used by the relay library, the tests and the demo peer.
// Plain functions on a descriptor owned by the caller. Thread: any.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace relaylink {

inline constexpr std::uint32_t kMaxFrame = 4096;

inline bool writeAll(int fd, const void* data, std::size_t n) {
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

inline bool readAll(int fd, void* data, std::size_t n) {
  auto* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t r = ::recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

inline bool sendFrame(int fd, const void* data, std::uint32_t length) {
  return writeAll(fd, &length, sizeof length) && writeAll(fd, data, length);
}

inline bool sendFrame(int fd, const std::string& frame) {
  return sendFrame(fd, frame.data(), static_cast<std::uint32_t>(frame.size()));
}

// False at the end of the stream or on a length above kMaxFrame.
inline bool recvFrame(int fd, std::string& frame) {
  std::uint32_t length = 0;
  if (!readAll(fd, &length, sizeof length) || length > kMaxFrame) return false;
  frame.assign(length, '\0');
  return length == 0 || readAll(fd, frame.data(), length);
}

inline bool fillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// A connected socket, or -1.
inline int connectTo(const std::string& path) {
  sockaddr_un address;
  if (!fillAddress(path, address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A listening socket at path (an old socket file is replaced), or -1.
inline int listenAt(const std::string& path) {
  sockaddr_un address;
  if (!fillAddress(path, address)) return -1;
  ::unlink(path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace relaylink
