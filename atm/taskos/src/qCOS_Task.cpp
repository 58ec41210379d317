#include "quelmar_os/qCOS_Task.h"

#include <cassert>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "TaskTree.h"
#include "lasterror/LastError.h"
#include "quelmar_data/qCDATA_Comm.h"
#include "quelmar_data/qCDATA_Text.h"
#include "quelmar_os/qCOS_BLog.h"
#include "quelmar_os/qCOS_Error.h"
#include "quelmar_os/qCOS_SLog.h"
#include "quelmar_os/qCOS_SysLog.h"
#include "threads/Event.h"
#include "threads/Threads.h"

using platform::threads::ThreadExit;

namespace {

constexpr int kPostTries = 10;
constexpr int kPostPauseMs = 10;
constexpr int kPollSliceMs = 1000;
constexpr int kErrorTextSize = 255;

void dropQueued(const platform::threads::Message& m) {
  TaskDropMessage(m.code, m.wParam, m.lParam);
}

std::atomic<TaskPostPause> postPause{nullptr};

void pauseAfterTry(std::uint32_t ms) {
  if (TaskPostPause pause = postPause.load())
    pause(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::uint64_t nextSerial() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1) + 1;
}

// Walks the whole sibling chain of `first` (both directions).
// Only tasks are linked into a task's chain of children.
template <typename Visit>
bool anySibling(qCDATA_List* first, Visit visit) {
  if (first == nullptr) return false;
  for (qCDATA_List* n = first; n != nullptr; n = n->qCDATA_List_GetNext())
    if (visit(static_cast<qCOS_Task*>(n))) return true;
  for (qCDATA_List* n = first->qCDATA_List_GetPrev(); n != nullptr; n = n->qCDATA_List_GetPrev())
    if (visit(static_cast<qCOS_Task*>(n))) return true;
  return false;
}

}  // namespace

std::mutex& taskTreeMutex() {
  static std::mutex mutex;
  return mutex;
}

void TaskDropMessage(std::uint32_t code, TaskWParam, TaskLParam lParam) {
  if (lParam == 0) return;
  if (code == qCOS_MSG_SYSLOG)
    qCOS_SysLog::freeRecord(reinterpret_cast<qtCOS_SysRecord*>(lParam));
  else if (code == qCOS_MSG_ERROR)
    qCDATA_Comm_Delete(reinterpret_cast<qCDATA_Comm*>(lParam));
}

qCOS_Task::qCOS_Task(qCOS_Task* parent, const char* name) : serial_(nextSerial()) {
  if (name != nullptr) qCDATA_Copy(name, name_, kNameSize);
  if (parent != nullptr) {
    std::scoped_lock lock(taskTreeMutex());
    qCDATA_Tree_AddParent(parent);
  }
}

qCOS_Task::~qCOS_Task() {
  try {
    qCOS_Task::qCOS_Task_Stop();
    // A stop that failed or timed out leaves the thread running: it must end
    // (its stop is queued and its break flag set) before the task goes.
    waitForThread();
    stopChildren();
    leaveTree();
  } catch (...) {
    // Destructors never throw.
  }
}

void qCOS_Task::leaveTree() {
  std::scoped_lock lock(taskTreeMutex());
  anySibling(qCDATA_Tree_GetChild(), [](qCOS_Task* child) {
    child->qCDATA_Tree_SetParent(nullptr);
    return false;
  });
  qCDATA_Tree_SetChild(nullptr);
  // The tree's own unlinking, not the virtual one: nothing of a derived
  // class is left at this point.
  qCDATA_Tree::qCDATA_List_Remove();
  qCDATA_Tree_SetParent(nullptr);
}

bool qCOS_Task::unlinkChild(qCOS_Task* child, std::uint64_t serial) {
  std::scoped_lock lock(taskTreeMutex());
  const bool found = anySibling(qCDATA_Tree_GetChild(), [&](qCOS_Task* n) {
    return n == child && (serial == 0 || child->serial_ == serial);
  });
  // The child may be inside its own destructor on another thread: only the
  // tree's links are touched, never its virtual table.
  if (found) child->qCDATA_Tree::qCDATA_List_Remove();
  return found;
}

void qCOS_Task::waitForThread() {
  if (thread_ == nullptr || thread_->isCurrent()) return;
  thread_->cancel();
  thread_->wait(platform::threads::kInfinite);
  qCOS_Task_CleanUp();
}

