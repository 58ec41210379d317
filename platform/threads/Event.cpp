#include "threads/Event.h"

#include <chrono>

#include "threads/Threads.h"

namespace platform::threads {

bool Event::set() {
  std::scoped_lock lock(mutex_);
  set_ = true;
  changed_.notify_all();
  return true;
}

bool Event::reset() {
  std::scoped_lock lock(mutex_);
  set_ = false;
  return true;
}

bool Event::wait(std::uint32_t ms) {
  std::unique_lock lock(mutex_);
  const auto isSetNow = [this] { return set_; };
  bool got = true;
  if (ms == kInfinite)
    changed_.wait(lock, isSetNow);
  else
    got = changed_.wait_for(lock, std::chrono::milliseconds(ms), isSetNow);
  if (got && !manual_) set_ = false;
  return got;
}

bool Event::isSet() const {
  std::scoped_lock lock(mutex_);
  return set_;
}

}  // namespace platform::threads
