// zel_test_poster: a task library whose link posts to the service from a
// thread of its own, as the task-library contract allows: it hands its
// parent an NDC event record (0x8196) every millisecond, and at once again
// when a post fails (freeing that record), so that it keeps posting while
// the service ends. The thread runs until the process ends. Its first
// successful post writes the event-log entry "POSTER", "RUNNING", so that a
// test knows the posts are flowing.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "quelmar_data/qCDATA_Comm.h"
#include "quelmar_os/qCOS_SLog.h"
#include "quelmar_os/qCOS_Task.h"

namespace {

constexpr std::uint32_t kFrame = 0x8196;
constexpr std::uint32_t kRecordSize = 177;

class PosterTask : public qCOS_Task {
 public:
  PosterTask(qCOS_Task* parent, const char* name) : qCOS_Task(parent, name) {}

  int qCOS_Task_OnStart() override {
    if (!poster_.joinable()) poster_ = std::thread([this] { postLoop(); });
    return 1;
  }

 private:
  void postLoop() {
    qCOS_Task* parent = qCOS_Task_GetParent();
    bool told = false;
    for (;;) {
      std::uint8_t record[kRecordSize] = {'E'};
      if (qCDATA_Comm* object = qCDATA_Comm_New(record, kRecordSize)) {
        if (parent->qCOS_Task_PutMsg(kFrame, qCOS_Task_GetObjId(),
                                     reinterpret_cast<TaskLParam>(object)) == 0) {
          qCDATA_Comm_Delete(object);
          continue;
        }
        if (!told) told = qCOS_SLog("ZELSERVICE").qCOS_SLog_PutText("POSTER", "RUNNING") == 1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::thread poster_;  // runs until the process ends
};

// Tasks live until the process ends (the parent never deletes them): kept in
// a table that is never destroyed.
constexpr int kMaxTasks = 16;
std::mutex tasksMutex;
PosterTask* tasks[kMaxTasks] = {};  // guarded by tasksMutex
int taskCount = 0;                  // guarded by tasksMutex

}  // namespace

extern "C" __attribute__((visibility("default"))) qCOS_Task* CreateTask(qCOS_Task* parent,
                                                                        const char* parameter) {
  try {
    if (parent == nullptr || parameter == nullptr) return nullptr;
    std::scoped_lock lock(tasksMutex);
    if (taskCount == kMaxTasks) return nullptr;
    auto* task = new PosterTask(parent, parameter);
    tasks[taskCount++] = task;
    return task;
  } catch (...) {
    return nullptr;
  }
}
