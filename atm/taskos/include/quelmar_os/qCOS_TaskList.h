#pragma once
// qCOS_TaskList: a task whose thread hands each message it receives to one
// of its worker children, in rotation. The workers are made by
// qCOS_TaskList_Child when the list starts and live until the list is
// destroyed. A message that comes back from one of its own workers (a
// worker's default handler passes unknown codes to its parent) is not routed
// again: the list handles it as a plain task does (a release unlinks the
// worker, anything else goes on to the list's parent), so no message goes
// back and forth for ever. Threads as for qCOS_Task; the chain of workers is
// guarded by the tree lock, which is never held while a worker is called.

#include <atomic>
#include <condition_variable>
#include <cstdint>

#include "quelmar_os/qCOS_Task.h"

class qCOS_TaskList : public qCOS_Task {
 public:
  qCOS_TaskList(qCOS_Task* parent, const char* name);
  // Stops the list's thread first, then destroys the workers.
  ~qCOS_TaskList() override;

  int qCOS_Task_Load(std::uint32_t stackSize) override;
  int qCOS_Task_Start(std::intptr_t appl, std::uint32_t stackSize, int resume) override;

  // Slots 36 to 40.
  virtual qCOS_Task* qCOS_TaskList_Child(qCOS_Task* parent, const char* name);
  virtual void qCOS_TaskList_OnRemove(qCOS_Task* task);
  virtual int qCOS_TaskList_Route(std::uint32_t code, TaskWParam wParam, TaskLParam lParam);
  virtual void qCOS_TaskList_StartChilds();
  virtual void qCOS_TaskList_SetCount(int count);

  int qCOS_TaskList_GetCount() const { return count_; }

 protected:
  // Sets the rotation counter (a derived class that resumes a rotation).
  void setRotation(std::uint32_t value) { rotation_.store(value); }

 private:
  friend std::uint32_t TaskListThread(qCOS_Task* list);
  // True when the thread `sender` is that of one of the workers.
  bool fromWorker(std::uint32_t sender);

  std::int32_t count_ = 1;
  // Wraps from 2^32 - 1 to 0.
  std::atomic<std::uint32_t> rotation_{0};
  std::intptr_t savedAppl_ = 0;
  std::uint32_t savedStack_ = 0;
  int savedResume_ = 0;
  // Routes that have picked a worker and not yet posted to it; a worker is
  // destroyed only when none is left. Guarded by the tree lock.
  int routing_ = 0;
  std::condition_variable routed_;
};

// The list's thread procedure: takes each message and routes it.
std::uint32_t TaskListThread(qCOS_Task* list);
