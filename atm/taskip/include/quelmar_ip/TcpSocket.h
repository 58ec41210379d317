#pragma once
// TcpSocket: the one owner of a socket descriptor; closes it when it goes.
// Move-only. The thread that owns the socket closes it; other threads may
// only shut it down (which wakes whoever waits on it). Thread: owner.

#include <cstdint>

class TcpSocket {
 public:
  static constexpr int kInvalid = -1;

  TcpSocket() = default;
  explicit TcpSocket(int fd) : fd_(fd) {}
  ~TcpSocket() { close(); }
  TcpSocket(TcpSocket&& other) noexcept : fd_(other.release()) {}
  TcpSocket& operator=(TcpSocket&& other) noexcept;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // A new IPv4 stream socket (close-on-exec); invalid when none can be made.
  static TcpSocket open();

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() {
    const int fd = fd_;
    fd_ = kInvalid;
    return fd;
  }
  void close();

 private:
  int fd_ = kInvalid;
};
