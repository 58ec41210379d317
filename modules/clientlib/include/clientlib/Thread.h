#pragma once
// Thread: the client library's worker-thread base. A subclass supplies one
// step of work (Run); the loop runs steps until Run returns 0 or Stop is
// asked. A thread can be started suspended or waited for until its loop
// runs, and is stopped by asking it to end and waiting for it; slow stops
// and resume failures become warnings in the debug log.
//
// Ownership: a Thread is destroyed only through Release (ThreadPtr does
// that), which stops the thread while the whole object still exists, so a
// running loop never sees a half-destroyed subclass. With auto-delete the
// ending thread releases its object and nobody else may.
// Thread: any, unless noted.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "clientlib/SyncObject.h"
#include "threads/Event.h"

namespace platform::threads {
class Thread;
}

namespace kavrelmisc {

inline constexpr unsigned kCreateSuspended = 0x00000004;  // CREATE_SUSPENDED
inline constexpr int kThreadPriorityLowest = -2;
inline constexpr int kThreadPriorityBelowNormal = -1;
inline constexpr int kThreadPriorityNormal = 0;
inline constexpr int kThreadPriorityAboveNormal = 1;

class Thread {
 public:
  static constexpr unsigned kDefaultStackBytes = 262144;
  // Join warns after every this many 100 ms waits.
  static constexpr int kWaitsPerWarning = 100;

  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Stops the thread (unless called on it) and deletes the object.
  virtual void Release();

  // 1 when the thread was made. A stack size of 0 asks for the default
  // reservation. With waitForStart and without kCreateSuspended, returns
  // once the loop has begun its first step (or the thread has ended).
  int Start(unsigned creationFlags = 0, unsigned stackSize = 0, bool waitForStart = false);
  bool IsRunning() const;
  // 1 when the thread runs and its priority could be set, else 0.
  int SetPriority(int priority);
  // The previous suspend count (0: it was not suspended), -1 when there is
  // no thread (last error ERROR_INVALID_HANDLE).
  int Resume();
  // 0 without a thread; otherwise asks the loop to end, wakes a suspended
  // thread, waits for the end (not on the thread itself) and returns 1.
  int Stop(bool force = false);
  // Waits however long it takes for the thread to end.
  void Join();

  std::uint32_t GetThreadId() const { return threadId_.load(); }
  unsigned GetStackSize() const { return stackSize_.load(); }
  // errno after a start that failed.
  int GetStartError() const { return startError_.load(); }
  void SetAutoDelete(bool on) { autoDelete_.store(on); }

  // The Windows priority of the calling thread when it is a Thread's, else
  // normal (0).
  static int CurrentPriority();

 protected:
  // Stop first, through Release: by the time this runs the thread has ended.
  virtual ~Thread();

  // One step of work on the thread; 0 ends the loop.
  virtual int Run() = 0;
  virtual void OnStep() {}
  virtual void OnThreadStart() {}
  virtual void OnThreadEnd() {}

 private:
  std::uint32_t procedure();
  void finishOnThread();
  std::shared_ptr<platform::threads::Thread> handle() const;

  std::atomic<std::uint32_t> threadId_{0};
  std::atomic<long> stopRequests_{0};
  std::atomic<bool> autoDelete_{false};
  platform::threads::Event started_{true, false};
  mutable CriticalSection handleLock_;
  // The thread last made; it stays here after its procedure ended, so that
  // it is joined by whoever replaces or destroys it, never by itself.
  std::shared_ptr<platform::threads::Thread> handle_;  // guarded by handleLock_
  bool running_ = false;                               // guarded by handleLock_
  pid_t kernelId_ = 0;                                 // guarded by handleLock_
  std::atomic<int> priority_{kThreadPriorityNormal};
  std::atomic<bool> waitForStart_{false};
  std::atomic<int> startError_{0};
  std::atomic<unsigned> stackSize_{0};
};

struct ThreadReleaser {
  void operator()(Thread* thread) const { thread->Release(); }
};
template <class T>
using ThreadPtr = std::unique_ptr<T, ThreadReleaser>;

template <class T, class... Args>
ThreadPtr<T> MakeThread(Args&&... args) {
  // The destructor is not public: only Release may end a Thread's life.
  return ThreadPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace kavrelmisc
