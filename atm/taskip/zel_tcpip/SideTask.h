#pragma once
// One side of the service (VIDEO, HOST or NDC) over TCP. As a client it
// connects to HOST:PORT and serves that connection on its own thread; as a
// server it listens on BIND:PORT and serves the newest connection on a
// child task (an older one is closed once it has delivered what it
// received, its link reported down first; a connection taken while the
// side stops is closed and never reported up).
// Frames that the service posts (0x8193) are queued to a sender task of its
// own, whose thread sends them, so that a busy peer never holds up the
// service's thread. Thread: as qCCommTcp.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "LinkTask.h"

namespace zeltcpip {

class SenderTask;

class SideTask : public LinkTask {
 public:
  SideTask(qCOS_Task* parent, const char* name);
  ~SideTask() override;

  int qCOS_Task_Start(std::intptr_t appl, std::uint32_t stackSize, int resume) override;
  // Ends the connection too. Thread: owner.
  void qCOS_Task_OnStop() override;
  // 0x8193 goes to the sender's queue; 0 when it cannot take it (the
  // caller keeps the object).
  int qCOS_Task_PutMsg(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) override;
  int qCCommTcp_OnAccept(TcpSocket socket, std::uint32_t address, std::uint16_t port) override;

  // Sends one frame on the live connection and frees it when asked; while
  // an old connection retires, it waits to learn which one serves.
  // Thread: the sender's.
  void sendFrame(TaskWParam freeIt, qCDATA_Comm* object);

 private:
  // Stops the live connection's task and lets it go.
  void endPeer();
  // Ends a connection that a newer one replaces, once it has delivered
  // what it received (within a bound). Thread: owner.
  void retirePeer(LinkTask& old);
  // Makes `serving` (null: none) the live connection and ends the
  // senders' wait of a retirement. Thread: owner.
  void settle(std::shared_ptr<LinkTask> serving);

  std::unique_ptr<SenderTask> sender_;
  std::mutex peerMutex_;
  std::condition_variable settled_;
  std::shared_ptr<LinkTask> peer_;  // guarded by peerMutex_
  bool retiring_ = false;           // guarded by peerMutex_
};

// Settings of a side below SOFTWARE\QUELMAR\ZELTCPIP\<name>, over the
// library's defaults.
void readSettings(SideTask& side, const char* name);

}  // namespace zeltcpip
