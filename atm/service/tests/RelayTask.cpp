// zel_test_relay: a task library that relays its link over a Unix socket,
// so that a test or the demo plays the NDC, VIDEO or HOST peer from another
// process. The parameter text is the socket path; the task connects when it
// starts, reports its link up, passes each frame from the peer to its parent
// and each frame posted to it to the peer, and reports the link down when
// the peer closes it.

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "RelayLink.h"
#include "quelmar_data/qCDATA_Comm.h"
#include "quelmar_os/qCOS_Task.h"

namespace {

constexpr std::uint32_t kSendFrame = 0x8193;
constexpr std::uint32_t kFrame = 0x8196;
constexpr std::uint32_t kLinkUp = 0x8198;
constexpr std::uint32_t kLinkDown = 0x8199;
// Codes from the reader thread to the task's own thread.
constexpr std::uint32_t kFromPeer = 0x8F01;
constexpr std::uint32_t kPeerGone = 0x8F02;
constexpr int kConnectTries = 100;
constexpr int kConnectPauseMs = 50;

// The task's reader thread hands frames to the task's own queue, never to
// the parent directly: once the parent has stopped this task's thread, a
// late frame finds no queue and is freed here.
class RelayTask : public qCOS_Task {
 public:
  // Named by its parameter, so that a test can tell which text it was given.
  RelayTask(qCOS_Task* parent, const char* path) : qCOS_Task(parent, path), path_(path) {}

  int qCOS_Task_OnStart() override {
    if (fd_ < 0) {
      for (int i = 0; i < kConnectTries && fd_ < 0; ++i) {
        fd_ = relaylink::connectTo(path_);
        if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(kConnectPauseMs));
      }
      if (fd_ < 0) return 1;
      reader_ = std::thread([this] { readLoop(); });
    }
    toParent(kLinkUp, reinterpret_cast<TaskLParam>(this));
    return 1;
  }

  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) override {
    auto* object = reinterpret_cast<qCDATA_Comm*>(lParam);
    switch (code) {
      case kSendFrame:
        if (object != nullptr) {
          if (fd_ >= 0)
            relaylink::sendFrame(fd_, object->qCDATA_Comm_GetBuffer(),
                                 object->qCDATA_Comm_GetLength());
          if (wParam == 1) qCDATA_Comm_Delete(object);
        }
        return 0;
      case kFromPeer:
        if (!toParent(kFrame, lParam)) qCDATA_Comm_Delete(object);
        return 0;
      case kPeerGone:
        toParent(kLinkDown, reinterpret_cast<TaskLParam>(this));
        return 0;
      default:
        return qCOS_Task::qCOS_Task_Call(code, wParam, lParam);
    }
  }

 private:
  bool toParent(std::uint32_t code, TaskLParam lParam) {
    qCOS_Task* parent = qCOS_Task_GetParent();
    return parent != nullptr && parent->qCOS_Task_PutMsg(code, qCOS_Task_GetObjId(), lParam) != 0;
  }

  void readLoop() {
    std::string frame;
    while (relaylink::recvFrame(fd_, frame)) {
      qCDATA_Comm* object = qCDATA_Comm_New(frame.data(), static_cast<std::uint32_t>(frame.size()));
      if (object == nullptr) continue;
      if (qCOS_Task_PutMsg(kFromPeer, 0, reinterpret_cast<TaskLParam>(object)) == 0)
        qCDATA_Comm_Delete(object);
    }
    qCOS_Task_PutMsg(kPeerGone, 0, 0);
  }

  std::string path_;
  int fd_ = -1;
  std::thread reader_;
};

// Tasks live until the process ends, as the contract asks (the parent
// never deletes them); kept in a table that is never destroyed so that they
// stay reachable.
constexpr int kMaxTasks = 16;
std::mutex tasksMutex;
RelayTask* tasks[kMaxTasks] = {};  // guarded by tasksMutex
int taskCount = 0;                 // guarded by tasksMutex

}  // namespace

extern "C" __attribute__((visibility("default"))) qCOS_Task* CreateTask(qCOS_Task* parent,
                                                                        const char* parameter) {
  try {
    if (parent == nullptr || parameter == nullptr) return nullptr;
    std::scoped_lock lock(tasksMutex);
    if (taskCount == kMaxTasks) return nullptr;
    auto* task = new RelayTask(parent, parameter);
    tasks[taskCount++] = task;
    return task;
  } catch (...) {
    return nullptr;
  }
}
