#pragma once
// qCCommTcp: a task that owns one TCP socket and serves it on its own
// thread: as a server it listens and hands each accepted connection to
// qCCommTcp_OnAccept, as a client it connects, reads and reconnects, and in
// accepted-socket mode it reads the one connection handed to it. Each frame
// read (by the framing PROTO selects) reaches qCCommTcp_OnRead as a new
// message object. Messages posted to it go on to its parent; qCOS_MSG_STOP
// breaks it. Frames are sent by direct calls (qCOS_Task_Call with
// qCOS_MSG_SEND_DATA or qCOS_MSG_SEND_COMM) on the caller's thread.
//
// Threads: the socket belongs to the task's thread, which alone closes it;
// a sender borrows it for one send, and a stop wakes both. Senders are
// serialised. A stop set at any time ends the task's thread at its next
// wait and cuts a sender's wait short without ending the sender's thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "quelmar_data/qCDATA_Comm.h"
#include "quelmar_ip/TcpSocket.h"
#include "quelmar_os/qCOS_Task.h"

class qCOS_Store;

class qCCommTcp : public qCOS_Task {
 public:
  static constexpr std::uint32_t kModeServer = 0;
  static constexpr std::uint32_t kModeClient = 1;
  static constexpr std::uint32_t kModeIdle = 2;
  static constexpr std::uint32_t kModeAccepted = 3;
  static constexpr std::uint32_t kKeepAliveBit = 4;
  static constexpr int kHostSize = 128;
  static constexpr int kHeaderSize = 32;
  static constexpr int kBufferSize = 2304;
  static constexpr int kMaxProto = 8;

  qCCommTcp(qCOS_Task* parent, const char* name);
  // Stops the thread before the socket and the buffers go.
  ~qCCommTcp() override;

