#pragma once
// A named semaphore across processes (CreateSemaphore, WaitForSingleObject,
// ReleaseSemaphore) with at most maxCount holders at a time, over one lock
// file in <run folder>/locks with a lock per slot. The main use is count 1:
// a lock held around writes of shared ini files.
// Unlike Windows, a slot is given back only by the object that took it, and
// the kernel gives back every slot of an object that is destroyed or whose
// process dies. The creator takes maxCount - initialCount slots itself.
// Owned by its creator; movable, not copyable. Thread: any for acquire,
// release and the queries; create, move and destruction by the owner.

#include <cstdint>
#include <memory>
#include <string>

#include "namedlocks/NamedObject.h"

namespace platform::locks {

class NamedSemaphore {
 public:
  // CreateSemaphore. Check valid(); lastError() is ERROR_ALREADY_EXISTS when
  // the name was open elsewhere (then the creator's maxCount holds and
  // initialCount is ignored), ERROR_INVALID_PARAMETER for maxCount 0 or
  // initialCount > maxCount, ERROR_ACCESS_DENIED when the lock file may not
  // be opened.
  static NamedSemaphore create(const std::string& name, std::uint32_t initialCount,
                               std::uint32_t maxCount);

  NamedSemaphore();  // not valid
  ~NamedSemaphore();
  NamedSemaphore(NamedSemaphore&&) noexcept;
  NamedSemaphore& operator=(NamedSemaphore&&) noexcept;

  // How create() went; these do not change afterwards.
  bool valid() const;
  bool alreadyExisted() const { return lastError_ == ERROR_ALREADY_EXISTS; }
  std::uint32_t lastError() const { return lastError_; }
  const std::string& errorText() const { return error_; }
  const std::string& name() const { return name_; }
  std::uint32_t maxCount() const;

  // Takes one slot within timeoutMs (0 tries, INFINITE waits for good).
  WaitResult acquire(std::uint32_t timeoutMs = INFINITE, std::string* error = nullptr);
  // Gives back one slot this object holds; false (Windows:
  // ERROR_TOO_MANY_POSTS) when it holds none.
  bool release(std::string* error = nullptr);
  // The slots this object holds.
  std::uint32_t held() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string name_;
  std::uint32_t lastError_ = ERROR_INVALID_HANDLE;
  std::string error_;
};

}  // namespace platform::locks
