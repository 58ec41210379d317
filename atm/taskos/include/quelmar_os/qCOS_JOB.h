#pragma once
// qCOS_JOB: a request token that a task hands to another and that comes back
// to its owner with a result, as lParam of the reply message. Jobs chain:
// the tree's parent link is the predecessor, its first-child link the
// successor. The data (the node's application word) is released once by the
// free routine: a second qCOS_JOB_FREE of the same data does nothing. Used by
// one task at a time; it changes hands only by being posted.

#include <cstdint>

#include "quelmar_data/qCDATA_Tree.h"

class qCOS_Task;

using qCOS_JobFree = void (*)(long);

class qCOS_JOB : public qCDATA_Tree {
 public:
  qCOS_JOB(long data, std::uint32_t replyCode, std::uintptr_t replyWParam, qCOS_JobFree freeRoutine,
           qCOS_Task* owner);
  // Unlinks the node; does not release the data.
  ~qCOS_JOB() override;

  void qCOS_JOB_PUSH(qCOS_JOB* job);
  qCOS_JOB* qCOS_JOB_POP();
  // Posts the reply (code, wParam, this job) to the owner: 1 when posted;
  // 0 without an owner (the result stays) or when the post failed.
  int qCOS_JOB_RETURN(long result);
  void qCOS_JOB_FREE();
  void qCOS_JOB_DATA(long data, qCOS_JobFree freeRoutine);
  void qCOS_JOB_MSG(std::uint32_t replyCode, std::uintptr_t replyWParam);
  long qCOS_JOB_GetResult() const { return result_; }
  long qCOS_JOB_GetData() const { return static_cast<long>(qCDATA_List_GetAppl()); }
  qCOS_Task* qCOS_JOB_GetOwner() const { return owner_; }

 private:
  friend void qCOS_JOB_Clear(qCOS_JOB* job);
  // False when the free routine raised.
  bool release();

  std::int32_t result_ = -1;
  std::uint32_t replyCode_;
  std::uintptr_t replyWParam_;
  qCOS_JobFree free_;
  qCOS_Task* owner_;
  bool released_ = false;
};

// A new job on the free store; null when memory runs out.
qCOS_JOB* qCOS_JOB_New(long data, std::uint32_t replyCode, std::uintptr_t replyWParam,
                       qCOS_JobFree freeRoutine, qCOS_Task* owner);
void qCOS_JOB_Delete(qCOS_JOB* job);
// Releases the data of every job of the chain from `job` on and deletes them.
void qCOS_JOB_Clear(qCOS_JOB* job);
