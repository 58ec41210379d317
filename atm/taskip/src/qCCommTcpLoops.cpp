// The connection loops of the TCP task's thread: server, client and
// accepted socket.

#include <netinet/in.h>

#include <cstring>
#include <ctime>

#include "SocketCalls.h"
#include "quelmar_ip/qCCommTcp.h"
#include "quelmar_os/qCOS_SysLog.h"
#include "threads/Threads.h"

using platform::threads::ThreadExit;

namespace {

constexpr std::uint32_t kAcceptLogLevel = 1;
constexpr int kAcceptPauseMs = 100;

// Socket options every loop sets; false when one cannot be set.
bool prepare(int fd, bool keepAlive, bool reuse) {
  if (reuse && !tcpcalls::setReuseAddress(fd)) return false;
  return tcpcalls::setKeepAlive(fd, keepAlive) && tcpcalls::setNonBlocking(fd);
}

}  // namespace

int qCCommTcp::qCCommTcp_WaitListen() {
  try {
    const int fd = socket_.fd();
    if (!prepare(fd, qCCommTcp_GetKeepAlive() != 0, true)) return kLoopNoEvents;
    // A bind address limits who can reach the server (127.0.0.1: this
    // computer only).
    std::uint32_t address = htonl(INADDR_ANY);
    if (bind_[0] != '\0' && !tcpcalls::parseAddress(bind_, address)) return kLoopNoBind;
    if (!tcpcalls::bindTo(fd, address, htons(static_cast<std::uint16_t>(port_))))
      return kLoopNoBind;
    if (!tcpcalls::listenOn(fd, static_cast<int>(listen_))) return kLoopNoListen;
    if (const int r = qCCommTcp_Workup(6, 0, nullptr); r != 0) return r;
    acceptError_ = 0;
    for (;;) {
      const int w = waitSocket(fd, true, -1);
      if (w == kWaitStop) endOnStop();
      if (w != kWaitReady) return kLoopNoEvent;
      if (const int r = qCCommTcp_Workup(5, 0, nullptr); r != 0) return r;
    }
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return kLoopException;
  }
}

int qCCommTcp::qCCommTcp_TryAccept() {
  // Every connection waiting is taken; a listening socket that fails (shut
  // down by a break) ends the loop.
  for (;;) {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    long status = 0;
    const int fd = tcpcalls::acceptOne(socket_.fd(), address, port, status);
    if (fd < 0 && status == tcpcalls::kRetry) {
      // One connection that cannot be taken now must not close the server
      // to every other; the pause keeps a connection that stays waiting
      // from spinning the loop. A spell of the same error (a descriptor
      // table that stays full) is logged once, not at every pause.
      if (const int error = tcpcalls::lastError(); error != acceptError_) {
        acceptError_ = error;
        qCOS_SYSLOGTXT(this, kAcceptLogLevel, "ACCEPT", tcpcalls::lastErrorText().c_str());
      }
      if (tcpcalls::waitFor(-1, true, stopFd_, kAcceptPauseMs) == tcpcalls::Wake::Stop)
        endOnStop();
      return 1;
    }
    acceptError_ = 0;
    if (fd < 0) return status == tcpcalls::kWouldBlock ? 1 : 0;
    // A refused connection closes with the socket the hook was given.
    qCCommTcp_OnAccept(TcpSocket(fd), address, port);
  }
}

int qCCommTcp::qCCommTcp_ConnectRead() {
  try {
    const int fd = socket_.fd();
    if (!prepare(fd, qCCommTcp_GetKeepAlive() != 0, true)) return kLoopNoEvents;
    if (local_ > 0) {
      std::uint32_t own = 0;
      if (!tcpcalls::ownAddress(own)) return kLoopNoOwnName;
      if (!tcpcalls::bindTo(fd, own, htons(static_cast<std::uint16_t>(local_)))) return kLoopNoBind;
    }
    std::uint32_t remote = 0;
    if (!tcpcalls::resolve(host_, remote)) return kLoopNoHost;
    address_ = remote;
    remotePort_ = port_;
    const std::uint16_t ownPort = tcpcalls::localPort(fd);
    endPoint_ = QCommEndPoint{};
    endPoint_.length = 6;
    std::memcpy(endPoint_.data, &remote, 4);
    std::memcpy(endPoint_.data + 4, &ownPort, 2);
    if (const int r = qCCommTcp_Workup(6, 0, nullptr); r != 0) return r;
    const int started =
        tcpcalls::connectStart(fd, remote, htons(static_cast<std::uint16_t>(port_)));
    if (started < 0) {
      qCCommTcp_Workup(3, 0, nullptr);
      return kLoopNoConnect;
    }
    if (started == 1) {
      const int w = waitSocket(fd, false, -1);
      if (w == kWaitStop) endOnStop();
      if (w != kWaitReady) return kLoopNoEvent;
      // Refused: the cycle's pause (on the stop event) comes before the
      // next try, on a new socket.
      if (tcpcalls::pendingError(fd) != 0) {
        qCCommTcp_Workup(3, 0, nullptr);
        return kLoopNoConnect;
      }
    }
    if (const int r = qCCommTcp_Workup(2, 0, nullptr); r != 0) return r;
    return qCCommTcp_AcceptRead();
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return kLoopException;
  }
}

int qCCommTcp::qCCommTcp_AcceptRead() {
  try {
    const int fd = socket_.fd();
    if (qCCommTcp_GetLineMode() == kModeAccepted) {
      if (!prepare(fd, qCCommTcp_GetKeepAlive() != 0, false)) return kLoopNoEvents;
      if (const int r = qCCommTcp_Workup(6, 0, nullptr); r != 0) return r;
    }
    for (;;) {
      const int w = waitSocket(fd, true, -1);
      if (w == kWaitStop) endOnStop();
      if (w != kWaitReady) return kLoopNoEvent;
      // A close between two frames is the end of the connection, not a
      // frame that could not be read.
      const long next = tcpcalls::peekByte(fd);
      if (next == tcpcalls::kWouldBlock) continue;
      if (next <= 0) {
        qCCommTcp_OnDisconnect();
        return kLoopClosed;
      }
      const int length = qCCommTcp_Read();
      if (length < 0) {
        qCCommTcp_OnDisconnect();
        return kLoopClosed;
      }
      if (length > 0)
        if (const int r = qCCommTcp_Workup(1, length, nullptr); r != 0) return r;
    }
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return kLoopException;
  }
}

int qCCommTcp::qCCommTcp_TryRead(int length) {
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  qCDATA_Comm* object = qCDATA_Comm_New(recvBuffer_, static_cast<std::uint32_t>(length));
  if (object == nullptr) return 0;
  object->qCDATA_Comm_SetSrc(&endPoint_);
  object->qCDATA_Comm_SetDT(now);
  // Framing 8 keeps its flag word in the header too, so that an answer
  // sent with the object's header carries them back.
  if (proto_ == 1 || proto_ == 8) object->qCDATA_Comm_SetHeader(readHeader_, readHeaderLength_);
  return qCCommTcp_OnRead(object) == 0 ? kLoopRefused : 0;
}
