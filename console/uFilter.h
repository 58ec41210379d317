#pragma once
// The failure filter engine of the control panel and the history panel:
// marks, in the caller's temporary object table, the objects that pass the
// chosen time window, duration or compound filter, with the failure that
// matched and the objects' service requests. All work is SQL on the data
// module's main connection; database errors come back as EConsoleError.
// Owned by its window for the window's life; GUI thread only.

#include <QDateTime>
#include <QString>
#include <array>
#include <vector>

class TdmBase;

// One condition of a compound filter as Setup read it.
struct TFilterCauses {
  QString DownDuration;  // days, with a decimal point
  QString c_id;
  double SumDuration = 0;  // days
  int DownCount = 0;
};

class TFilter {
 public:
  enum Mode { kCurrent = 0, kWindow = 1, kCompound = 3 };

  // Filter items 0 to 8 and duration items 0 to 9, in days.
  static const std::array<double, 9> kWindows;
  static const std::array<double, 10> kDurations;

  explicit TFilter(TdmBase& dm) : dm_(dm) {}

  // Stores the table and the two times, then clears what an earlier Apply
  // wrote (request marks included) and sets isWork on every row.
  void Reset(const QString& table, const QDateTime& loadTime, const QDateTime& endTime);
  // As Reset, for a table just made with the values Reset writes: only the
  // table and the times are stored.
  void Adopt(const QString& table, const QDateTime& loadTime, const QDateTime& endTime);
  // Chooses the mode and its parameters; false with text 184 or 185 in
  // message when a compound filter is gone or has no conditions.
  bool Setup(int index, int durationIndex, QString& message, int compoundFilterId);
  void Apply();
  void ApplyDefault();
  void MarkRequests();

  int Mode() const { return mode_; }
  double Window() const { return window_; }
  double Threshold() const { return threshold_; }
  const QString& Comment() const { return comment_; }
  int ConditionCount() const { return conditionCount_; }
  const std::vector<TFilterCauses>& Conditions() const { return conditions_; }
  // Statements run since the filter was made.
  int Statements() const { return statements_; }

 private:
  void ApplyCurrent(double threshold);
  void ApplyWindow();
  void ApplyCompound();
  void Exec(const QString& sql);
  QString T() const;

  TdmBase& dm_;
  int conditionCount_ = 0;
  double window_ = 0;
  QString comment_;
  std::vector<TFilterCauses> conditions_;
  double threshold_ = 0;
  bool allZero_ = false;
  bool downDuration_ = false;
  bool sumDuration_ = false;
  bool downCount_ = false;
  int filterId_ = 0;
  QString table_;
  QDateTime loadTime_;
  int mode_ = kCurrent;
  QDateTime endTime_;
  int statements_ = 0;
};