void qCOS_Task::stopChildren() {
  std::vector<qCOS_Task*> running;
  {
    std::scoped_lock lock(taskTreeMutex());
    anySibling(qCDATA_Tree_GetChild(), [&](qCOS_Task* child) {
      if (child->qCOS_Task_Handle() != nullptr) running.push_back(child);
      return false;
    });
  }
  // Children outlive their parent's destructor (the parent is destroyed
  // after them, or they are stopped here), so the pointers stay good.
  for (qCOS_Task* child : running) {
    child->qCOS_Task_Stop();
    child->waitForThread();
  }
}

void qCOS_Task::setPostPause(TaskPostPause pause) { postPause.store(pause); }

qCOS_Task* qCOS_Task::qCOS_Task_GetParent() const {
  // Only tasks are parents of tasks.
  return static_cast<qCOS_Task*>(qCDATA_Tree_GetParent());
}

bool qCOS_Task::isChild(const qCOS_Task* child) const {
  if (child == nullptr) return false;
  std::scoped_lock lock(taskTreeMutex());
  return anySibling(qCDATA_Tree_GetChild(), [&](const qCOS_Task* n) { return n == child; });
}

bool qCOS_Task::qCOS_Task_CreateStopEvent() {
  try {
    stopEvent_ = std::make_unique<platform::threads::Event>(true, false);
    return true;
  } catch (...) {
    return false;
  }
}

void qCOS_Task::qCOS_Task_OnStop() {}
int qCOS_Task::qCOS_Task_OnStart() { return 1; }
int qCOS_Task::qCOS_Task_OnContinue() { return 1; }

int qCOS_Task::qCOS_Task_OnStep(std::uint32_t& code, TaskWParam& wParam, TaskLParam& lParam) {
  return qCOS_Task_GetMsg(code, wParam, lParam) == 1 ? 1 : 0;
}

int qCOS_Task::qCOS_Task_OnStopping(qCOS_Task* task) {
  try {
    qCOS_Task* parent = qCOS_Task_GetParent();
    return parent != nullptr ? parent->qCOS_Task_OnStopping(task) : 1;
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return 1;
  }
}

int qCOS_Task::qCOS_Task_OnStarting(qCOS_Task* task) {
  try {
    qCOS_Task* parent = qCOS_Task_GetParent();
    return parent != nullptr ? parent->qCOS_Task_OnStarting(task) : 1;
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return 1;
  }
}

void qCOS_Task::qCOS_Task_OnStarted(qCOS_Task* task, int ok) {
  try {
    if (qCOS_Task* parent = qCOS_Task_GetParent()) parent->qCOS_Task_OnStarted(task, ok);
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
  }
}

void qCOS_Task::qCOS_Task_OnStopped(qCOS_Task* task, int ok) {
  try {
    if (qCOS_Task* parent = qCOS_Task_GetParent()) parent->qCOS_Task_OnStopped(task, ok);
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
  }
}

int qCOS_Task::loadThread(std::uint32_t (*procedure)(qCOS_Task*), std::uint32_t) {
  // The stack size is left to the system: our threads take the default.
  thread_ = platform::threads::Thread::create([this, procedure] { return procedure(this); }, true,
                                              &dropQueued);
  if (thread_ == nullptr) return 0;
  threadId_.store(thread_->id());
  handle_.store(thread_.get());
  return 1;
}

int qCOS_Task::qCOS_Task_Load(std::uint32_t stackSize) {
  try {
    return loadThread(&TaskThread, stackSize);
  } catch (...) {
    return 0;
  }
}

int qCOS_Task::qCOS_Task_Unload() {
  bool delivered = false;
  try {
    // A thread that ended by itself needs no stop: it only needs its handle
    // closed, or the stop would be posted to a queue that is gone.
    if (thread_ != nullptr && thread_->wait(0)) {
      qCOS_Task_CleanUp();
      return 1;
    }
    if (stopEvent_ != nullptr)
      delivered = stopEvent_->set();
    else
      delivered = qCOS_Task_Call(qCOS_MSG_STOP, 0, 0) != 0;
    if (!delivered) {
      // The thread may have ended by itself while the stop was being posted.
      if (thread_ != nullptr && thread_->wait(0)) {
        qCOS_Task_CleanUp();
        return 1;
      }
      qCOS_Task_BreakOn();
      return 0;
    }
    // A thread still held suspended would never take its stop: it ends
    // without running.
    if (thread_ != nullptr) thread_->cancel();
    // On its own thread the task cannot wait for itself; the stop is queued
    // and ends the thread once the handler returns.
    if (thread_ != nullptr && thread_->isCurrent()) {
      qCOS_Task_BreakOn();
      return 0;
    }
    int wait = kStopWaitMs;
    if (qCOS_Task_Poll(wait) == 1) {
      qCOS_Task_CleanUp();
      return 1;
    }
    qCOS_Task_BreakOn();
    return 0;
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    qCOS_Task_BreakOn();
    return 0;
  }
}

