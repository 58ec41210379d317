#pragma once
// qCOS_Task: a named node of the task tree that owns at most one thread. A
// queue-driven task's thread takes the messages posted with qCOS_Task_PutMsg
// from its own queue and hands them, one at a time, to qCOS_Task_Call; codes
// a handler does not know travel up to the parent. The parent is the task
// that created it; it outlives its children. Not copyable.
//
// Threads: qCOS_Task_PutMsg, qCOS_Task_Start, qCOS_Task_Stop and the break
// flag: any thread (one thread at a time starts or stops a given task).
// qCOS_Task_GetMsg, qCOS_Task_OnStep and qCOS_Task_Call: the task's own
// thread. Catch-all handlers in overrides must rethrow
// platform::threads::ThreadExit, which ends the thread.
//
// A derived class whose thread uses members of its own stops the task in its
// own destructor: the base destructor runs after those members are gone.

#include <atomic>
#include <cstdint>
#include <memory>

#include "quelmar_data/qCDATA_Tree.h"

namespace platform::threads {
class Event;
class Thread;
}  // namespace platform::threads

// The two message arguments; pointer-sized, as they carry objects.
using TaskWParam = std::uintptr_t;
using TaskLParam = std::intptr_t;

inline constexpr std::uint32_t qCOS_MSG_STOP = 0x800A;
inline constexpr std::uint32_t qCOS_MSG_SEND_DATA = 0x800B;
inline constexpr std::uint32_t qCOS_MSG_RELEASED = 0x800C;
inline constexpr std::uint32_t qCOS_MSG_ERROR = 0x800D;
inline constexpr std::uint32_t qCOS_MSG_SEND_COMM = 0x800E;
inline constexpr std::uint32_t qCOS_MSG_SYSLOG = 0x8032;

class qCOS_Task;
using qCOS_TaskCleanUp = unsigned long (*)(unsigned long);
// The pause between two tries of a failed post, in milliseconds.
using TaskPostPause = void (*)(std::uint32_t ms);

class qCOS_Task : public qCDATA_Tree {
 public:
  static constexpr int kNameSize = 128;
  static constexpr int kStopWaitMs = 30000;

  qCOS_Task(qCOS_Task* parent, const char* name);
  // Stops the thread (as this class does it) and waits until it has ended,
  // then the children's threads, so that nothing runs on or posts to a
  // destroyed task; then leaves the tree under the tree lock.
  ~qCOS_Task() override;

