#pragma once
// KavrelLog::DebugAsyncSender: sends the platform's objects to one slave
// connection on a thread of its own, oldest first. SlaveConnection is what a
// slave server's transport gives for one slave. The sender holds a
// reference to each queued object and owns its connection. Owned through a
// ThreadPtr; Thread: any for Enqueue and Clear.

#include <condition_variable>
#include <deque>
#include <mutex>

#include "clientlib/Thread.h"

class CNetObject;

namespace KavrelLog {

class SlaveConnection {
 public:
  virtual ~SlaveConnection() = default;
  // Sends one object; the caller keeps its reference.
  virtual bool Send(CNetObject* object) = 0;
  virtual void Release() = 0;
};

class DebugAsyncSender final : public kavrelmisc::Thread {
 public:
  // Takes over the connection (released with the sender).
  explicit DebugAsyncSender(SlaveConnection* connection);

  // Adds a reference to the object, queues it at the head or the tail and
  // starts the thread when it does not run.
  void Enqueue(CNetObject* object, bool atFront = false);
  // Releases every queued object.
  void Clear();
  // Wakes the loop so that it ends, then stops and frees the sender.
  void Release() override;

 protected:
  ~DebugAsyncSender() override;
  int Run() override;

 private:
  SlaveConnection* connection_;
  std::mutex queueMutex_;
  std::condition_variable queued_;
  std::deque<CNetObject*> queue_;  // guarded by queueMutex_; one reference each
  bool closing_ = false;           // guarded by queueMutex_
};

}  // namespace KavrelLog
