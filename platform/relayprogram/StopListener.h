#pragma once
// The relay program stand-in's management port: a TCP socket listening on
// 127.0.0.1 that takes one connection at a time and reads what the peer
// sends. Owns its descriptors. Thread: owner.

#include <cstdint>
#include <string>

namespace platform::relayprogram {

class StopListener {
 public:
  // Listens on the port (0: one the kernel picks). Check valid().
  explicit StopListener(std::uint16_t port);
  ~StopListener();
  StopListener(const StopListener&) = delete;
  StopListener& operator=(const StopListener&) = delete;

  bool valid() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  int fd() const { return fd_; }
  std::uint16_t port() const { return port_; }

  // Accepts one waiting connection and reads up to `limit` bytes within
  // timeoutMs; answers `reply` when something was read. The bytes read.
  std::string takeCommand(std::size_t limit, int timeoutMs, const std::string& reply);

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::string error_;
};

}  // namespace platform::relayprogram