  // Slots 8 to 35, in this order.
  // The thread's hooks. Thread: owner.
  virtual void qCOS_Task_OnStop();
  virtual int qCOS_Task_OnStart();
  virtual int qCOS_Task_OnContinue();
  virtual int qCOS_Task_OnStep(std::uint32_t& code, TaskWParam& wParam, TaskLParam& lParam);
  // A child's start and stop asked of and told to its parents. Thread: the
  // one that starts or stops the child.
  virtual int qCOS_Task_OnStopping(qCOS_Task* task);
  virtual int qCOS_Task_OnStarting(qCOS_Task* task);
  virtual void qCOS_Task_OnStarted(qCOS_Task* task, int ok);
  virtual void qCOS_Task_OnStopped(qCOS_Task* task, int ok);
  // Creates the thread, held suspended (the stack size is the system's).
  // Thread: the starting one.
  virtual int qCOS_Task_Load(std::uint32_t stackSize);
  // Delivers the stop and waits up to 30 s; a thread that ended by itself
  // or was never resumed needs no stop. Thread: the stopping one.
  virtual int qCOS_Task_Unload();
  virtual int qCOS_Task_OnRelease(qCOS_Task* child);
  // Unlinks a child (not destroyed) and, when it was one, calls
  // qCOS_Task_OnRelease. Thread: owner.
  virtual unsigned long qCOS_Task_Remove(qCOS_Task* child);
  // Thread: any (one at a time for a task). A stop from the task's own
  // handler answers 0 at once; the thread ends when the handler returns.
  virtual int qCOS_Task_Start(std::intptr_t appl, std::uint32_t stackSize, int resume);
  virtual int qCOS_Task_Stop();
  virtual int qCOS_Task_Suspend();
  virtual int qCOS_Task_Resume();
  // The default handler: stop, release, and every other code to the parent
  // (its object freed when nobody takes it). Thread: owner.
  virtual unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam wParam, TaskLParam lParam);
  // Up to 10 tries, 10 to 100 ms apart; 0 at once without a thread.
  // Thread: any.
  virtual int qCOS_Task_PutMsg(std::uint32_t code, TaskWParam wParam, TaskLParam lParam);
  // The next message; the stop message ends the thread. Thread: owner.
  virtual int qCOS_Task_GetMsg(std::uint32_t& code, TaskWParam& wParam, TaskLParam& lParam);
  // Waits in slices of 1 s for the thread to end. Thread: the stopping one.
  virtual int qCOS_Task_Poll(int& milliseconds);
  // The break flag. Thread: any.
  virtual int qCOS_Task_NeedBreak();
  virtual void qCOS_Task_BreakOff();
  virtual void qCOS_Task_BreakOn();
  // Posts to table[index]. Thread: any.
  virtual int qCOS_Task_Route(qCOS_Task** table, int index, std::uint32_t code, TaskWParam wParam,
                              TaskLParam lParam);
  virtual int qCOS_Task_IsStopped();
  virtual char* qCOS_Task_GetName();
  // The report to the parent as qCOS_MSG_ERROR, else to the event log.
  // Thread: any.
  virtual void qCOS_Task_TrackError(const char* text1, const char* text2, std::uint32_t code);
  virtual int qCOS_Task_OnBreakEvent();

  std::uint32_t qCOS_Task_GetObjId() const { return objId_; }
  void qCOS_Task_SetObjId(std::uint32_t id) { objId_ = id; }
  std::int32_t qCOS_Task_GetDebug() const { return debug_; }
  void qCOS_Task_SetDebug(std::int32_t level) { debug_ = level; }
  // The thread's handle (null without a thread) and id (0 without one).
  platform::threads::Thread* qCOS_Task_Handle() const { return handle_.load(); }
  std::uint32_t qCOS_Task_ThreadId() const { return threadId_.load(); }
  qCOS_TaskCleanUp qCOS_Task_GetCleanUp() const { return cleanUp_; }
  // Closes the thread handle (waiting for a thread that still runs; on the
  // task's own thread it does nothing) and clears id and handle.
  void qCOS_Task_CleanUp();
  // The parent, or null for a root.
  qCOS_Task* qCOS_Task_GetParent() const;
  // The stop event (null for a queue-driven task).
  platform::threads::Event* qCOS_Task_StopEvent() const { return stopEvent_.get(); }
  // Replaces the sleep between the tries of a failed post (tests count the
  // pauses); null restores it. Thread: any, while nothing posts.
  static void setPostPause(TaskPostPause pause);

  // True when `child` is one of this task's children now. Thread: any.
  bool isChild(const qCOS_Task* child) const;
  // A number no other task of the process has had; a release message
  // carries it (wParam), so that a release that arrives after its child was
  // destroyed, or one for a new child at the same address, does nothing.
  std::uint64_t serial() const { return serial_; }

  qCOS_Task(const qCOS_Task&) = delete;
  qCOS_Task& operator=(const qCOS_Task&) = delete;

 protected:
  // For a class whose thread waits on events: creates the manual-reset stop
  // event (not set); false when it cannot be made.
  bool qCOS_Task_CreateStopEvent();
  // qCOS_Task_Load with another thread procedure (which ends with
  // TaskCleanUp).
  int loadThread(std::uint32_t (*procedure)(qCOS_Task*), std::uint32_t stackSize);
  // Waits until the thread has ended (a thread never resumed is cancelled)
  // and closes its handle. Not on the task's own thread.
  void waitForThread();
  // The thread that posted the message qCOS_Task_GetMsg took last (0 when
  // not one of ours). Thread: owner.
  std::uint32_t lastSender() const { return lastSender_; }

 private:
  void stopChildren();
  // Unlinks `child` when it is a child now (of the given serial, unless 0);
  // under the tree lock. True when it was unlinked.
  bool unlinkChild(qCOS_Task* child, std::uint64_t serial);
  // Takes this task out of the tree: unlinked from its siblings and parent,
  // its children left without a parent.
  void leaveTree();

  std::uint32_t objId_ = 0xFFFFFFFFu;
  std::int32_t debug_ = 0;  // the creator sets it before it is read
  std::atomic<std::int32_t> break_{0};
  std::atomic<std::uint32_t> threadId_{0};
  std::atomic<platform::threads::Thread*> handle_{nullptr};
  std::unique_ptr<platform::threads::Event> stopEvent_;
  char name_[kNameSize] = {};
  qCOS_TaskCleanUp cleanUp_ = nullptr;
  std::unique_ptr<platform::threads::Thread> thread_;  // owns what handle_ names
  std::uint32_t lastSender_ = 0;
  const std::uint64_t serial_;
};

// The thread procedure of a queue-driven task; answers 0.
std::uint32_t TaskThread(qCOS_Task* task);
// The end of a task's thread: qCOS_Task_OnBreakEvent; unless it answered 0,
// qCOS_Task_OnStop, TaskRelease and the end of the calling thread.
void TaskCleanUp(qCOS_Task* task);
// Posts qCOS_MSG_RELEASED with the task (lParam) and its serial (wParam) to
// its parent.
void TaskRelease(qCOS_Task* task);
// Frees the object that a message of a library code carries (a log record,
// an error report) when nobody will handle it.
void TaskDropMessage(std::uint32_t code, TaskWParam wParam, TaskLParam lParam);
