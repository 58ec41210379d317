#pragma once
// A scoped lock for a mutex that is only ever held for a few dozen
// instructions (a queue's push or swap, a heap's free list). A thread that
// finds it taken tries again a few times, each after twice as long a pause
// (a try takes the lock's cache line from its holder), before it sleeps, so
// that threads handing messages to each other at high rates rarely sleep in
// the kernel on the lock itself. Header only. Thread: any.

#include <mutex>

namespace platform::threads {

// One pause of a spinning wait: lets the other hyper-thread run.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

class BriefLock {
 public:
  explicit BriefLock(std::mutex& mutex) : mutex_(mutex) {
    if (mutex_.try_lock()) return;
    for (int pauses = 1; pauses <= kMaxPauses; pauses *= 2) {
      for (int i = 0; i < pauses; ++i) spinPause();
      if (mutex_.try_lock()) return;
    }
    mutex_.lock();
  }
  ~BriefLock() { mutex_.unlock(); }
  BriefLock(const BriefLock&) = delete;
  BriefLock& operator=(const BriefLock&) = delete;

 private:
  static constexpr int kMaxPauses = 64;
  std::mutex& mutex_;
};

}  // namespace platform::threads