  // Task overrides. Thread: owner (the hooks); any (Call, PutMsg, Start).
  void qCOS_Task_OnStop() override;
  int qCOS_Task_OnStart() override;
  int qCOS_Task_OnContinue() override;
  int qCOS_Task_OnStep(std::uint32_t& code, TaskWParam& wParam, TaskLParam& lParam) override;
  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) override;
  int qCOS_Task_PutMsg(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) override;
  // A new start clears the stop of the last run first.
  int qCOS_Task_Start(std::intptr_t appl, std::uint32_t stackSize, int resume) override;

  // Hooks, in this order. Thread: owner, except the OnSend pair and LogText
  // (the sender's) and IsConnected (any).
  // Takes over the accepted connection; the default closes it. 0 refuses it.
  virtual int qCCommTcp_OnAccept(TcpSocket socket, std::uint32_t address, std::uint16_t port);
  // Owns the object; the default frees it.
  virtual int qCCommTcp_OnRead(qCDATA_Comm* object);
  virtual int qCCommTcp_OnConnect();
  virtual void qCCommTcp_OnDisconnect();
  virtual int qCCommTcp_OnNoConnect();
  virtual int qCCommTcp_OnReadyLoop();
  virtual int qCCommTcp_IsConnected();
  virtual unsigned long qCCommTcp_OnSend(std::uint32_t length, const std::uint8_t* bytes);
  // Frees the object afterwards when freeIt is not 0.
  virtual unsigned long qCCommTcp_OnSend(int freeIt, qCDATA_Comm* object);
  // direction 1 read, 2 sent, -1 a frame that cannot be read, -2 dropped.
  virtual void qCCommTcp_LogText(int direction, const std::uint8_t* bytes, int length);
  virtual int qCCommTcp_Workup(int event, int number, void* pointer);

  // Settings below `key` of volume 0 of the store: MODE, PORT, DELAY, PROTO,
  // LISTEN, LOCAL, HOST, HEADER and BIND (the local address a server
  // listens on; empty: every address). Thread: before the start.
  int qCCommTcp_GetParam(qCOS_Store& store, const char* key);
  int qCCommTcp_PutParam(qCOS_Store& store, const char* key);

  // Plain access. Thread: before the start (setters), any (getters).
  void qCCommTcp_SetLineMode(std::uint32_t mode) { mode_ = (mode_ & ~3u) | (mode & 3u); }
  std::uint32_t qCCommTcp_GetLineMode() const { return mode_ & 3u; }
  void qCCommTcp_SetKeepAlive(int on) { mode_ = on != 0 ? mode_ | kKeepAliveBit : mode_ & ~kKeepAliveBit; }
  int qCCommTcp_GetKeepAlive() const { return (mode_ & kKeepAliveBit) != 0 ? 1 : 0; }
  void qCCommTcp_SetPort(std::uint32_t port) { port_ = port; }
  std::uint32_t qCCommTcp_GetPort() const { return port_; }
  void qCCommTcp_SetDelay(std::int32_t ms) { delay_ = ms; }
  std::int32_t qCCommTcp_GetDelay() const { return delay_; }
  void qCCommTcp_SetProto(std::uint32_t proto) { proto_ = proto; }
  std::uint32_t qCCommTcp_GetProto() const { return proto_; }
  void qCCommTcp_SetListenCount(std::uint32_t n) { listen_ = n; }
  std::uint32_t qCCommTcp_GetListenCount() const { return listen_; }
  void qCCommTcp_SetLocalPort(std::int32_t port) { local_ = port; }
  std::int32_t qCCommTcp_GetLocalPort() const { return local_; }
  void qCCommTcp_SetHost(const char* host);
  const char* qCCommTcp_GetHost() const { return host_; }
  // The bind address text of server mode; empty for every address.
  void qCCommTcp_SetBindAddress(const char* address);
  const char* qCCommTcp_GetBindAddress() const { return bind_; }
  void qCCommTcp_SetAddress(std::uint32_t address) { address_ = address; }
  std::uint32_t qCCommTcp_GetAddress() const { return address_; }
  void qCCommTcp_SetRemotePort(std::uint32_t port) { remotePort_ = port; }
  std::uint32_t qCCommTcp_GetRemotePort() const { return remotePort_; }
  // Thread: owner.
  std::uint8_t* qCCommTcp_GetInBuffer() { return recvBuffer_; }
  std::uint32_t qCCommTcp_GetRecv() const { return received_.load(); }
  std::uint32_t qCCommTcp_GetSend() const { return sent_.load(); }
  int qCCommTcp_GetSock() const;
  // Seconds a block transfer may wait in all; milliseconds a framing-3
  // send waits for its answer. Thread: before the start.
  void qCCommTcp_SetTimeout(int seconds) { ioTimeout_ = seconds; }
  void qCCommTcp_SetReplyWait(int ms) { replyWaitMs_ = ms; }

  // Headers. Thread: any (serialised with the senders).
  void qCCommTcp_SetSendBinHeader(const std::uint8_t* bytes, int length);
  void qCCommTcp_SetSendTextHeader(const char* text);
  // Copies of the headers (room: kHeaderSize bytes); answer their lengths.
  int qCCommTcp_GetSendBinHeader(std::uint8_t* out);
  int qCCommTcp_GetReadBinHeader(std::uint8_t* out) const;

  void SetEndPoint(const QCommEndPoint* point);
  QCommEndPoint* GetEndPoint(QCommEndPoint* out);
  int CheckEndPoint(qCDATA_Comm* object);

  // Socket. Thread: owner (or before the start).
  int qCCommTcp_OpenSocket();
  void qCCommTcp_SetSocket(TcpSocket socket);
  // Shuts down and closes the held socket, then qCCommTcp_OnDisconnect.
  void qCCommTcp_CloseSocket();

  // Frames and sends: 1 all went out, -1 not, -2 a framing above 8.
  // Thread: any (one sender at a time is enforced).
  int qCCommTcp_Send(const std::uint8_t* bytes, int length);

 protected:
  // Framing layer. Read: the payload length, 0 an empty frame, -1 none
  // could be read, -2 a framing above 8. Thread: owner (Read and the
  // receiving half); the sending half: the sender's.
  int qCCommTcp_Read();
  int qCCommTcp_ReadPos();
  int qCCommTcp_ReadPlain();
  int qCCommTcp_RecvBlock(std::uint8_t* buffer, int n);
  int qCCommTcp_SendBlock(const std::uint8_t* bytes, int n);
  int qCCommTcp_UnicomRecv(const char* text);
  int qCCommTcp_UnicomSend(char* text);

  // Connection loops (answer the codes below) and their steps. Thread: owner.
  int qCCommTcp_WaitListen();
  int qCCommTcp_ConnectRead();
  int qCCommTcp_AcceptRead();
  int qCCommTcp_TryRead(int length);
  int qCCommTcp_TryAccept();
  // Ends the thread when the stop is set (on the owner's thread).
  void endOnStop();

  static constexpr int kLoopNoEvents = -1;
  static constexpr int kLoopNoEvent = -2;
  static constexpr int kLoopRefused = -3;
  static constexpr int kLoopNoHost = -4;
  static constexpr int kLoopClosed = -6;
  static constexpr int kLoopNoBind = -8;
  static constexpr int kLoopNoListen = -9;
  static constexpr int kLoopNoConnect = -10;
  static constexpr int kLoopNoOwnName = -11;
  static constexpr int kLoopException = -1000;

 private:
  // A sender's hold on the socket: the owner closes it only when no sender
  // holds it. -1 when there is no socket.
  int borrowSocket();
  void returnSocket();
  // The stop event's descriptor (-1 when there is none).
  int stopFd() const { return stopFd_; }
  bool onOwnThread() const;
  // Waits for the socket or the stop event: kWaitReady, kWaitTimeout,
  // kWaitStop or kWaitFailed. A negative time-out waits without limit.
  int waitSocket(int fd, bool readable, int timeoutMs);
  static constexpr int kWaitReady = 1;
  static constexpr int kWaitTimeout = 0;
  static constexpr int kWaitFailed = -1;
  static constexpr int kWaitStop = -2;
  // Moves up to n bytes by `step` (given the count done so far), waiting
  // out "would block" within the I/O time-out; the count moved.
  int moveBlock(int fd, int n, bool reading, const std::function<long(int)>& step, bool& stopped);
  int readLengthFramed();
  int readDigitsFramed();
  int readPayload(int length);
  // The header of a frame of `length` payload bytes; its size, or -1 when
  // the framing cannot carry that length. Under sendMutex_.
  int buildHeader(std::uint8_t* out, int length);
  // The one way out: header (when given) and frame under sendMutex_, then
  // framing 3's answer wait outside it.
  int sendFrame(const std::uint8_t* header, int headerLength, const std::uint8_t* bytes,
                int length);
  // Framing 3: a 5-digit text read while a send waits is its answer.
  bool takeAnswer();
  void releaseAnswerWaits();
  void setSendHeader(const std::uint8_t* bytes, int length);  // under sendMutex_

  std::uint32_t mode_ = kModeServer;
  std::uint32_t port_ = 1024;
  std::int32_t delay_ = 10000;
  std::uint32_t proto_ = 2;
  std::uint32_t listen_ = 5;
  std::int32_t local_ = -1;
  char host_[kHostSize] = {};
  char bind_[kHostSize] = {};
  int readHeaderLength_ = 0;
  std::uint8_t readHeader_[kHeaderSize] = {};
  std::atomic<std::uint32_t> received_{0};
  std::atomic<std::uint32_t> sent_{0};
  std::uint32_t address_ = 0;
  std::uint32_t remotePort_ = 0;
  QCommEndPoint endPoint_{};
  std::atomic<std::int32_t> connected_{0};
  std::uint8_t recvBuffer_[kBufferSize] = {};
  int ioTimeout_ = 10;
  int replyWaitMs_ = 10000;
  int stopFd_ = -1;
  // The error of the failed accepts logged last; 0 once an accept did not
  // fail. Thread: owner.
  int acceptError_ = 0;

  mutable std::mutex socketMutex_;
  std::condition_variable returned_;
  TcpSocket socket_;   // guarded by socketMutex_ (swapped there; used by the owner)
  int borrowers_ = 0;  // guarded by socketMutex_

  std::mutex sendMutex_;  // one sender at a time: the send buffer and header
  int sendHeaderLength_ = 0;                 // guarded by sendMutex_
  std::uint8_t sendHeader_[kHeaderSize] = {};  // guarded by sendMutex_
  std::uint8_t sendBuffer_[kBufferSize] = {};  // guarded by sendMutex_

  // Framing 3: sends waiting for their 5-digit answer, which the owner's
  // reading takes off the wire and counts.
  std::mutex answerMutex_;
  std::condition_variable answered_;
  int awaiting_ = 0;          // guarded by answerMutex_
  std::uint64_t answers_ = 0;  // guarded by answerMutex_
};
