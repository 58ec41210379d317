/*
 * Turns byte locks on one file into named objects with slots. openObject uses byte 0 to tell a
 * creator from a joiner and leaves both holding it shared; after that a SlotSet hands out the
 * bytes behind it. The kernel's locks settle who wins between open objects, while held_ records
 * what this object has, because its threads share one descriptor. mutex_ guards that record and is
 * let go only while a thread sleeps.
 */
#include "namedlocks/ObjectFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "namedlocks/LockName.h"

namespace platform::locks::detail {

namespace {

constexpr off_t kPresenceByte = 0;
constexpr auto kFirstPause = std::chrono::milliseconds(1);
// A release by another object does not signal released_, so a polling waiter notices it only at
// its next try; this bounds that delay.
constexpr auto kLongestPause = std::chrono::milliseconds(20);

OpenOutcome failure(std::uint32_t code, std::string text) {
  OpenOutcome o;
  o.lastError = code;
  o.error = std::move(text);
  return o;
}

OpenOutcome systemFailure(const std::string& what, int err) {
  return failure(windowsError(err), what + ": " + std::strerror(err));
}

}  // namespace

std::uint32_t windowsError(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG:
      return ERROR_INVALID_NAME;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

OpenOutcome openObject(const std::string& kind, const std::string& name, bool mayCreate,
                       LockFile& file, const std::function<bool(int& err)>& setUp) {
  if (name.empty()) return failure(ERROR_INVALID_NAME, "a " + kind + " needs a name");
  const auto path = lockFilePath(kind, name);
  int err = 0;
  if (!file.open(path, err)) return systemFailure("cannot open " + path.string(), err);
  OpenOutcome o;
  // A refused try with err 0 means that someone holds byte 0, so the name exists; any other err is
  // a real failure.
  if (file.tryLock(kPresenceByte, true, err)) {
    // Nobody else has it open: we create it, and nobody joins before setUp ends.
    if (!mayCreate) {
      file.unlock(kPresenceByte);
      return failure(ERROR_FILE_NOT_FOUND, "no " + kind + " named \"" + name + "\"");
    }
    if (!setUp(err)) return systemFailure("cannot set up " + path.string(), err);
  } else if (err != 0) {
    return systemFailure("cannot lock " + path.string(), err);
  } else {
    o.existed = true;
  }
  // From exclusive to shared is one atomic change for the creator; a joiner
  // waits here only while a creator is still setting up.
  if (!file.lockWait(kPresenceByte, false, err))
    return systemFailure("cannot lock " + path.string(), err);
  o.ok = true;
  o.lastError = o.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
  return o;
}

bool SlotSet::tryFree(std::uint32_t& slot, int& err) {
  for (std::uint32_t i = 0; i < held_.size(); ++i) {
    // Our own descriptor already holds a slot we took, and the one a blocked
    // thread waits for would be granted to us twice: skip both.
    if (held_[i] || (i == 0 && blockingWaiter_)) continue;
    if (file_.tryLock(static_cast<off_t>(i) + 1, true, err)) {
      held_[i] = true;
      slot = i;
      return true;
    }
    // With err 0 the slot is merely taken elsewhere, and the next one gets its turn.
    if (err != 0) return false;
  }
  return false;
}

WaitResult SlotSet::take(std::uint32_t timeoutMs, std::uint32_t& slot, int& err) {
  using Clock = std::chrono::steady_clock;
  // INFINITE also yields a deadline here, but every use of it is behind a test for INFINITE.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto pause = std::chrono::duration_cast<Clock::duration>(kFirstPause);
  std::unique_lock lock(mutex_);
  for (;;) {
    err = 0;
    if (tryFree(slot, err)) return WaitResult::acquired;
    if (err != 0) return WaitResult::failed;
    if (timeoutMs == 0) return WaitResult::timedOut;
    // Only a single slot allows this, as a kernel wait is for one given byte and would miss
    // another slot coming free.
    if (timeoutMs == INFINITE && held_.size() == 1 && !held_[0] && !blockingWaiter_) {
      // One slot and no limit: sleep in the kernel until the holder lets go.
      blockingWaiter_ = true;
      // Sleeping with mutex_ held would block heldCount() and every other call on this object;
      // blockingWaiter_ keeps the other threads off slot 0 meanwhile.
      lock.unlock();
      const bool got = file_.lockWait(1, true, err);
      lock.lock();
      blockingWaiter_ = false;
      released_.notify_all();
      if (!got) return WaitResult::failed;
      held_[0] = true;
      slot = 0;
      return WaitResult::acquired;
    }
    if (timeoutMs != INFINITE) {
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return WaitResult::timedOut;
      // The last pause ends at the deadline and one more try follows it. For 30 ms the pauses are
      // about 1, 2, 4, 8 and then the remaining 15 instead of 16.
      if (pause > left) pause = left;
    }
    released_.wait_for(lock, pause);
    pause = std::min(pause * 2, std::chrono::duration_cast<Clock::duration>(kLongestPause));
  }
}

bool SlotSet::give(std::uint32_t slot) {
  std::scoped_lock lock(mutex_);
  if (slot >= held_.size() || !held_[slot]) return false;
  file_.unlock(static_cast<off_t>(slot) + 1);
  held_[slot] = false;
  released_.notify_all();
  return true;
}

bool SlotSet::giveAny() {
  std::scoped_lock lock(mutex_);
  // Counts down with the test before the decrement, so the unsigned index ends at 0 without
  // wrapping; the highest held slot goes first.
  for (std::uint32_t i = held_.size(); i-- > 0;) {
    if (!held_[i]) continue;
    file_.unlock(static_cast<off_t>(i) + 1);
    held_[i] = false;
    released_.notify_all();
    return true;
  }
  return false;
}

std::uint32_t SlotSet::heldCount() const {
  std::scoped_lock lock(mutex_);
  std::uint32_t n = 0;
  for (bool h : held_) n += h ? 1 : 0;
  return n;
}

}  // namespace platform::locks::detail