int qCOS_Task::qCOS_Task_OnRelease(qCOS_Task*) { return 0; }

unsigned long qCOS_Task::qCOS_Task_Remove(qCOS_Task* child) {
  try {
    // Only a child of this task is unlinked: unlinking another task's
    // child would change that tree behind its owner's back.
    if (child != nullptr && child != this && unlinkChild(child, 0)) qCOS_Task_OnRelease(child);
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
  }
  return 0;
}

int qCOS_Task::qCOS_Task_Start(std::intptr_t appl, std::uint32_t stackSize, int resume) {
  try {
    if (qCOS_Task_Stop() == 0) return 0;
    if (qCOS_Task_OnStarting(this) == 0) return 0;
    qCDATA_List_SetAppl(appl);
    int result = 0;
    if (qCOS_Task_Load(stackSize) == 1) {
      if (resume != 0 && thread_ != nullptr) thread_->resume();
      result = 1;
    }
    qCOS_Task_OnStarted(this, result);
    return result;
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return 0;
  }
}

int qCOS_Task::qCOS_Task_Stop() {
  try {
    if (qCOS_Task_IsStopped() == 1) return 1;
    int result = 0;
    if (qCOS_Task_OnStopping(this) == 1 && qCOS_Task_Unload() == 1) result = 1;
    qCOS_Task_OnStopped(this, result);
    return result;
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return 0;
  }
}

int qCOS_Task::qCOS_Task_Suspend() { return 0; }
int qCOS_Task::qCOS_Task_Resume() { return 0; }

unsigned long qCOS_Task::qCOS_Task_Call(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) {
  try {
    if (code == qCOS_MSG_STOP)
      return static_cast<unsigned long>(qCOS_Task_PutMsg(qCOS_MSG_STOP, wParam, lParam));
    if (code == qCOS_MSG_RELEASED) {
      // The release may arrive after the child was destroyed (and so
      // unlinked), or after a new child took its address: only the very
      // child that sent it, still linked, is unlinked.
      auto* child = reinterpret_cast<qCOS_Task*>(lParam);
      if (child != nullptr && child != this && unlinkChild(child, wParam))
        qCOS_Task_OnRelease(child);
      return 0;
    }
    qCOS_Task* parent = qCOS_Task_GetParent();
    const int passed = parent != nullptr ? parent->qCOS_Task_PutMsg(code, wParam, lParam) : 0;
    // Nobody will handle it: the objects of the library's own codes are freed.
    if (passed == 0) TaskDropMessage(code, wParam, lParam);
    return static_cast<unsigned long>(passed);
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return 0;
  }
}

int qCOS_Task::qCOS_Task_PutMsg(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) {
  try {
    if (handle_.load() == nullptr) return 0;
    std::uint32_t lastError = 0;
    for (int attempt = 1; attempt <= kPostTries; ++attempt) {
      if (platform::threads::postThreadMessage(threadId_.load(), code, wParam, lParam)) return 1;
      const std::uint32_t error = platform::lasterror::getLastError();
      if (attempt == 1 || error != lastError) {
        char text[kErrorTextSize] = "";
        qCOS_Error(error).qCOS_Error_Text(text, sizeof text);
        qCOS_SysLog().qCOS_SysLog_Txt(qCOS_Task_GetParent(), 0, text, name_);
      }
      lastError = error;
      pauseAfterTry(static_cast<std::uint32_t>(kPostPauseMs * attempt));
    }
    return 0;
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return 0;
  }
}

int qCOS_Task::qCOS_Task_GetMsg(std::uint32_t& code, TaskWParam& wParam, TaskLParam& lParam) {
  assert(thread_ == nullptr || thread_->isCurrent());
  platform::threads::Message m;
  const int got = platform::threads::getMessage(m);
  if (got < 0) return -1;
  if (got == 0) return 0;
  if (m.code == qCOS_MSG_STOP) platform::threads::exitThread(0);
  lastSender_ = m.sender;
  code = m.code;
  wParam = m.wParam;
  lParam = m.lParam;
  return 1;
}

