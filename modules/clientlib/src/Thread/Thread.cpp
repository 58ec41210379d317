#include "clientlib/Thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "clientlib/Debug.h"
#include "lasterror/LastError.h"
#include "threads/Threads.h"

namespace kavrelmisc {

namespace {

constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr std::uint32_t kJoinStepMs = 100;

thread_local const Thread* tCurrent = nullptr;

// Windows thread priorities as nice values of the thread (lower is sooner).
int niceFor(int priority) {
  if (priority >= 15) return -20;
  if (priority <= -15) return 19;
  return std::clamp(-priority * 5, -20, 19);
}

bool applyPriority(pid_t kernelId, int priority) {
  return ::setpriority(PRIO_PROCESS, static_cast<id_t>(kernelId), niceFor(priority)) == 0;
}

std::uint32_t callerId() {
  const std::uint32_t id = platform::threads::currentThreadId();
  return id != 0 ? id : static_cast<std::uint32_t>(::gettid());
}

}  // namespace

Thread::~Thread() {
  Stop(false);
  std::shared_ptr<platform::threads::Thread> last;
  {
    LockHolder hold(handleLock_);
    last = std::move(handle_);
    running_ = false;
  }
  // Joins what is left of an ended thread, outside the lock.
  last.reset();
}

void Thread::Release() {
  Stop(false);
  delete this;
}

int Thread::CurrentPriority() {
  return tCurrent != nullptr ? tCurrent->priority_.load() : kThreadPriorityNormal;
}

std::shared_ptr<platform::threads::Thread> Thread::handle() const {
  LockHolder hold(handleLock_);
  return running_ ? handle_ : nullptr;
}

int Thread::Start(unsigned creationFlags, unsigned stackSize, bool waitForStart) {
  const bool suspended = (creationFlags & kCreateSuspended) != 0;
  std::shared_ptr<platform::threads::Thread> ended;
  {
    LockHolder hold(handleLock_);
    // One thread per object: a second one would be lost to every stop.
    if (running_) return 0;
    waitForStart_.store(waitForStart);
    stopRequests_.store(0);
    // The stand-in's threads take the system's stack; the size is kept as asked.
    stackSize_.store(stackSize == 0 ? kDefaultStackBytes : stackSize);
    started_.reset();
    std::shared_ptr<platform::threads::Thread> made =
        platform::threads::Thread::create([this] { return procedure(); }, suspended);
    if (made == nullptr) {
      startError_.store(errno != 0 ? errno : EAGAIN);
      return 0;
    }
    threadId_.store(made->id());
    ended = std::exchange(handle_, std::move(made));
    running_ = true;
  }
  ended.reset();  // the previous thread has left its procedure: joined here, outside the lock
  if (!suspended && waitForStart) started_.wait(platform::threads::kInfinite);
  return 1;
}

bool Thread::IsRunning() const { return handle() != nullptr; }

int Thread::SetPriority(int priority) {
  LockHolder hold(handleLock_);
  if (!running_) return 0;
  priority_.store(priority);
  // Before the thread knows its kernel id it applies the priority itself.
  if (kernelId_ == 0) return 1;
  return applyPriority(kernelId_, priority) ? 1 : 0;
}

int Thread::Resume() {
  const std::shared_ptr<platform::threads::Thread> h = handle();
  if (h == nullptr) {
    platform::lasterror::setLastError(kErrorInvalidHandle);
    return -1;
  }
  // The stand-in holds a thread suspended once at most, from its creation.
  const int previous = h->resume() ? 1 : 0;
  if (previous > 1) {
    KavrelLog::GetLogger()->Log(
        "Resume (%04d) by %04d. Thread hasn't been resumed. Just decreased suspend count=%d",
        static_cast<int>(GetThreadId()), static_cast<int>(callerId()), previous - 1);
  }
  if (previous == 1 && waitForStart_.load()) started_.wait(platform::threads::kInfinite);
  return previous;
}

int Thread::Stop(bool) {
  const std::shared_ptr<platform::threads::Thread> h = handle();
  if (h == nullptr) return 0;
  stopRequests_.fetch_add(1);
  int result = Resume();
  if (result == -1) {
    KavrelLog::GetLogger()->Warning("Resume thread error (first attempt) (%04d) GetLastError=%d",
                                    static_cast<int>(GetThreadId()),
                                    static_cast<int>(platform::lasterror::getLastError()));
  } else if (result > 1) {
    KavrelLog::GetLogger()->Warning("Thread (%04d) has being suspended %d times. Forced wake up.",
                                    static_cast<int>(GetThreadId()), result);
    while (result > 1) result = Resume();
    if (result == -1) {
      KavrelLog::GetLogger()->Warning("Resume thread error (next attempts) (%04d) GetLastError=%d",
                                      static_cast<int>(GetThreadId()),
                                      static_cast<int>(platform::lasterror::getLastError()));
    }
  }
  if (!h->isCurrent()) Join();
  return 1;
}

void Thread::Join() {
  const std::shared_ptr<platform::threads::Thread> h = handle();
  if (h == nullptr || h->isCurrent()) return;
  for (int timeouts = 0; !h->wait(kJoinStepMs);) {
    ++timeouts;
    if (timeouts % kWaitsPerWarning == 0) {
      KavrelLog::GetLogger()->Warning(
          "Thread (%04d) is not stopped (possible deadlock), attempt=%d",
          static_cast<int>(GetThreadId()), timeouts);
    }
  }
}

void Thread::finishOnThread() {
  tCurrent = nullptr;
  // Whoever waits for the loop to begin must not wait for a thread that has ended.
  started_.set();
  LockHolder hold(handleLock_);
  kernelId_ = 0;
  running_ = false;
}

std::uint32_t Thread::procedure() {
  tCurrent = this;
  {
    LockHolder hold(handleLock_);
    kernelId_ = ::gettid();
    if (priority_.load() != kThreadPriorityNormal) applyPriority(kernelId_, priority_.load());
  }
  try {
    OnThreadStart();
    while (stopRequests_.load() == 0) {
      started_.set();
      if (Run() == 0) break;
      OnStep();
    }
    OnThreadEnd();
  } catch (const platform::threads::ThreadExit&) {
    // Ended at once from a step: the object no longer has a thread.
    finishOnThread();
    throw;
  } catch (...) {
    // The thread's top: a step's exception ends the loop, not the process.
    finishOnThread();
    return 0;
  }
  if (autoDelete_.load()) {
    tCurrent = nullptr;
    Release();
    return 0;
  }
  finishOnThread();
  return 0;
}

}  // namespace kavrelmisc
