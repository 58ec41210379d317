#pragma once
// The machinery under NamedMutex and NamedSemaphore. Internal to
// platform_namedlocks.
//
// Layout of an object's lock file: byte 0 is held shared by every open
// object of that name (so "it exists" means "someone holds byte 0"), and
// held exclusive for a moment by the creator while it sets the object up;
// bytes 1..count are the slots, each held exclusive by whoever took it.

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "namedlocks/LockFile.h"
#include "namedlocks/NamedObject.h"

namespace platform::locks::detail {

std::uint32_t windowsError(int err);

struct OpenOutcome {
  bool ok = false;
  bool existed = false;
  std::uint32_t lastError = ERROR_SUCCESS;
  std::string error;
};

// Opens the object file and joins its holders. `setUp` runs only for the
// creator, while it alone holds the object; it returns false with errno to
// abandon the open. With mayCreate false an object nobody holds is not found.
OpenOutcome openObject(const std::string& kind, const std::string& name, bool mayCreate,
                       LockFile& file, const std::function<bool(int& err)>& setUp);

// The slots of one open object, shared by the threads that use it. Slots
// are taken with non-blocking locks and a short growing pause; a thread of
// this object giving a slot back wakes the others at once. Thread: any.
class SlotSet {
 public:
  SlotSet(LockFile& file, std::uint32_t count) : file_(file), held_(count, false) {}

  // Takes a free slot within timeoutMs (0: try once, INFINITE: no limit).
  WaitResult take(std::uint32_t timeoutMs, std::uint32_t& slot, int& err);
  // Gives back a slot; false when it is not held.
  bool give(std::uint32_t slot);
  // Gives back one held slot; false when none is held.
  bool giveAny();
  std::uint32_t heldCount() const;
  std::uint32_t count() const { return static_cast<std::uint32_t>(held_.size()); }

 private:
  bool tryFree(std::uint32_t& slot, int& err);  // caller holds mutex_

  LockFile& file_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::vector<bool> held_;       // guarded by mutex_
  bool blockingWaiter_ = false;  // guarded by mutex_: a thread sleeps in the kernel on slot 0
};

}  // namespace platform::locks::detail
