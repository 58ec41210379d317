/*
 * Spreads the messages of one task over a set of child workers. Starting the list starts its own
 * thread first, then builds and starts count_ workers with the saved parameters. That thread takes
 * messages off the list's queue: one sent by a worker is handled by the list itself, any other is
 * posted to the next worker in rotation. The task tree lock guards the child chain and routing_,
 * the number of posts in progress, which the destructor waits on before it deletes a worker.
 */
#include "quelmar_os/qCOS_TaskList.h"

#include <cstdio>
#include <memory>
#include <new>

#include "TaskTree.h"
#include "threads/Threads.h"

using platform::threads::ThreadExit;

qCOS_TaskList::qCOS_TaskList(qCOS_Task* parent, const char* name) : qCOS_Task(parent, name) {}

qCOS_TaskList::~qCOS_TaskList() {
  try {
    // The list's thread routes to the workers: it ends before they go.
    qCOS_Task::qCOS_Task_Stop();
    waitForThread();
    for (;;) {
      qCOS_Task* child = nullptr;
      {
        std::unique_lock lock(taskTreeMutex());
        child = static_cast<qCOS_Task*>(qCDATA_Tree_GetChild());
        if (child == nullptr) break;
        child->qCDATA_List_Remove();
        // If the tree still points at the removed worker, clear it, or the next pass would find
        // and delete it again.
        if (qCDATA_Tree_GetChild() == child) qCDATA_Tree_SetChild(nullptr);
        // A route that picked this worker posts to it before it goes.
        routed_.wait(lock, [this] { return routing_ == 0; });
      }
      // Outside the lock: a worker that routes through the list while it is
      // being stopped must not wait for the one destroying it.
      qCOS_TaskList::qCOS_TaskList_OnRemove(child);
    }
  } catch (...) {
    // Destructors never throw.
  }
}

int qCOS_TaskList::qCOS_Task_Load(std::uint32_t stackSize) {
  try {
    return loadThread(&TaskListThread, stackSize);
  } catch (...) {
    return 0;
  }
}

int qCOS_TaskList::qCOS_Task_Start(std::intptr_t appl, std::uint32_t stackSize, int resume) {
  try {
    savedAppl_ = appl;
    savedStack_ = stackSize;
    savedResume_ = resume;
    // The list's own thread starts with fixed arguments; the caller's are kept for the workers,
    // which are started only if this succeeds.
    const int result = qCOS_Task::qCOS_Task_Start(0, 0, 1);
    if (result != 0) qCOS_TaskList_StartChilds();
    return result;
  } catch (const ThreadExit&) {
    // ThreadExit has to reach the caller; the catch-all below would turn it into a plain 0.
    throw;
  } catch (...) {
    return 0;
  }
}

qCOS_Task* qCOS_TaskList::qCOS_TaskList_Child(qCOS_Task* parent, const char* name) {
  return new (std::nothrow) qCOS_Task(parent, name);
}

void qCOS_TaskList::qCOS_TaskList_OnRemove(qCOS_Task* task) {
  try {
    std::unique_ptr<qCOS_Task> owner(task);
  } catch (...) {
  }
}

// A count of zero or less becomes 2.
void qCOS_TaskList::qCOS_TaskList_SetCount(int count) { count_ = count > 0 ? count : 2; }

void qCOS_TaskList::qCOS_TaskList_StartChilds() {
  try {
    for (int i = 1; i <= count_; ++i) {
      char name[kNameSize];
      std::snprintf(name, sizeof name, "%s[%d]", qCOS_Task_GetName(), i);
      // The worker links itself in under the tree lock.
      qCOS_Task* worker = qCOS_TaskList_Child(this, name);
      if (worker != nullptr) worker->qCOS_Task_Start(savedAppl_, savedStack_, savedResume_);
    }
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    // No further workers.
  }
}

int qCOS_TaskList::qCOS_TaskList_Route(std::uint32_t code, TaskWParam wParam, TaskLParam lParam) {
  try {
    qCOS_Task* target = nullptr;
    {
      std::scoped_lock lock(taskTreeMutex());
      auto* first = static_cast<qCOS_Task*>(qCDATA_Tree_GetChild());
      if (first == nullptr || count_ <= 0) return 0;
      // With count_ 3 and rotation_ at 4, the index is (4 + 1) % 3 = 2, the third worker. If only
      // two exist, the walk below wraps and picks the first.
      const std::uint32_t index =
          count_ == 1 ? 0 : (rotation_.fetch_add(1) + 1u) % static_cast<std::uint32_t>(count_);
      qCDATA_List* node = first;
      for (std::uint32_t i = 0; i < index; ++i) {
        node = node->qCDATA_List_GetNext();
        if (node == nullptr) node = first;
      }
      target = static_cast<qCOS_Task*>(node);
      // Counted while still locked: the post happens after the lock is released, and this count
      // keeps the destructor from deleting the target meanwhile.
      ++routing_;
    }
    // Takes the count back on return and on exception alike; a count left above zero would block
    // the destructor forever.
    struct Done {
      qCOS_TaskList& list;
      ~Done() {
        {
          std::scoped_lock lock(taskTreeMutex());
          --list.routing_;
        }
        list.routed_.notify_all();
      }
    } done{*this};
    return target->qCOS_Task_PutMsg(code, wParam, lParam);
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    return 0;
  }
}

bool qCOS_TaskList::fromWorker(std::uint32_t sender) {
  if (sender == 0) return false;
  std::scoped_lock lock(taskTreeMutex());
  for (qCDATA_List* n = qCDATA_Tree_GetChild(); n != nullptr; n = n->qCDATA_List_GetNext())
    if (static_cast<qCOS_Task*>(n)->qCOS_Task_ThreadId() == sender) return true;
  return false;
}

std::uint32_t TaskListThread(qCOS_Task* task) {
  auto* list = static_cast<qCOS_TaskList*>(task);
  try {
    for (;;) {
      std::uint32_t code = 0;
      TaskWParam wParam = 0;
      TaskLParam lParam = 0;
      if (list->qCOS_Task_GetMsg(code, wParam, lParam) != 1) break;
      if (!list->fromWorker(list->lastSender())) {
        list->qCOS_TaskList_Route(code, wParam, lParam);
      } else {
        // The base handler is named outright, so a worker's message is dealt with here and does
        // not go round to a worker again.
        list->qCOS_Task::qCOS_Task_Call(code, wParam, lParam);
      }
    }
  } catch (const ThreadExit&) {
    throw;
  } catch (...) {
    // The thread ends at once, without the clean-up.
  }
  platform::threads::exitThread(0);
}
