/*
 * Offers a client connection whose reads and writes move whole blocks within a time limit. Start
 * connects, and Get and Put then loop over WaitOnEvent and partial transfers until the block is
 * complete. A failure that goes through fail keeps the error and closes the socket, so Start has
 * to run again before the next transfer.
 */
#include "quelmar_ip/qCCommTcp_Link.h"

#include <netinet/in.h>

#include <chrono>
#include <string>

#include "SocketCalls.h"

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

}  // namespace

// The system error is read before Close, whose socket calls could overwrite it. The 0 lets callers
// return this result as their own.
int qCCommTcp_Link::fail(int code) {
  lowError_ = static_cast<std::uint32_t>(tcpcalls::lastError());
  SetError(code);
  Close();
  return 0;
}

int qCCommTcp_Link::Start(const char* host, int port, int keepAlive) {
  try {
    Close();
    socket_ = TcpSocket::open();
    if (!socket_.valid()) return fail(kNoConnect);
    tcpcalls::setReuseAddress(socket_.fd());
    if (keepAlive != 0) tcpcalls::setKeepAlive(socket_.fd(), true);
    std::uint32_t address = 0;
    if (!tcpcalls::resolve(host != nullptr ? host : "", address)) return fail(kNoHost);
    // The connect runs before the socket becomes non-blocking, so only 0, a finished connection,
    // counts as success; the timed loops of Get and Put need the mode set after it.
    if (tcpcalls::connectStart(socket_.fd(), address, htons(static_cast<std::uint16_t>(port))) != 0)
      return fail(kNoConnect);
    if (!tcpcalls::setNonBlocking(socket_.fd())) return fail(kNoConnect);
    connected_ = 1;
    return 1;
  } catch (...) {
    Close();
    return 0;
  }
}

void qCCommTcp_Link::Close() {
  if (socket_.valid()) {
    tcpcalls::shutdownSend(socket_.fd());
    socket_.close();
  }
  connected_ = 0;
}

// Zero or less waits without limit, so Get and Put must test the time left before passing it on.
int qCCommTcp_Link::WaitOnEvent(int ms, int readable) {
  if (!socket_.valid()) return 0;
  return tcpcalls::waitFor(socket_.fd(), readable != 0, -1, ms > 0 ? ms : -1) ==
                 tcpcalls::Wake::Ready
             ? 1
             : 0;
}

// The limit covers the whole block: with 2 seconds, if 4 of 10 bytes take 500 ms, 1500 ms remain
// for the other 6.
int qCCommTcp_Link::Get(void* buffer, int size, int seconds) {
  if (seconds <= 0 || buffer == nullptr || !socket_.valid()) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  const long limitMs = seconds * 1000L;
  const auto start = Clock::now();
  int got = 0;
  while (got < size) {
    const long left = limitMs - msSince(start);
    if (left <= 0) return 0;  // only "would block" came: no error, still open
    if (WaitOnEvent(static_cast<int>(left), 1) == 0) return fail(kRecvFailed);
    const long r = tcpcalls::recvSome(socket_.fd(), out + got, static_cast<std::size_t>(size - got));
    if (r > 0) {
      got += static_cast<int>(r);
    } else if (r == tcpcalls::kWouldBlock) {
      lowError_ = static_cast<std::uint32_t>(tcpcalls::lastError());
    } else {
      return fail(kRecvFailed);  // the peer closed (0) or the receive failed
    }
  }
  return 1;
}

// A failure can come after part of the block has gone out; fail closes the link then, so no later
// block follows a torn one.
int qCCommTcp_Link::Put(const void* bytes, int length, int seconds) {
  if (!socket_.valid()) return fail(kSendFailed);
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  const long limitMs = seconds * 1000L;
  const auto start = Clock::now();
  int sent = 0;
  while (sent < length) {
    const long left = limitMs - msSince(start);
    if (left <= 0) return fail(kSendFailed);
    if (WaitOnEvent(static_cast<int>(left), 0) == 0) return fail(kSendFailed);
    const long r = tcpcalls::sendSome(socket_.fd(), in + sent, static_cast<std::size_t>(length - sent));
    if (r > 0)
      sent += static_cast<int>(r);
    else if (r != tcpcalls::kWouldBlock)
      return fail(kSendFailed);
  }
  return 1;
}
