#pragma once
// Test helper: the client's own zone (TZ, in any form the C library reads)
// for as long as the object lives, and the wall clock of a zone the server
// may be in. Thread: the test's thread, with no other thread reading local
// time meanwhile.

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace platform::testing {

class TClientZone {
 public:
  explicit TClientZone(const char* tz) {
    if (const char* was = std::getenv("TZ")) was_ = was;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TClientZone() {
    if (was_)
      setenv("TZ", was_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  TClientZone(const TClientZone&) = delete;
  TClientZone& operator=(const TClientZone&) = delete;

 private:
  std::optional<std::string> was_;
};

// The digits a wall clock in the zone (an IANA id) shows now, as a time
// without a zone of its own (UTC), so that two such clocks compare by digits.
inline QDateTime wallClockIn(const QByteArray& zone) {
  const QDateTime there = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(zone));
  return QDateTime(there.date(), there.time(), Qt::UTC);
}

// The same for the client's own clock.
inline QDateTime clientWallClock() {
  const QDateTime here = QDateTime::currentDateTime();
  return QDateTime(here.date(), here.time(), Qt::UTC);
}

}  // namespace platform::testing
