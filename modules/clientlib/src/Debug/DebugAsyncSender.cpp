/*
 * Sends reference-counted objects over a connection from a background thread, one at a time.
 * Enqueue takes a reference and starts the thread when it is not running; a Run call waits for one
 * object, sends it and drops that reference. The queue and closing_ are shared under queueMutex_,
 * and once closing_ is set nothing more is queued or sent.
 */
#include "clientlib/DebugAsyncSender.h"

#include "clientlib/NetObject.h"

namespace KavrelLog {

DebugAsyncSender::DebugAsyncSender(SlaveConnection* connection) : connection_(connection) {}

DebugAsyncSender::~DebugAsyncSender() {
  Clear();
  // The constructor adds no reference, so this gives up the one that came in with the pointer.
  if (connection_ != nullptr) connection_->Release();
}

void DebugAsyncSender::Enqueue(CNetObject* object, bool atFront) {
  if (object == nullptr) return;
  {
    std::scoped_lock lock(queueMutex_);
    if (closing_) return;
    object->AddRef();
    if (atFront) {
      queue_.push_front(object);
    } else {
      queue_.push_back(object);
    }
    queued_.notify_all();
  }
  if (!IsRunning() && Start(kavrelmisc::kCreateSuspended) == 1) Resume();
}

void DebugAsyncSender::Clear() {
  std::deque<CNetObject*> dropped;
  {
    std::scoped_lock lock(queueMutex_);
    // Swapped out under the lock so that the Release calls below run without it.
    dropped.swap(queue_);
  }
  for (CNetObject* object : dropped) object->Release();
}

void DebugAsyncSender::Release() {
  {
    std::scoped_lock lock(queueMutex_);
    closing_ = true;
    queued_.notify_all();
  }
  kavrelmisc::Thread::Release();
}

int DebugAsyncSender::Run() {
  CNetObject* next = nullptr;
  {
    // Waits for work instead of polling; closing wakes it.
    std::unique_lock lock(queueMutex_);
    queued_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (closing_) return 0;
    next = queue_.front();
    queue_.pop_front();
  }
  if (connection_ != nullptr) connection_->Send(next);
  next->Release();
  return 1;
}

}  // namespace KavrelLog
