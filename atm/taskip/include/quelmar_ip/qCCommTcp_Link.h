#pragma once
// qCCommTcp_Link: a plain TCP client without a thread: connect with a
// blocking call, then move bytes on a non-blocking socket, each transfer
// bounded by a time-out in seconds. Keeps the last failure as its own code
// and the system's error number. Every failure of Start, Get and Put closes
// the link. Not copyable; Thread: one at a time.

#include <cstdint>

#include "quelmar_ip/TcpSocket.h"

class qCCommTcp_Link {
 public:
  static constexpr int kNoHost = -1;
  static constexpr int kNoConnect = -2;
  static constexpr int kRecvFailed = -3;
  static constexpr int kSendFailed = -4;

  qCCommTcp_Link() = default;
  ~qCCommTcp_Link() { Close(); }
  qCCommTcp_Link(const qCCommTcp_Link&) = delete;
  qCCommTcp_Link& operator=(const qCCommTcp_Link&) = delete;

  // 1 connected; 0 with the error code set.
  int Start(const char* host, int port, int keepAlive);
  void Close();
  // 1 when all `size` bytes arrived; 0 otherwise (see the error code).
  int Get(void* buffer, int size, int seconds);
  // 1 when all bytes went out; 0 with kSendFailed.
  int Put(const void* bytes, int length, int seconds);

  void ConnectOn() { connected_ = 1; }
  void ConnectOff() { connected_ = 0; }
  int IsConnect() const { return connected_; }
  void Reset() {
    error_ = 0;
    lowError_ = 0;
  }
  int GetError() const { return error_; }
  std::uint32_t GetLowError() const { return lowError_; }
  void SetError(int code) { error_ = code; }

 protected:
  // 1 when the socket is ready to read (or write) within ms (0: no limit).
  int WaitOnEvent(int ms, int readable);

 private:
  int fail(int code);

  int error_ = 0;
  std::uint32_t lowError_ = 0;
  int connected_ = 0;
  TcpSocket socket_;
};
