#pragma once
// The demo peer's side of a zel_tcpip link: it connects to the side's
// loopback port (the library listens there with its defaults) and frames
// each message with a 2-byte big-endian length. Plain functions on a
// descriptor owned by the caller. Thread: any.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "RelayLink.h"

namespace tcppeer {

// A connection to 127.0.0.1:port once the side listens, or -1 when
// `running` turns false first.
inline int connectWhenListening(std::uint16_t port, const std::atomic<bool>& running) {
  while (running) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -1;
}

inline bool sendFrame(int fd, const std::string& frame) {
  if (frame.size() > 0xFFFF) return false;
  const unsigned char head[2] = {static_cast<unsigned char>(frame.size() >> 8),
                                 static_cast<unsigned char>(frame.size() & 0xFF)};
  return relaylink::writeAll(fd, head, 2) && relaylink::writeAll(fd, frame.data(), frame.size());
}

inline bool recvFrame(int fd, std::string& frame) {
  unsigned char head[2];
  if (!relaylink::readAll(fd, head, 2)) return false;
  frame.assign(static_cast<std::size_t>((head[0] << 8) | head[1]), '\0');
  return frame.empty() || relaylink::readAll(fd, frame.data(), frame.size());
}

}  // namespace tcppeer
