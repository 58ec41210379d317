#include "namedlocks/NamedMutex.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "namedlocks/LockFile.h"
#include "namedlocks/ObjectFile.h"

namespace platform::locks {

namespace {
constexpr const char* kKind = "mutex";
// Set while some thread owns the mutex, cleared by its release: an owner
// that finds it set took over from a holder that died holding it.
constexpr off_t kOwnedMarker = 64;
constexpr char kOwned = '1';
constexpr char kFree = '0';
}  // namespace

struct NamedMutex::State {
  detail::LockFile file;
  detail::SlotSet slot{file, 1};
  mutable std::mutex mutex;
  std::thread::id owner;  // guarded by mutex
  unsigned depth = 0;     // guarded by mutex

  // Closing an owned mutex gives it up as a release would; only a holder
  // that dies leaves it marked.
  ~State() {
    int err = 0;
    if (depth > 0) file.writeByte(kOwnedMarker, kFree, err);
  }
};

NamedMutex::NamedMutex() = default;
NamedMutex::~NamedMutex() = default;
NamedMutex::NamedMutex(NamedMutex&&) noexcept = default;
NamedMutex& NamedMutex::operator=(NamedMutex&&) noexcept = default;

NamedMutex NamedMutex::create(const std::string& name, bool initialOwner) {
  NamedMutex m;
  m.name_ = name;
  auto state = std::make_unique<State>();
  State& s = *state;
  const detail::OpenOutcome o = detail::openObject(kKind, name, true, s.file, [&](int& err) {
    // A new object: what a holder of an earlier one left behind is gone with it.
    if (!s.file.writeByte(kOwnedMarker, initialOwner ? kOwned : kFree, err)) return false;
    if (!initialOwner) return true;
    std::uint32_t slot = 0;
    if (s.slot.take(0, slot, err) != WaitResult::acquired) {
      if (err == 0) err = EAGAIN;
      return false;
    }
    s.owner = std::this_thread::get_id();
    s.depth = 1;
    return true;
  });
  m.lastError_ = o.lastError;
  m.error_ = o.error;
  if (o.ok) m.state_ = std::move(state);
  return m;
}

NamedMutex NamedMutex::open(const std::string& name) {
  NamedMutex m;
  m.name_ = name;
  auto state = std::make_unique<State>();
  const detail::OpenOutcome o =
      detail::openObject(kKind, name, false, state->file, [](int&) { return true; });
  m.lastError_ = o.ok ? ERROR_SUCCESS : o.lastError;
  m.error_ = o.error;
  if (o.ok) m.state_ = std::move(state);
  return m;
}

bool NamedMutex::valid() const { return state_ != nullptr; }

WaitResult NamedMutex::acquire(std::uint32_t timeoutMs, std::string* error) {
  if (!state_) {
    if (error) *error = "not a valid mutex";
    return WaitResult::failed;
  }
  State& s = *state_;
  const auto me = std::this_thread::get_id();
  {
    std::scoped_lock lock(s.mutex);
    if (s.depth > 0 && s.owner == me) {
      ++s.depth;
      return WaitResult::acquired;
    }
  }
  std::uint32_t slot = 0;
  int err = 0;
  WaitResult r = s.slot.take(timeoutMs, slot, err);
  if (r == WaitResult::acquired) {
    // The kernel freed the lock of a holder that died; the marker it set stays.
    if (s.file.readByte(kOwnedMarker) == kOwned) r = WaitResult::abandoned;
    if (!s.file.writeByte(kOwnedMarker, kOwned, err)) {
      s.slot.give(slot);
      if (error) *error = "cannot mark mutex \"" + name_ + "\" owned: " + std::strerror(err);
      return WaitResult::failed;
    }
    std::scoped_lock lock(s.mutex);
    s.owner = me;
    s.depth = 1;
  } else if (r == WaitResult::failed && error) {
    *error = "cannot wait for mutex \"" + name_ + "\": " + std::strerror(err);
  }
  return r;
}

bool NamedMutex::release(std::string* error) {
  if (!state_) {
    if (error) *error = "not a valid mutex";
    return false;
  }
  State& s = *state_;
  std::scoped_lock lock(s.mutex);
  if (s.depth == 0 || s.owner != std::this_thread::get_id()) {
    if (error) *error = "mutex \"" + name_ + "\" is not owned by this thread";
    return false;
  }
  if (--s.depth == 0) {
    s.owner = std::thread::id();
    int err = 0;
    s.file.writeByte(kOwnedMarker, kFree, err);  // a failure only reads as abandoned later
    s.slot.give(0);
  }
  return true;
}

bool NamedMutex::ownedByThisThread() const {
  if (!state_) return false;
  std::scoped_lock lock(state_->mutex);
  return state_->depth > 0 && state_->owner == std::this_thread::get_id();
}

}  // namespace platform::locks
