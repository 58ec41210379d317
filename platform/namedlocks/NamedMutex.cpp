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
}

struct NamedMutex::State {
  detail::LockFile file;
  detail::SlotSet slot{file, 1};
  mutable std::mutex mutex;
  std::thread::id owner;  // guarded by mutex
  unsigned depth = 0;     // guarded by mutex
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
  const WaitResult r = s.slot.take(timeoutMs, slot, err);
  if (r == WaitResult::acquired) {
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
