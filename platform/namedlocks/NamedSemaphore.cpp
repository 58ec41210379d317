/*
 * Limits how many holders across processes may be inside at once, by giving each holder a byte
 * lock in a shared file. create() checks the counts, lets detail::openObject decide between
 * creating and joining, and hands the resulting State to the object; acquire() and release() then
 * work through the SlotSet in it. An object without a State is the invalid one, which the members
 * test for before they touch the slots.
 */
#include "namedlocks/NamedSemaphore.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "namedlocks/LockFile.h"
#include "namedlocks/ObjectFile.h"

namespace platform::locks {

namespace {

constexpr const char* kKind = "semaphore";
// A sane bound: each slot is one byte lock, and waiters try them in turn.
constexpr std::uint32_t kMaxSlots = 1024;

// The creator writes its maxCount so that later openers agree on it.
std::uint32_t storedCount(const detail::LockFile& file, std::uint32_t fallback) {
  // from_chars stops at the newline, so "2\n" gives 2; an empty text, 0 or 5000 gives the
  // fallback.
  const std::string text = file.readText();
  std::uint32_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || n == 0 || n > kMaxSlots) return fallback;
  return n;
}

}  // namespace

// The SlotSet refers to the file beside it, so a State stays put on the heap and moving a
// NamedSemaphore moves only the pointer.
struct NamedSemaphore::State {
  explicit State(std::uint32_t count) : slots(file, count) {}
  detail::LockFile file;
  detail::SlotSet slots;
};

NamedSemaphore::NamedSemaphore() = default;
NamedSemaphore::~NamedSemaphore() = default;
NamedSemaphore::NamedSemaphore(NamedSemaphore&&) noexcept = default;
NamedSemaphore& NamedSemaphore::operator=(NamedSemaphore&&) noexcept = default;

NamedSemaphore NamedSemaphore::create(const std::string& name, std::uint32_t initialCount,
                                      std::uint32_t maxCount) {
  NamedSemaphore sem;
  sem.name_ = name;
  if (maxCount == 0 || maxCount > kMaxSlots || initialCount > maxCount) {
    sem.lastError_ = ERROR_INVALID_PARAMETER;
    sem.error_ = "semaphore \"" + name + "\": counts " + std::to_string(initialCount) + " of " +
                 std::to_string(maxCount) + " are not valid";
    return sem;
  }
  auto state = std::make_unique<State>(maxCount);
  State& st = *state;
  // The creator takes its slots while nobody can join yet.
  const detail::OpenOutcome o = detail::openObject(kKind, name, true, st.file, [&](int& err) {
    if (!st.file.writeText(std::to_string(maxCount) + "\n", err)) return false;
    // i only counts the rounds, since take() picks the lowest free slot itself. With initialCount
    // 1 and maxCount 3 it runs for 1 and 2, takes slots 0 and 1, and leaves slot 2 free.
    for (std::uint32_t i = initialCount; i < maxCount; ++i) {
      std::uint32_t slot = 0;
      if (st.slots.take(0, slot, err) != WaitResult::acquired) {
        // A try that times out leaves err at 0, which openObject would report as ERROR_SUCCESS for
        // a failed open.
        if (err == 0) err = EAGAIN;
        return false;
      }
    }
    return true;
  });
  sem.lastError_ = o.lastError;
  sem.error_ = o.error;
  if (!o.ok) return sem;
  if (o.existed) {
    // A joiner holds no slot yet, so it can take the creator's count over.
    const std::uint32_t count = storedCount(st.file, maxCount);
    if (count != maxCount) {
      // The number of slots is fixed when a State is built, so another count needs a new State,
      // which takes over the open file.
      auto joined = std::make_unique<State>(count);
      joined->file = std::move(st.file);
      state = std::move(joined);
    }
  }
  sem.state_ = std::move(state);
  return sem;
}

bool NamedSemaphore::valid() const { return state_ != nullptr; }

std::uint32_t NamedSemaphore::maxCount() const { return state_ ? state_->slots.count() : 0; }

WaitResult NamedSemaphore::acquire(std::uint32_t timeoutMs, std::string* error) {
  if (!state_) {
    if (error) *error = "not a valid semaphore";
    return WaitResult::failed;
  }
  std::uint32_t slot = 0;
  int err = 0;
  const WaitResult r = state_->slots.take(timeoutMs, slot, err);
  if (r == WaitResult::failed && error)
    *error = "cannot wait for semaphore \"" + name_ + "\": " + std::strerror(err);
  return r;
}

bool NamedSemaphore::release(std::string* error) {
  if (!state_) {
    if (error) *error = "not a valid semaphore";
    return false;
  }
  if (state_->slots.giveAny()) return true;
  if (error) *error = "semaphore \"" + name_ + "\": this object holds no slot";
  return false;
}

std::uint32_t NamedSemaphore::held() const { return state_ ? state_->slots.heldCount() : 0; }

}  // namespace platform::locks
