#pragma once
// The client library's lock interface (SyncObject), its critical section
// (CriticalSection: recursive for its owning thread, as a Win32 critical
// section is) and a scoped holder of either. Owned by whoever guards data
// with them; not copyable. Thread: any.

#include <mutex>

namespace kavrelmisc {

class SyncObject {
 public:
  SyncObject() = default;
  SyncObject(const SyncObject&) = delete;
  SyncObject& operator=(const SyncObject&) = delete;
  virtual ~SyncObject() = default;
  virtual void Lock() {}
  virtual void Unlock() {}
};

class CriticalSection : public SyncObject {
 public:
  ~CriticalSection() override = default;
  void Lock() override { section_.lock(); }
  void Unlock() override { section_.unlock(); }
  // The same enter and leave, under the names the section's users know.
  virtual void Enter() { section_.lock(); }
  virtual void Leave() { section_.unlock(); }

 private:
  std::recursive_mutex section_;
};

// Holds a lock from its construction to the end of its scope.
class LockHolder {
 public:
  explicit LockHolder(SyncObject& lock) : lock_(&lock) {
    lock_->Lock();
    held_ = true;
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  ~LockHolder() {
    if (held_) {
      lock_->Unlock();
      held_ = false;
    }
  }

 private:
  SyncObject* lock_;
  bool held_ = false;
};

}  // namespace kavrelmisc
