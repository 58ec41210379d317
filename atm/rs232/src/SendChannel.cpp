/*
 * Passes one frame at a time between two threads, with an eventfd to wake the owner's poll and a
 * condition variable to wake the sender. send publishes a request that lives on its own stack, so
 * the owner must not touch it after finish or close has answered.
 */
#include "SendChannel.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "lasterror/LastError.h"

namespace rs232 {

SendChannel::SendChannel() {
  // Non-blocking, so clearWake returns at once when nothing is set.
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) throw -1;
}

SendChannel::~SendChannel() { ::close(wake_); }

void SendChannel::wake() {
  const std::uint64_t one = 1;
  // A counter that is already set wakes the owner all the same.
  while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void SendChannel::clearWake() {
  std::uint64_t count = 0;
  while (::read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

SendOutcome SendChannel::send(const std::uint8_t* data, std::size_t size) {
  std::scoped_lock one(senders_);
  Request request{data, size};
  {
    std::scoped_lock lock(mutex_);
    if (!accepting_) return {SendResult::kCannotStart, platform::lasterror::kErrorInvalidHandle};
    request_ = &request;
    finished_ = false;
  }
  wake();
  std::unique_lock lock(mutex_);
  // The predicate also covers an answer given before this wait begins.
  answered_.wait(lock, [this] { return finished_; });
  request_ = nullptr;
  return outcome_;
}

void SendChannel::open() {
  std::scoped_lock lock(mutex_);
  accepting_ = true;
}

void SendChannel::close() {
  {
    std::scoped_lock lock(mutex_);
    accepting_ = false;
    if (request_ == nullptr || finished_) return;
    outcome_ = {SendResult::kCannotStart, platform::lasterror::kErrorInvalidHandle};
    finished_ = true;
  }
  answered_.notify_all();
}

SendChannel::Request* SendChannel::pending() {
  std::scoped_lock lock(mutex_);
  return finished_ ? nullptr : request_;
}

void SendChannel::finish(SendOutcome outcome) {
  {
    std::scoped_lock lock(mutex_);
    // Only the first answer to a request counts; a later one is ignored.
    if (request_ == nullptr || finished_) return;
    outcome_ = outcome;
    finished_ = true;
  }
  answered_.notify_all();
}

}  // namespace rs232
