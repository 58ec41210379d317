#pragma once
// The console's one clock seam: everything that needs "now" on the
// workstation asks here, so tests can set the time. GUI thread.

#include <QDateTime>

class TClock {
 public:
  virtual ~TClock() = default;
  virtual QDateTime now() const = 0;
};

// The clock in use (the system clock unless a test installed another).
const TClock& consoleClock();
// Installs a clock for the rest of the run, or the system clock again for
// nullptr. The caller keeps ownership.
void setConsoleClock(const TClock* clock);

// A clock that stands where it is put; for tests.
class TFixedClock : public TClock {
 public:
  explicit TFixedClock(QDateTime t) : t_(std::move(t)) {}
  QDateTime now() const override { return t_; }
  void set(QDateTime t) { t_ = std::move(t); }
  void advanceMs(qint64 ms) { t_ = t_.addMSecs(ms); }

 private:
  QDateTime t_;
};
