#pragma once
// An event source prepared for a fatal-signal handler. Everything that needs
// memory, locale or locks (the name check, the log file's path, the local
// time offset) is done by prepare(); reportError() then uses nothing but
// async-signal-safe system calls and writes the same line that
// reportEvent() writes (without the syslog copy). Owned by its user.
// Thread: prepare on any thread outside a handler; reportError anywhere,
// also in a signal handler.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::eventlog {

// A broken-down time, computed without the C library's time zone state.
struct CivilTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

class SignalSafeSource {
 public:
  static constexpr std::size_t kPathSize = 4096;

  // False (and reportError fails) when the name is no valid source or its
  // path does not fit.
  bool prepare(const std::string& source);
  bool valid() const { return path_[0] != '\0'; }
  const char* path() const { return path_; }

  // The local time now, with the offset taken when prepared.
  CivilTime localNow() const noexcept;
  // Appends one error entry (category 0, id 0) whose one string is `text`,
  // cut to maxBytes. Async-signal-safe.
  bool reportError(const char* text, std::size_t maxBytes) const noexcept;

 private:
  char path_[kPathSize] = {};
  long utcOffset_ = 0;  // seconds east of UTC
};

}  // namespace platform::eventlog
