#pragma once
// SendChannel: hands frames from the sending thread to the one thread that
// owns the port, so that the port's descriptor is used and closed by that
// thread alone. A sender waits until the owner has written its frame, given
// up on it or refused it; the owner answers every frame within its write
// time-out, and at once while the port is closed or the owner has stopped.
// Made and destroyed by the receiving task; not copyable.
// Thread: send and wake: any; the rest: the owner's.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace rs232 {

enum class SendResult {
  kAtOnce,       // written without waiting
  kDone,         // written after waiting
  kFailed,       // the line failed while writing
  kCannotStart,  // not written at all (error says why)
  kTimeout,      // the write time-out ran out; the rest was not written
};

struct SendOutcome {
  SendResult result = SendResult::kCannotStart;
  std::uint32_t error = 0;  // Windows error code for kCannotStart and kFailed
};

class SendChannel {
 public:
  // One frame being written; the bytes belong to the waiting sender.
  struct Request {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t written = 0;  // owner only
    bool started = false;     // owner only
  };

  // Throws the integer -1 when the wake-up descriptor cannot be made.
  SendChannel();
  ~SendChannel();
  SendChannel(const SendChannel&) = delete;
  SendChannel& operator=(const SendChannel&) = delete;

  // Waits for the owner's answer; kCannotStart with ERROR_INVALID_HANDLE at
  // once while no owner takes frames.
  SendOutcome send(const std::uint8_t* data, std::size_t size);
  // Wakes the owner's wait (a frame, a stop).
  void wake();

  // Owner: frames are taken from now on, until close() (which refuses the
  // frame being written and those after it).
  void open();
  void close();
  // The frame to work on, or null.
  Request* pending();
  void finish(SendOutcome outcome);
  int wakeFd() const { return wake_; }
  void clearWake();

 private:
  std::mutex senders_;  // one frame at a time
  std::mutex mutex_;
  std::condition_variable answered_;
  bool accepting_ = false;      // guarded by mutex_
  Request* request_ = nullptr;  // guarded by mutex_
  bool finished_ = true;        // guarded by mutex_
  SendOutcome outcome_;         // guarded by mutex_
  int wake_ = -1;
};

}  // namespace rs232
