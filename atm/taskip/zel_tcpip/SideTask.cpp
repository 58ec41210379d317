#include "SideTask.h"

#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include "quelmar_os/qCOS_Store.h"
#include "threads/Event.h"
#include "threads/Threads.h"

namespace zeltcpip {

namespace {

// How long an old connection may take to hand on what reached its socket
// before a new one takes over; the slices in which its end is awaited.
constexpr auto kRetireTime = std::chrono::seconds(2);
constexpr std::uint32_t kRetireSliceMs = 20;

}  // namespace

// A queue-driven task whose thread sends what the service posts.
class SenderTask : public qCOS_Task {
 public:
  explicit SenderTask(SideTask* side) : qCOS_Task(side, "SENDER"), side_(side) {}
  ~SenderTask() override { qCOS_Task_Stop(); }

  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) override {
    if (code != kSendFrame) return qCOS_Task::qCOS_Task_Call(code, wParam, lParam);
    side_->sendFrame(wParam, reinterpret_cast<qCDATA_Comm*>(lParam));
    return 0;
  }

 private:
  SideTask* side_;
};

SideTask::SideTask(qCOS_Task* parent, const char* name)
    : LinkTask(parent, name, nullptr), sender_(std::make_unique<SenderTask>(this)) {}

SideTask::~SideTask() {
  // No new connection and no connection (the stop ends both), then no frame
  // to send.
  qCOS_Task_Stop();
  waitForThread();
  endPeer();
  sender_->qCOS_Task_Stop();
  sender_.reset();
}

void SideTask::qCOS_Task_OnStop() {
  LinkTask::qCOS_Task_OnStop();
  // The connection's thread reports through this task: it ends with it.
  endPeer();
}

void SideTask::endPeer() {
  std::shared_ptr<LinkTask> peer;
  {
    std::scoped_lock lock(peerMutex_);
    peer = std::move(peer_);
  }
  if (peer != nullptr) peer->qCOS_Task_Stop();
}

void SideTask::retirePeer(LinkTask& old) {
  // A break shuts the connection down without a stop: its task still reads
  // what reached the socket, reports it, and ends at the close.
  old.qCOS_Task_PutMsg(qCOS_MSG_STOP, 0, 0);
  if (const platform::threads::Thread* thread = old.qCOS_Task_Handle()) {
    const auto deadline = std::chrono::steady_clock::now() + kRetireTime;
    while (!thread->wait(kRetireSliceMs) && std::chrono::steady_clock::now() < deadline &&
           !qCOS_Task_StopEvent()->isSet()) {
    }
  }
  // One that takes longer, or this task's own stop, cuts it off.
  old.qCOS_Task_Stop();
}

void SideTask::settle(std::shared_ptr<LinkTask> serving) {
  {
    std::scoped_lock lock(peerMutex_);
    peer_ = std::move(serving);
    retiring_ = false;
  }
  settled_.notify_all();
}

int SideTask::qCOS_Task_Start(std::intptr_t appl, std::uint32_t stackSize, int resume) {
  if (sender_->qCOS_Task_IsStopped() != 0 && sender_->qCOS_Task_Start(0, 0, 1) != 1) return 0;
  return LinkTask::qCOS_Task_Start(appl, stackSize, resume);
}

int SideTask::qCOS_Task_PutMsg(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) {
  if (code == kSendFrame) return sender_->qCOS_Task_PutMsg(code, wParam, lParam);
  return LinkTask::qCOS_Task_PutMsg(code, wParam, lParam);
}

int SideTask::qCCommTcp_OnAccept(TcpSocket socket, std::uint32_t, std::uint16_t) {
  auto peer = std::make_shared<LinkTask>(this, qCOS_Task_GetName(), this);
  peer->qCCommTcp_SetLineMode(kModeAccepted);
  peer->qCCommTcp_SetKeepAlive(qCCommTcp_GetKeepAlive());
  peer->qCCommTcp_SetProto(qCCommTcp_GetProto());
  std::uint8_t header[kHeaderSize];
  const int headerLength = qCCommTcp_GetSendBinHeader(header);
  peer->qCCommTcp_SetSendBinHeader(header, headerLength);
  peer->qCCommTcp_SetSocket(std::move(socket));
  std::shared_ptr<LinkTask> old;
  {
    std::scoped_lock lock(peerMutex_);
    old = std::move(peer_);
    retiring_ = old != nullptr;
  }
  // The older connection ends first, so its frames and its "down" come
  // before the "up". Frames posted meanwhile wait: they go to the new
  // connection once it serves.
  if (old != nullptr) {
    try {
      retirePeer(*old);
    } catch (...) {
      settle(nullptr);
      throw;
    }
  }
  old.reset();
  // A stop that came meanwhile ends the side: the new connection never
  // serves, so it is closed without an "up" and nothing is sent to it.
  if (qCOS_Task_StopEvent()->isSet()) {
    settle(nullptr);
    peer->qCCommTcp_CloseSocket();
    return 0;
  }
  settle(peer);
  peer->qCCommTcp_OnConnect();
  if (peer->qCOS_Task_Start(0, 0, 1) != 1) {
    peer->qCCommTcp_OnDisconnect();
    return 0;
  }
  return 1;
}

void SideTask::sendFrame(TaskWParam freeIt, qCDATA_Comm* object) {
  if (object == nullptr) return;
  if (qCCommTcp_GetLineMode() != kModeServer) {
    qCOS_Task_Call(qCOS_MSG_SEND_COMM, freeIt, reinterpret_cast<TaskLParam>(object));
    return;
  }
  std::shared_ptr<LinkTask> peer;
  {
    std::unique_lock lock(peerMutex_);
    settled_.wait(lock, [this] { return !retiring_; });
    peer = peer_;
  }
  if (peer != nullptr)
    peer->qCOS_Task_Call(qCOS_MSG_SEND_COMM, freeIt, reinterpret_cast<TaskLParam>(object));
  else if (freeIt != 0)
    qCDATA_Comm_Delete(object);
}

void readSettings(SideTask& side, const char* name) {
  // Each side of the service listens on a port of its own by default, on
  // this computer only until BIND says otherwise.
  const std::string key = name;
  const int port = key == "HOST" ? 1025 : key == "NDC" ? 1026 : 1024;
  side.qCCommTcp_SetPort(static_cast<std::uint32_t>(port));
  side.qCCommTcp_SetBindAddress("127.0.0.1");
  static const char* const kVolumes[] = {"ZELTCPIP"};
  qCOS_Store store("SOFTWARE\\QUELMAR\\", kVolumes, 1, qCOS_Store::kTypeText);
  side.qCCommTcp_GetParam(store, name);
}

}  // namespace zeltcpip
