/*
 * Runs a TCP connection, or a listening socket, on a task's own thread while other threads send
 * over it. The mode picks the loop a step runs; that loop waits on the socket and the stop event
 * together and reports to the hooks through qCCommTcp_Workup. Once the thread runs, it alone
 * replaces or closes the socket: senders borrow it, and a close waits until they have given it
 * back. The send header has a separate lock, sendMutex_, which also keeps frames from mixing.
 */
#include "quelmar_ip/qCCommTcp.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SocketCalls.h"
#include "quelmar_data/qCDATA_Packer.h"
#include "quelmar_data/qCDATA_Text.h"
#include "quelmar_os/qCOS_Store.h"
#include "threads/Event.h"
#include "threads/Threads.h"

using platform::threads::ThreadExit;

namespace {

constexpr int kValueSize = 256;

}  // namespace

qCCommTcp::qCCommTcp(qCOS_Task* parent, const char* name) : qCOS_Task(parent, name) {
  if (!qCOS_Task_CreateStopEvent()) throw -1;
  stopFd_ = qCOS_Task_StopEvent()->descriptor();
  if (stopFd_ < 0) throw -1;
}

qCCommTcp::~qCCommTcp() {
  // The thread uses the socket and the buffers: it ends before they go.
  qCOS_Task_Stop();
  waitForThread();
}

bool qCCommTcp::onOwnThread() const {
  const platform::threads::Thread* thread = qCOS_Task_Handle();
  return thread != nullptr && thread->isCurrent();
}

// On another thread this does nothing and returns, so the caller must still handle the stopped
// wait; a sender, for example, leaves with a short count.
void qCCommTcp::endOnStop() {
  if (onOwnThread()) TaskCleanUp(this);
}

// ---- the task's thread ----

int qCCommTcp::qCOS_Task_Start(std::intptr_t appl, std::uint32_t stackSize, int resume) {
  try {
    if (qCOS_Task_Stop() == 0) return 0;
    // The stop of the last run must not end the new one; a stop from now on
    // stays set until the next start, so none is lost.
    qCOS_Task_StopEvent()->reset();
    return qCOS_Task::qCOS_Task_Start(appl, stackSize, resume);
  } catch (const ThreadExit&) {
    // Without this clause the catch-all below would swallow the ThreadExit and turn it into a
    // plain 0.
    throw;
  } catch (...) {
    return 0;
  }
}

// An accepted socket must already be in place; opening one here would shut it down and replace it.
int qCCommTcp::qCOS_Task_OnStart() {
  if (qCCommTcp_GetLineMode() == kModeAccepted) return 1;
  return qCCommTcp_OpenSocket();
}

int qCCommTcp::qCOS_Task_OnStep(std::uint32_t&, TaskWParam&, TaskLParam&) {
  switch (qCCommTcp_GetLineMode()) {
    case kModeServer:
      qCCommTcp_WaitListen();
      break;
    case kModeClient:
      qCCommTcp_ConnectRead();
      break;
    case kModeAccepted:
      qCCommTcp_AcceptRead();
      break;
    default:
      break;
  }
  return 0;
}

// Closes the socket before the pause, so none is held open through it. An accepted connection
// cannot be made again from this side and gives 0; the other modes wait delay_ milliseconds (500
// is half a second, 0 no pause) and give 1.
int qCCommTcp::qCOS_Task_OnContinue() {
  connected_.store(0);
  qCCommTcp_CloseSocket();
  if (qCCommTcp_GetLineMode() == kModeAccepted) return 0;
  // The pause waits on the stop event, so a stop ends it at once.
  if (delay_ > 0 && tcpcalls::waitFor(-1, true, stopFd_, delay_) == tcpcalls::Wake::Stop)
    TaskCleanUp(this);
  return 1;
}

void qCCommTcp::qCOS_Task_OnStop() {
  qCCommTcp_CloseSocket();
  qCOS_Task::qCOS_Task_OnStop();
}

// For raw bytes wParam is the length and lParam the address; for an object wParam is the free
// flag. A send result of -1 or -2 comes back as a very large unsigned number, not as 0.
unsigned long qCCommTcp::qCOS_Task_Call(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) {
  try {
    if (code == qCOS_MSG_SEND_DATA)
      return qCCommTcp_OnSend(static_cast<std::uint32_t>(wParam),
                              reinterpret_cast<const std::uint8_t*>(lParam));
    if (code == qCOS_MSG_SEND_COMM)
      return qCCommTcp_OnSend(static_cast<int>(wParam), reinterpret_cast<qCDATA_Comm*>(lParam));
    return qCOS_Task::qCOS_Task_Call(code, wParam, lParam);
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return 0;
  }
}

