// The framing layer of the TCP task: one frame in from the socket, one frame
// out, by the framing PROTO selects, over block transfers that wait out a
// busy socket within the I/O time-out.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "SocketCalls.h"
#include "quelmar_ip/qCCommTcp.h"
#include "threads/Event.h"

namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr int kDigits = 5;
constexpr int kMaxLength8 = 0x7FF;
constexpr int kFlags8 = 0xF8;  // the upper five bits of the word's high byte
constexpr int kPlainMax = qCCommTcp::kBufferSize - 1;

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void putBig(std::uint8_t* out, int v) {
  out[0] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  out[1] = static_cast<std::uint8_t>(v & 0xFF);
}

void putLittle(std::uint8_t* out, int v) {
  out[0] = static_cast<std::uint8_t>(v & 0xFF);
  out[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

int signedBig(const std::uint8_t* in) { return static_cast<std::int16_t>((in[0] << 8) | in[1]); }
int signedLittle(const std::uint8_t* in) { return static_cast<std::int16_t>((in[1] << 8) | in[0]); }

// Five characters that the C strtol rule in base 10 takes whole; false
// otherwise.
bool digitsValue(const std::uint8_t* in, int& value) {
  char text[kDigits + 1] = {};
  std::memcpy(text, in, kDigits);
  if (std::memchr(text, '\0', kDigits) != nullptr) return false;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end != text + kDigits) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

// ---- block transfer ----

int qCCommTcp::moveBlock(int fd, int n, bool reading, const std::function<long(int)>& step,
                         bool& stopped) {
  const auto deadline = Clock::now() + std::chrono::seconds(ioTimeout_);
  int total = 0;
  stopped = false;
  while (fd >= 0 && total < n) {
    const long r = step(total);
    if (r > 0) {
      total += static_cast<int>(r);
      continue;
    }
    if (r != tcpcalls::kWouldBlock) break;  // closed or failed
    const int left = msLeft(deadline);
    if (left == 0) break;
    const int w = waitSocket(fd, reading, left);
    stopped = w == kWaitStop;
    if (w != kWaitReady) break;
  }
  return total;
}

int qCCommTcp::qCCommTcp_RecvBlock(std::uint8_t* buffer, int n) {
  const int fd = socket_.fd();
  bool stopped = false;
  const int total = moveBlock(fd, n, true, [&](int done) {
    return tcpcalls::recvSome(fd, buffer + done, static_cast<std::size_t>(n - done));
  }, stopped);
  received_.fetch_add(static_cast<std::uint32_t>(total));
  qCCommTcp_LogText(1, buffer, total);
  if (stopped) endOnStop();
  return total;
}

int qCCommTcp::qCCommTcp_SendBlock(const std::uint8_t* bytes, int n) {
  const int fd = borrowSocket();
  bool stopped = false;
  const int total = moveBlock(fd, n, false, [&](int done) {
    return tcpcalls::sendSome(fd, bytes + done, static_cast<std::size_t>(n - done));
  }, stopped);
  if (fd >= 0) returnSocket();
  sent_.fetch_add(static_cast<std::uint32_t>(total));
  qCCommTcp_LogText(2, bytes, total);
  // A stop ends the task's own thread, never a sender's.
  if (stopped) endOnStop();
  return total;
}

// ---- reading ----

int qCCommTcp::qCCommTcp_Read() {
  switch (proto_) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 8:
      return readLengthFramed();
    case 3:
    case 4:
      return readDigitsFramed();
    case 6:
      return qCCommTcp_ReadPos();
    case 7:
      return qCCommTcp_ReadPlain();
    default:
      return -2;
  }
}

int qCCommTcp::readLengthFramed() {
  const int headerSize = proto_ == 1 ? 7 : proto_ == 8 ? 3 : 2;
  std::uint8_t header[7] = {};
  const int got = qCCommTcp_RecvBlock(header, headerSize);
  if (got < headerSize) {
    qCCommTcp_LogText(-1, header, got);
    return -1;
  }
  int length = 0;
  switch (proto_) {
    case 0:
      length = signedBig(header) - 2;
      break;
    case 1:
      length = signedBig(header) - 5;
      std::memcpy(readHeader_, header + 2, 5);
      readHeaderLength_ = 5;
      break;
    case 5:
      length = signedLittle(header);
      break;
    case 8:
      length = ((header[2] << 8) | header[1]) & kMaxLength8;
      std::memcpy(readHeader_, header, 3);
      readHeaderLength_ = 3;
      break;
    default:
      length = signedBig(header);
      break;
  }
  return readPayload(length);
}

int qCCommTcp::readDigitsFramed() {
  std::uint8_t digits[kDigits] = {};
  const int got = qCCommTcp_RecvBlock(digits, kDigits);
  int length = 0;
  if (got < kDigits || !digitsValue(digits, length)) {
    qCCommTcp_LogText(-1, digits, got);
    return -1;
  }
  // Framing 3: five digits that come while a send waits are its answer.
  if (proto_ == 3 && takeAnswer()) return 0;
  const int read = readPayload(length);
  if (read > 0 && proto_ == 3) {
    char text[kDigits + 1] = {};
    std::memcpy(text, digits, kDigits);
    qCCommTcp_UnicomRecv(text);
  }
  return read;
}

int qCCommTcp::readPayload(int length) {
  if (length < 0 || length > kBufferSize) {
    qCCommTcp_LogText(-1, recvBuffer_, 0);
    return -1;
  }
  if (length == 0) return 0;
  const int got = qCCommTcp_RecvBlock(recvBuffer_, length);
  if (got < length) {
    qCCommTcp_LogText(-1, recvBuffer_, got);
    return -1;
  }
  return length;
}

int qCCommTcp::qCCommTcp_ReadPos() {
  int position = 0;
  // Set once a frame has outgrown the buffer: the rest of it is dropped too,
  // up to its end or to a new start.
  bool dropping = false;
  for (;;) {
    // The receive looks at the stop only when it has to wait, and a peer
    // that never pauses never makes it wait.
    if (qCOS_Task_StopEvent()->isSet()) {
      endOnStop();
      return -1;
    }
    std::uint8_t byte = 0;
    if (qCCommTcp_RecvBlock(&byte, 1) < 1) {
      qCCommTcp_LogText(-1, recvBuffer_, 0);
      return -1;
    }
    if (byte == kStx && position > 0) {
      // What came before a new start is dropped, reported with the start
      // when the buffer has room for it.
      int count = position;
      if (count < kBufferSize) recvBuffer_[count++] = kStx;
      qCCommTcp_LogText(-2, recvBuffer_, count);
      position = 0;
      dropping = false;
    } else if (position == kBufferSize) {
      qCCommTcp_LogText(-2, recvBuffer_, position);
      position = 0;
      dropping = true;
    }
    recvBuffer_[position++] = byte;
    if (byte == kEtx) {
      if (dropping) {
        // The end of a frame too long to keep: nothing is delivered.
        qCCommTcp_LogText(-2, recvBuffer_, position);
        return 0;
      }
      qCCommTcp_LogText(1, recvBuffer_, position);
      return position;
    }
  }
}

int qCCommTcp::qCCommTcp_ReadPlain() {
  const int fd = socket_.fd();
  long r = fd >= 0 ? tcpcalls::recvSome(fd, recvBuffer_, kPlainMax) : tcpcalls::kFailed;
  if (r == tcpcalls::kWouldBlock) {
    const int w = waitSocket(fd, true, ioTimeout_ * 1000);
    if (w == kWaitStop) endOnStop();
    if (w == kWaitReady) r = tcpcalls::recvSome(fd, recvBuffer_, kPlainMax);
  }
  if (r <= 0) {
    qCCommTcp_LogText(-1, recvBuffer_, 0);
    return -1;
  }
  received_.fetch_add(static_cast<std::uint32_t>(r));
  qCCommTcp_LogText(1, recvBuffer_, static_cast<int>(r));
  return static_cast<int>(r);
}

int qCCommTcp::qCCommTcp_UnicomRecv(const char* text) {
  // The answer goes out between two frames of the senders, never inside one.
  std::scoped_lock lock(sendMutex_);
  return qCCommTcp_SendBlock(reinterpret_cast<const std::uint8_t*>(text), kDigits) == kDigits ? 1
                                                                                               : 0;
}

// ---- sending ----

int qCCommTcp::buildHeader(std::uint8_t* out, int length) {
  switch (proto_) {
    case 0:
      if (length > 0x7FFF - 2) return -1;
      putBig(out, length + 2);
      return 2;
    case 1:
      if (length > 0x7FFF - 5) return -1;
      putBig(out, length + 5);
      std::memcpy(out + 2, sendHeader_, 5);
      return 7;
    case 2:
      putBig(out, length);
      return 2;
    case 3:
    case 4: {
      char digits[kDigits + 1];
      std::snprintf(digits, sizeof digits, "%05d", length);
      std::memcpy(out, digits, kDigits);
      return kDigits;
    }
    case 5:
      putLittle(out, length);
      return 2;
    case 8:
      // The flags ride in the upper five bits of the word, the length in
      // the lower eleven, so neither spoils the other.
      if (length > kMaxLength8) return -1;
      out[0] = sendHeader_[0];
      putLittle(out + 1, length | ((sendHeader_[2] & kFlags8) << 8));
      return 3;
    default:
      return 0;
  }
}

int qCCommTcp::qCCommTcp_Send(const std::uint8_t* bytes, int length) {
  return sendFrame(nullptr, 0, bytes, length);
}

int qCCommTcp::sendFrame(const std::uint8_t* header, int headerLength, const std::uint8_t* bytes,
                         int length) {
  if (proto_ > static_cast<std::uint32_t>(kMaxProto)) return -2;
  if (length < 0 || bytes == nullptr) length = 0;
  std::uint64_t answersBefore = 0;
  {
    std::scoped_lock lock(sendMutex_);
    if (header != nullptr) setSendHeader(header, headerLength);
    const int size = buildHeader(sendBuffer_, length);
    // A payload that does not fit behind its header is refused whole.
    if (size < 0 || size + length > kBufferSize) return -1;
    if (length > 0) std::memcpy(sendBuffer_ + size, bytes, static_cast<std::size_t>(length));
    if (proto_ == 3) {
      std::scoped_lock answers(answerMutex_);
      ++awaiting_;
      answersBefore = answers_;
    }
    if (qCCommTcp_SendBlock(sendBuffer_, size + length) != size + length) {
      if (proto_ == 3) {
        std::scoped_lock answers(answerMutex_);
        if (awaiting_ > 0) --awaiting_;
      }
      return -1;
    }
  }
  if (proto_ == 3) {
    std::unique_lock lock(answerMutex_);
    const bool came = answered_.wait_for(lock, std::chrono::milliseconds(replyWaitMs_),
                                         [&] { return answers_ > answersBefore; });
    if (!came && awaiting_ > 0) --awaiting_;
  }
  return 1;
}

int qCCommTcp::qCCommTcp_UnicomSend(char*) {
  // The answer is taken off the wire by the task's own reading (only one
  // thread reads a socket); the sender waits for it in sendFrame.
  return 1;
}

bool qCCommTcp::takeAnswer() {
  std::scoped_lock lock(answerMutex_);
  if (awaiting_ == 0) return false;
  --awaiting_;
  ++answers_;
  answered_.notify_all();
  return true;
}

void qCCommTcp::releaseAnswerWaits() {
  std::scoped_lock lock(answerMutex_);
  answers_ += static_cast<std::uint64_t>(awaiting_);
  awaiting_ = 0;
  answered_.notify_all();
}
