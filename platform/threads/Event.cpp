/*
 * Keeps an event's flag and its optional eventfd in step, so that some threads can sleep on the
 * condition variable while others poll the descriptor. Both change together under mutex_, and the
 * counter is written only when the flag changes. Until descriptor() is first called fd_ is -1, and
 * raise() and lower() do nothing.
 */
#include "threads/Event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "threads/Threads.h"

namespace platform::threads {

namespace {

// The descriptor's counter is 1 while the event is set and 0 otherwise.
void raise(int fd) {
  if (fd < 0) return;
  const std::uint64_t one = 1;
  while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void lower(int fd) {
  if (fd < 0) return;
  std::uint64_t count = 0;
  // Non-blocking: EAGAIN means it was already 0.
  while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

}  // namespace

Event::~Event() {
  if (fd_ >= 0) ::close(fd_);
}

bool Event::set() {
  std::scoped_lock lock(mutex_);
  if (!set_) raise(fd_);
  set_ = true;
  changed_.notify_all();
  return true;
}

bool Event::reset() {
  std::scoped_lock lock(mutex_);
  if (set_) lower(fd_);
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
  // set() wakes all waiters, but the first to get the lock clears the flag before letting go of
  // it, so the others find it unset and wait on.
  if (got && !manual_) {
    set_ = false;
    lower(fd_);
  }
  return got;
}

bool Event::isSet() const {
  std::scoped_lock lock(mutex_);
  return set_;
}

int Event::descriptor() {
  std::scoped_lock lock(mutex_);
  // Starts the counter from the present flag, so an event set earlier polls readable at once.
  // After a failure fd_ stays negative and the next call tries again.
  if (fd_ < 0) fd_ = ::eventfd(set_ ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd_;
}

}  // namespace platform::threads
