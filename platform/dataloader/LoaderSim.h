#pragma once
// A stand-in for the outside data loader: fills the console database with a
// network of ATMs and a history of their failures, causes, devices, alarms
// and alarm files, and then goes on as the loader does, one load cycle at a
// time (closing failures, opening new ones with their alarms, advancing
// sys_constant.LastLoad). The same seed, size and times give the same rows.
// Borrows an open connection; use it on the connection's thread.

#include <QDateTime>
#include <QString>
#include <random>

namespace platform::ado {
class Connection;
}

namespace platform::dataloader {

struct TNetworkOptions {
  quint32 seed = 1;
  int atms = 100;
  int days = 365;  // history before LastLoad
  // The time of the latest load; the default keeps runs repeatable.
  QDateTime lastLoad = QDateTime(QDate(2026, 6, 30), QTime(12, 0));
  double meanGapDays = 4;  // between two failures of one ATM
  int ignored = 0;         // ATMs the operator has set aside (atm_ignore)
};

// Rows written, for reports.
struct TLoadCounts {
  qint64 atms = 0, failures = 0, causes = 0, devices = 0, alarms = 0, files = 0, ignored = 0;
  qint64 closed = 0;  // failures closed by Step
};

class TLoaderSim {
 public:
  explicit TLoaderSim(platform::ado::Connection& connection) : c_(connection) {}

  // Replaces the network (atm_list, the failure tables and the ignore list)
  // with a new one and sets FirstLoad, LastLoad and BaseState 1. False with
  // the error.
  bool Populate(const TNetworkOptions& options, QString* error = nullptr);
  // One load cycle of `seconds`: BaseState 2 while it writes, new LastLoad
  // and BaseState 1 at the end; one transaction. The cycle's random numbers
  // come from the seed and the new LastLoad, so a rerun repeats it.
  bool Step(quint32 seed, int seconds, QString* error = nullptr);

  const TLoadCounts& Counts() const { return counts_; }

 private:
  platform::ado::Connection& c_;
  TLoadCounts counts_;
};

}  // namespace platform::dataloader