int qCOS_Task::qCOS_Task_Poll(int& milliseconds) {
  platform::threads::Thread* thread = handle_.load();
  if (thread == nullptr) return 0;
  int slices = milliseconds / kPollSliceMs;
  if (slices < 0) return 0;
  if (slices == 0) slices = 1;
  for (int i = 0; i < slices; ++i) {
    if (thread->wait(kPollSliceMs)) return 1;
    if (thread->exitCode() != platform::threads::kStillActive) return 1;
  }
  return 0;
}

int qCOS_Task::qCOS_Task_NeedBreak() {
  // A read: an exchange of 1 against 1 would take the flag's cache line,
  // shared with what every poster reads, once for each message handled.
  return break_.load() == 1 ? 1 : 0;
}

void qCOS_Task::qCOS_Task_BreakOff() {
  std::int32_t expected = 1;
  break_.compare_exchange_strong(expected, 0);
}

void qCOS_Task::qCOS_Task_BreakOn() {
  std::int32_t expected = 0;
  break_.compare_exchange_strong(expected, 1);
}

int qCOS_Task::qCOS_Task_Route(qCOS_Task** table, int index, std::uint32_t code, TaskWParam wParam,
                               TaskLParam lParam) {
  try {
    if (table == nullptr || index < 0 || table[index] == nullptr) return 0;
    return table[index]->qCOS_Task_PutMsg(code, wParam, lParam);
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return 0;
  }
}

int qCOS_Task::qCOS_Task_IsStopped() { return handle_.load() == nullptr ? 1 : 0; }
char* qCOS_Task::qCOS_Task_GetName() { return name_; }

void qCOS_Task::qCOS_Task_CleanUp() {
  if (thread_ == nullptr || thread_->isCurrent()) return;
  handle_.store(nullptr);
  threadId_.store(0);
  thread_.reset();
}

void qCOS_Task::qCOS_Task_TrackError(const char* text1, const char* text2, std::uint32_t code) {
  if (text1 == nullptr) text1 = "";
  if (text2 == nullptr) text2 = "";
  try {
    if (qCOS_Task* parent = qCOS_Task_GetParent()) {
      if (qCDATA_Comm* report = qCDATA_Comm_New(nullptr, 0)) {
        char stamp[qCOS_BLog::kStampSize] = "";
        qCOS_BLog::makeStamp(stamp, sizeof stamp);
        // Cut to the payload: long texts must not run past it.
        std::snprintf(reinterpret_cast<char*>(report->qCDATA_Comm_GetBuffer()),
                      qCDATA_Comm::kPayloadSize, "%s %s %s\n", stamp, text1, text2);
        try {
          if (parent->qCOS_Task_PutMsg(qCOS_MSG_ERROR, code,
                                       reinterpret_cast<TaskLParam>(report)) == 1)
            return;
        } catch (...) {
          qCDATA_Comm_Delete(report);
          throw;
        }
        qCDATA_Comm_Delete(report);
      }
    }
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    // The event log takes the report instead.
  }
  try {
    qCOS_SLog().qCOS_SLog_PutText(text1, text2);
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
  }
}

int qCOS_Task::qCOS_Task_OnBreakEvent() { return 1; }

std::uint32_t TaskThread(qCOS_Task* task) {
  try {
    std::uint32_t code = 0;
    TaskWParam wParam = 0;
    TaskLParam lParam = 0;
    do {
      if (task->qCOS_Task_OnStart() != 0) {
        while (task->qCOS_Task_OnStep(code, wParam, lParam) != 0) {
          task->qCOS_Task_Call(code, wParam, lParam);
          if (task->qCOS_Task_NeedBreak() != 0) break;
        }
      }
    } while (task->qCOS_Task_OnContinue() != 0);
  } catch (const ThreadExit&) {
    // The stop message ends the thread without the clean-up.
    throw;
  } catch (...) {
    // A failing handler ends the loop; the clean-up still runs.
  }
  TaskCleanUp(task);
  return 0;
}

void TaskCleanUp(qCOS_Task* task) {
  try {
    if (task->qCOS_Task_OnBreakEvent() == 0) return;
    task->qCOS_Task_OnStop();
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    // The release and the end of the thread follow all the same.
  }
  TaskRelease(task);
  platform::threads::exitThread(0);
}

void TaskRelease(qCOS_Task* task) {
  try {
    if (task == nullptr) return;
    qCOS_Task* parent = nullptr;
    {
      std::scoped_lock lock(taskTreeMutex());
      parent = task->qCOS_Task_GetParent();
    }
    if (parent != nullptr)
      parent->qCOS_Task_PutMsg(qCOS_MSG_RELEASED, static_cast<TaskWParam>(task->serial()),
                               reinterpret_cast<TaskLParam>(task));
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
  }
}
