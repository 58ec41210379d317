#pragma once
// Manual-reset and auto-reset events (CreateEvent, SetEvent, ResetEvent,
// WaitForSingleObject). Owned by whoever made it; not copyable. Thread: any.
// A thread that waits on an event beside a file (WaitForMultipleObjects over
// an event and a system handle) polls the event's descriptor.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "threads/Threads.h"

namespace platform::threads {

class Event {
 public:
  explicit Event(bool manualReset = true, bool initiallySet = false)
      : manual_(manualReset), set_(initiallySet) {}
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  bool set();
  bool reset();
  // Waits up to ms milliseconds (kInfinite: for ever); true when the event
  // was set. An auto-reset event is cleared by the wait that sees it.
  bool wait(std::uint32_t ms);
  bool isSet() const;
  // A descriptor that polls readable while the event is set, made on the
  // first call and closed with the event; -1 when it cannot be made. Only
  // for poll(): whoever sees it readable claims the event with wait(0).
  int descriptor();

 private:
  const bool manual_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_;     // guarded by mutex_
  int fd_ = -1;  // guarded by mutex_; readable exactly while set_
};

}  // namespace platform::threads
