// The exports of the serial-line task library.

#include "zel_rs232/zel_rs232.h"

#include <memory>
#include <mutex>

#include "CSerialTask.h"

namespace {

// The link tasks live until the process ends, as the service expects; at
// the end only their receiving threads are stopped (their parents may be
// gone by then), so that no thread reads the port while the process is
// taken down.
class LinkTasks {
 public:
  static constexpr int kMaxTasks = 16;

  ~LinkTasks() {
    std::scoped_lock lock(mutex_);
    for (int i = 0; i < count_; ++i) tasks_[i]->receiver()->endReceiving();
  }
  bool full() {
    std::scoped_lock lock(mutex_);
    return count_ == kMaxTasks;
  }
  void keep(CSerialTask* task) {
    std::scoped_lock lock(mutex_);
    tasks_[count_++] = task;
  }

 private:
  std::mutex mutex_;
  // A plain table, so that the tasks stay reachable to the end.
  CSerialTask* tasks_[kMaxTasks] = {};  // guarded by mutex_
  int count_ = 0;                       // guarded by mutex_
};

LinkTasks& linkTasks() {
  static LinkTasks tasks;
  return tasks;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) qCOS_Task* CreateTask(qCOS_Task* parent,
                                                                        const char* parameter) {
  try {
    if (parent == nullptr || parameter == nullptr) return nullptr;
    LinkTasks& tasks = linkTasks();
    if (tasks.full()) return nullptr;
    auto task = std::make_unique<CSerialTask>(parent, parameter);
    tasks.keep(task.get());
    return task.release();
  } catch (...) {
    return nullptr;
  }
}
