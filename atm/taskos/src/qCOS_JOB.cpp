/*
 * Carries a data value, the routine that frees it and a reply address, and links jobs as parent
 * and child through PUSH and POP. RETURN stores a result and posts the job itself to its owner
 * task, while release frees the data at most once. RETURN, release and Clear let ThreadExit pass,
 * and turn other exceptions into a failure or an early end.
 */
#include "quelmar_os/qCOS_JOB.h"

#include <memory>
#include <new>

#include "quelmar_os/qCOS_Task.h"
#include "threads/Threads.h"

qCOS_JOB::qCOS_JOB(long data, std::uint32_t replyCode, std::uintptr_t replyWParam,
                   qCOS_JobFree freeRoutine, qCOS_Task* owner)
    : replyCode_(replyCode), replyWParam_(replyWParam), free_(freeRoutine), owner_(owner) {
  qCDATA_List_SetAppl(data);
}

qCOS_JOB::~qCOS_JOB() = default;

void qCOS_JOB::qCOS_JOB_PUSH(qCOS_JOB* job) {
  qCDATA_Tree_SetChild(job);
  if (job != nullptr) job->qCDATA_Tree_SetParent(this);
}

qCOS_JOB* qCOS_JOB::qCOS_JOB_POP() {
  auto* next = static_cast<qCOS_JOB*>(qCDATA_Tree_GetChild());
  if (next != nullptr) next->qCDATA_Tree_SetParent(nullptr);
  qCDATA_Tree_SetChild(nullptr);
  return next;
}

int qCOS_JOB::qCOS_JOB_RETURN(long result) {
  if (owner_ == nullptr) return 0;
  try {
    // Stored before the post, because the owner may handle the message on its thread at once.
    result_ = static_cast<std::int32_t>(result);
    // The message carries the job's own address, so the job must live until the owner has handled
    // it.
    return owner_->qCOS_Task_PutMsg(replyCode_, replyWParam_, reinterpret_cast<TaskLParam>(this));
  } catch (const platform::threads::ThreadExit&) {
    throw;
  } catch (...) {
    return 0;
  }
}

bool qCOS_JOB::release() {
  const long data = qCOS_JOB_GetData();
  // True means nothing is left to free. released_ is set only after the routine returns, so one
  // that throws can be tried again.
  if (free_ == nullptr || data == 0 || released_) return true;
  try {
    free_(data);
    released_ = true;
    return true;
  } catch (const platform::threads::ThreadExit&) {
    throw;
  } catch (...) {
    return false;
  }
}

void qCOS_JOB::qCOS_JOB_FREE() { release(); }

void qCOS_JOB::qCOS_JOB_DATA(long data, qCOS_JobFree freeRoutine) {
  // If the old data cannot be freed, the job keeps it and does not take the new data.
  if (!release()) return;
  free_ = freeRoutine;
  qCDATA_List_SetAppl(data);
  released_ = false;
}

void qCOS_JOB::qCOS_JOB_MSG(std::uint32_t replyCode, std::uintptr_t replyWParam) {
  replyCode_ = replyCode;
  replyWParam_ = replyWParam;
}

qCOS_JOB* qCOS_JOB_New(long data, std::uint32_t replyCode, std::uintptr_t replyWParam,
                       qCOS_JobFree freeRoutine, qCOS_Task* owner) {
  return new (std::nothrow) qCOS_JOB(data, replyCode, replyWParam, freeRoutine, owner);
}

void qCOS_JOB_Delete(qCOS_JOB* job) {
  try {
    // The job's destructor does not call release(), so data that must be freed needs qCOS_JOB_FREE
    // first.
    std::unique_ptr<qCOS_JOB> owner(job);
  } catch (...) {
  }
}

void qCOS_JOB_Clear(qCOS_JOB* job) {
  try {
    while (job != nullptr) {
      // The child is read before POP cuts the link and the job is deleted.
      qCOS_JOB* next = static_cast<qCOS_JOB*>(job->qCDATA_Tree_GetChild());
      job->qCOS_JOB_POP();
      if (!job->release()) return;
      job->qCDATA_List_Remove();
      qCOS_JOB_Delete(job);
      job = next;
    }
  } catch (const platform::threads::ThreadExit&) {
    throw;
  } catch (...) {
    // The walk stops at the job that raised.
  }
}