// Messages other than the stop go to the parent, or give 0 without one. The lock keeps the owner
// from closing the descriptor between the test and the shutdown.
int qCCommTcp::qCOS_Task_PutMsg(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) {
  try {
    if (code == qCOS_MSG_STOP) {
      qCOS_Task_BreakOn();
      // Only the owner closes the socket: a shutdown wakes it, and it closes.
      std::scoped_lock lock(socketMutex_);
      if (socket_.valid()) tcpcalls::shutdownBoth(socket_.fd());
      return 0;
    }
    qCOS_Task* parent = qCOS_Task_GetParent();
    return parent != nullptr ? parent->qCOS_Task_PutMsg(code, wParam, lParam) : 0;
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return 0;
  }
}

// ---- hooks ----

int qCCommTcp::qCCommTcp_OnAccept(TcpSocket, std::uint32_t, std::uint16_t) { return 1; }

// The object belongs to this hook, so an override has to delete it or pass it on. A result of 0
// ends the read loop with kLoopRefused.
int qCCommTcp::qCCommTcp_OnRead(qCDATA_Comm* object) {
  qCDATA_Comm_Delete(object);
  return 1;
}

int qCCommTcp::qCCommTcp_OnConnect() {
  connected_.store(1);
  return 1;
}

// Can run twice for one connection: the read loop calls it when the peer closes, and
// qCCommTcp_CloseSocket calls it again.
void qCCommTcp::qCCommTcp_OnDisconnect() { connected_.store(0); }

int qCCommTcp::qCCommTcp_OnNoConnect() {
  connected_.store(0);
  return 1;
}

int qCCommTcp::qCCommTcp_OnReadyLoop() { return 1; }

int qCCommTcp::qCCommTcp_IsConnected() {
  if (qCOS_Task_IsStopped() != 0) return 0;
  return connected_.load() != 0 ? 1 : 0;
}

unsigned long qCCommTcp::qCCommTcp_OnSend(std::uint32_t length, const std::uint8_t* bytes) {
  if (length == 0 || bytes == nullptr) return 0;
  const int sent = qCCommTcp_Send(bytes, static_cast<int>(length));
  return static_cast<unsigned long>(static_cast<long>(sent));
}

// A header the object brings is stored by sendFrame as the send header, so later frames that bring
// none use it too.
unsigned long qCCommTcp::qCCommTcp_OnSend(int freeIt, qCDATA_Comm* object) {
  if (object == nullptr) return 0;
  int headerLength = 0;
  const std::uint8_t* header = object->qCDATA_Comm_GetHeader(headerLength);
  // An object without a header keeps the configured one (HEADER).
  const int sent = sendFrame(headerLength > 0 ? header : nullptr, headerLength,
                             object->qCDATA_Comm_GetBuffer(),
                             static_cast<int>(object->qCDATA_Comm_GetLength()));
  if (freeIt != 0) qCDATA_Comm_Delete(object);
  return static_cast<unsigned long>(static_cast<long>(sent));
}

void qCCommTcp::qCCommTcp_LogText(int, const std::uint8_t*, int) {}

// Turns a loop event into a hook call: 1 is a frame of `number` bytes, 2 a connection made, 3 one
// that failed, 5 a listening socket that is ready, 6 the point just before listening, connecting
// or reading starts. A result of 0 lets the loop go on, also after an exception from a hook;
// kLoopRefused ends it.
int qCCommTcp::qCCommTcp_Workup(int event, int number, void*) {
  try {
    bool ok = true;
    switch (event) {
      case 1:
        ok = qCCommTcp_TryRead(number) == 0;
        break;
      case 2:
        ok = qCCommTcp_OnConnect() != 0;
        break;
      case 3:
        ok = qCCommTcp_OnNoConnect() != 0;
        break;
      case 5:
        ok = qCCommTcp_TryAccept() != 0;
        break;
      case 6:
        ok = qCCommTcp_OnReadyLoop() != 0;
        break;
      default:
        break;
    }
    return ok ? 0 : kLoopRefused;
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return 0;
  }
}

// ---- settings ----

