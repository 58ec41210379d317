#pragma once
// Manual-reset and auto-reset events (CreateEvent, SetEvent, ResetEvent,
// WaitForSingleObject). Owned by whoever made it; not copyable. Thread: any.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "threads/Threads.h"

namespace platform::threads {

class Event {
 public:
  explicit Event(bool manualReset = true, bool initiallySet = false)
      : manual_(manualReset), set_(initiallySet) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  bool set();
  bool reset();
  // Waits up to ms milliseconds (kInfinite: for ever); true when the event
  // was set. An auto-reset event is cleared by the wait that sees it.
  bool wait(std::uint32_t ms);
  bool isSet() const;

 private:
  const bool manual_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_;  // guarded by mutex_
};

}  // namespace platform::threads