int qCCommTcp::qCCommTcp_GetParam(qCOS_Store& store, const char* key) {
  try {
    char value[kValueSize];
    // A value the store does not deliver leaves its field as it was. Only leading digits count:
    // "7001x" gives 7001, and text without a number gives 0.
    const auto number = [&](const char* name, auto& field) {
      if (store.qCOS_Store_Get(0, key, name, value, sizeof value) == 1)
        field = static_cast<std::remove_reference_t<decltype(field)>>(std::atoi(value));
    };
    number("MODE", mode_);
    number("PORT", port_);
    number("DELAY", delay_);
    number("PROTO", proto_);
    number("LISTEN", listen_);
    number("LOCAL", local_);
    if (store.qCOS_Store_Get(0, key, "HOST", value, sizeof value) == 1) qCCommTcp_SetHost(value);
    if (store.qCOS_Store_Get(0, key, "HEADER", value, sizeof value) == 1)
      qCCommTcp_SetSendTextHeader(value);
    if (store.qCOS_Store_Get(0, key, "BIND", value, sizeof value) == 1)
      qCCommTcp_SetBindAddress(value);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Writes the header as hex text, the form qCCommTcp_GetParam reads. The writes are chained with
// &&, so the first failure skips the rest and leaves the earlier ones stored.
int qCCommTcp::qCCommTcp_PutParam(qCOS_Store& store, const char* key) {
  const auto text = [&](const char* name, const std::string& v) {
    return store.qCOS_Store_Put(0, key, name, v.c_str(), static_cast<std::uint32_t>(v.size() + 1)) ==
           1;
  };
  std::uint8_t header[kHeaderSize];
  const int headerLength = qCCommTcp_GetSendBinHeader(header);
  char hex[2 * kHeaderSize + 1] = "";
  qCDATA_Packer::qCDATA_Packer_Unpack(hex, header, headerLength, 0);
  hex[2 * headerLength] = '\0';
  const bool all = text("MODE", std::to_string(static_cast<int>(mode_))) &&
                   text("PORT", std::to_string(static_cast<int>(port_))) &&
                   text("DELAY", std::to_string(delay_)) &&
                   text("PROTO", std::to_string(static_cast<int>(proto_))) &&
                   text("LISTEN", std::to_string(static_cast<int>(listen_))) &&
                   text("LOCAL", std::to_string(local_)) && text("HOST", host_) &&
                   text("HEADER", hex) && (bind_[0] == '\0' || text("BIND", bind_));
  return all ? 1 : 0;
}

void qCCommTcp::qCCommTcp_SetHost(const char* host) { qCDATA_Copy(host != nullptr ? host : "", host_, kHostSize); }

void qCCommTcp::qCCommTcp_SetBindAddress(const char* address) {
  qCDATA_Copy(address != nullptr ? address : "", bind_, kHostSize);
}

// The number is only a snapshot: the task may close the socket once the lock is released. Another
// thread that uses the descriptor has to go through borrowSocket.
int qCCommTcp::qCCommTcp_GetSock() const {
  std::scoped_lock lock(socketMutex_);
  return socket_.fd();
}

// ---- headers and end point ----

void qCCommTcp::setSendHeader(const std::uint8_t* bytes, int length) {
  if (length < 0 || bytes == nullptr) length = 0;
  if (length > kHeaderSize) length = kHeaderSize;
  // The unused tail must be zero: framing 1 sends five header bytes whatever the length, so a
  // header of 2 bytes goes out with three zeros behind it.
  std::memset(sendHeader_, 0, sizeof sendHeader_);
  if (length > 0) std::memcpy(sendHeader_, bytes, static_cast<std::size_t>(length));
  sendHeaderLength_ = length;
}

void qCCommTcp::qCCommTcp_SetSendBinHeader(const std::uint8_t* bytes, int length) {
  std::scoped_lock lock(sendMutex_);
  setSendHeader(bytes, length);
}

// For "0A1B2" the loop stops at two pairs and the header becomes 0x0A, 0x1B. Null clears the
// header.
void qCCommTcp::qCCommTcp_SetSendTextHeader(const char* text) {
  if (text == nullptr) text = "";
  // Whole hex pairs only: an odd last digit, or anything after the first
  // character that is no hex digit, is left out.
  int pairs = 0;
  while (pairs < kHeaderSize && qCDATA_Packer::qCDATA_Packer_Char2Bin(text[2 * pairs]) >= 0 &&
         qCDATA_Packer::qCDATA_Packer_Char2Bin(text[2 * pairs + 1]) >= 0)
    ++pairs;
  std::uint8_t bytes[kHeaderSize] = {};
  qCDATA_Packer::qCDATA_Packer_Pack(bytes, text, pairs, 0);
  qCCommTcp_SetSendBinHeader(bytes, pairs);
}

int qCCommTcp::qCCommTcp_GetSendBinHeader(std::uint8_t* out) {
  std::scoped_lock lock(sendMutex_);
  if (out != nullptr) std::memcpy(out, sendHeader_, sizeof sendHeader_);
  return sendHeaderLength_;
}

// The task's thread writes these bytes while it reads framing 1 or 8, and no lock is taken here,
// so ask from that thread, for instance in qCCommTcp_OnRead.
int qCCommTcp::qCCommTcp_GetReadBinHeader(std::uint8_t* out) const {
  if (out != nullptr) std::memcpy(out, readHeader_, sizeof readHeader_);
  return readHeaderLength_;
}

void qCCommTcp::SetEndPoint(const QCommEndPoint* point) {
  if (point != nullptr) endPoint_ = *point;
}

QCommEndPoint* qCCommTcp::GetEndPoint(QCommEndPoint* out) {
  if (out != nullptr) *out = endPoint_;
  return &endPoint_;
}

int qCCommTcp::CheckEndPoint(qCDATA_Comm* object) {
  if (object == nullptr) return 0;
  return qCDATA_CompareEndPoint(object->qCDATA_Comm_GetDst(nullptr), &endPoint_) == 1 ? 1 : 0;
}

// ---- the socket ----

int qCCommTcp::qCCommTcp_OpenSocket() {
  TcpSocket socket = TcpSocket::open();
  if (!socket.valid()) return 0;
  qCCommTcp_SetSocket(std::move(socket));
  return 1;
}

void qCCommTcp::qCCommTcp_SetSocket(TcpSocket socket) {
  assert(qCOS_Task_Handle() == nullptr || onOwnThread());
  TcpSocket old;
  {
    std::unique_lock lock(socketMutex_);
    if (socket_.valid()) tcpcalls::shutdownBoth(socket_.fd());
    // The wait lets go of the mutex, which returnSocket needs to count down. Closing earlier would
    // free the descriptor number, and a sender could then write into whatever the system opens
    // under it next.
    returned_.wait(lock, [this] { return borrowers_ == 0; });
    old = std::move(socket_);
    socket_ = std::move(socket);
  }
  // `old` closes here, on the owner's thread.
}

void qCCommTcp::qCCommTcp_CloseSocket() {
  assert(qCOS_Task_Handle() == nullptr || onOwnThread());
  TcpSocket old;
  {
    std::unique_lock lock(socketMutex_);
    if (!socket_.valid()) return;
    // A sender that holds the socket is woken by the shutdown and gives it
    // back before it is closed.
    tcpcalls::shutdownBoth(socket_.fd());
    returned_.wait(lock, [this] { return borrowers_ == 0; });
    old = std::move(socket_);
  }
  // The lock is free from here on, so the hook may call methods that take socketMutex_. Releasing
  // the answer waits spares framing 3 senders the rest of replyWaitMs_ for an answer that can no
  // longer come.
  old.close();
  releaseAnswerWaits();
  qCCommTcp_OnDisconnect();
}

// Pair each valid descriptor with one returnSocket, or a close waits forever; kInvalid was not
// counted and must not be returned.
int qCCommTcp::borrowSocket() {
  std::scoped_lock lock(socketMutex_);
  if (!socket_.valid()) return TcpSocket::kInvalid;
  ++borrowers_;
  return socket_.fd();
}

void qCCommTcp::returnSocket() {
  std::scoped_lock lock(socketMutex_);
  --borrowers_;
  returned_.notify_all();
}

int qCCommTcp::waitSocket(int fd, bool readable, int timeoutMs) {
  switch (tcpcalls::waitFor(fd, readable, stopFd_, timeoutMs)) {
    case tcpcalls::Wake::Ready:
      return kWaitReady;
    case tcpcalls::Wake::Timeout:
      return kWaitTimeout;
    case tcpcalls::Wake::Stop:
      return kWaitStop;
    default:
      return kWaitFailed;
  }
}
