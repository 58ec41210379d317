#pragma once
// The history panel's data: its shared object table ("##T" + GUID, a global
// table the panel drops when it goes), the table's rebuild through the
// failure filter, the time window read from sys_constant, the per-row states
// indexed by the table's id, the counters, the per-cause counts and the
// status figures. The panel window TfView owns one for its life and feeds it
// the rows of its grid query. SQL on the data module's main connection;
// database errors come back as EConsoleError. GUI thread only.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "uFailDlgLogic.h"
#include "uFilter.h"
#include "uGlobalTable.h"

class TdmBase;
namespace platform::grid {
class RecordSource;
}

namespace view {

// The form's own columns in front of the time columns: the grid index of
// the first time column.
inline constexpr int kFixedColumns = 12;

// One item of the scale list: its text and its step.
struct TScaleItem {
  int text;
  qint64 ms;
};
inline constexpr int kScaleCount = 12;
inline constexpr int kDefaultScale = 11;  // 15 minutes
const TScaleItem& Scale(int item);

// Wall-clock milliseconds since 1899-12-30 00:00 (the day count of the
// console's dates), and back; a day is always 86,400,000 ms. A reading that
// the local clock skips (a daylight-saving gap) comes back as the local time
// it stands for, moved on by the gap, never as an invalid date.
qint64 WallMs(const QDateTime& t);
QDateTime FromWallMs(qint64 ms);
// The grid point at or below t: a whole multiple of the step. Steps shorter
// than a day count on the local clock from midnight: the begin of the column
// that holds t, never a reading the clock skips, a repeated reading once.
QDateTime GridPoint(const QDateTime& t, qint64 stepMs);
// t moved by n steps: steps of whole days by the calendar, so that a day
// column begins at local midnight on either side of a clock change; shorter
// steps by grid points of the local clock, so that after a clock change
// columns still begin on the grid and none falls into a skipped interval
// (a t between grid points keeps its distance from the one below it).
QDateTime AddSteps(const QDateTime& t, qint64 stepMs, qint64 n);

// The time window of a load. Without usable load times (a BaseState other
// than 1 or 2, or a null FirstLoad or LastLoad) it is the fixed day
// 2003-01-01 to 2003-01-02.
struct TTimeWindow {
  QDateTime Start, End;
  bool operator==(const TTimeWindow&) const = default;
};
TTimeWindow WindowOf(int baseState, const QVariant& firstLoad, const QVariant& lastLoad,
                     qint64 stepMs);
TTimeWindow FixedWindow();

// The view start of a load: at the end, the grid point that shows the
// window end in the last of `columns` columns; otherwise `wanted` (the
// focused column's begin or a date gone to) on the grid. toEnd comes back
// set when the wanted start leaves no column before the end.
QDateTime ViewStartOf(const TTimeWindow& w, qint64 stepMs, int columns, bool& toEnd,
                      const QDateTime& wanted);
// Into the window: before its start the start's grid point (unless at the
// end), after its end the end's.
QDateTime ClampViewStart(const QDateTime& viewStart, const TTimeWindow& w, qint64 stepMs,
                         bool toEnd);

// The column caption: a date for steps of a day or more, else "hh:mm", the
// date in place of "00:00".
QString ColumnCaption(const QDateTime& begin, qint64 stepMs);

}  // namespace view

// One row of the panel's table, by its id: the state the last-problem
// dialog is set up with.
using TRowState = TFailRowState;

struct TViewCounts {
  int Objects = 0;     // rows, while the ignored objects are not shown
  int Working = 0;     // of those, with isWork
  int FailingNow = 0;  // of those, working with an open failure
};

// How the status column shows a row: its text and the brush it is filled
// with (invalid: the grid's own).
struct TRowMark {
  QString Text;
  QColor Brush;
  bool Marked = false;  // the failure marks were considered
};
TRowMark RowMark(const TRowState* s, bool ignoredShown, const QDateTime& windowEnd,
                 const QString& requestText);

class TViewLogic {
 public:
  explicit TViewLogic(TdmBase& dm);
  ~TViewLogic();
  TViewLogic(const TViewLogic&) = delete;
  TViewLogic& operator=(const TViewLogic&) = delete;

  const QString& Table() const { return table_.Name(); }
  // The grid query over atm_list and the table, without its order.
  QString GridSelect() const;
  static constexpr const char* kGridOrder = "order by Terminal_Id";

  // The global tables of consoles whose session has ended; run once when a
  // panel is made. Never throws.
  void SweepStale();
  // The table made anew: every object, marked ignored from atm_ignore, of
  // which only the ignored ones (showIgnored) or only the others stay,
  // numbered by id from 0 in ac_id order.
  void BuildTable(bool showIgnored);
  static QString SelectAtm2TableSql();
  static QString NumberRowsSql(const QString& table);

  // "select BaseState,FirstLoad,LastLoad from sys_constant": the window of
  // the load, and the reference load time (a null LastLoad leaves it
  // invalid).
  view::TTimeWindow ReadWindow(qint64 stepMs);
  const QDateTime& LoadTime() const { return loadTime_; }
  // A LastLoad read elsewhere (the reload timer's) becomes the reference.
  void SetLoadTime(const QDateTime& t) { loadTime_ = t; }
  // The time the filter counts from: the reference load time, or the
  // window's end without one.
  QDateTime FilterTime(const view::TTimeWindow& w) const;

  TFilter& Filter() { return *filter_; }
  // Reset, then the chosen filter (filterOn) or the current failures.
  void ApplyFilter(bool filterOn, const view::TTimeWindow& w);

  // The states, the id to ac_id map and the counters from the grid query's
  // rows (fields id, ac_id, minfa_id, fa_id, ed, isAction, SolveTime,
  // isWork, isReq, ar_id, isIgnore). EConsoleError for an id outside the
  // rows or given twice.
  void FillStates(const platform::grid::RecordSource& rows, bool showIgnored);
  // nullptr for an id at or past the row count.
  const TRowState* State(int id) const;
  // The state of the row of object acId set anew; false when no row has it.
  bool SetState(int acId, const TRowState& state);
  const std::vector<int>& RowObjects() const { return rowObjects_; }
  const TViewCounts& Counts() const { return counts_; }
  // Of the given ids, the working ones with an open failure.
  int FailingAmong(const std::vector<int>& ids) const;

  // Per cause id (0 to causes - 1) the objects whose shown failure is open
  // with an open cause of that kind; with acIds only among those objects,
  // and *failing then gets how many of them fail now.
  std::vector<int> CauseCounts(int causes, const std::vector<int>* acIds, int* failing);

  // Puts the objects into atm_ignore (ignore) or takes them out; the
  // objects whose state changed, each once. A failing statement stops the
  // run with its text in *error (empty after a whole run).
  std::vector<int> SetIgnored(const std::vector<int>& acIds, bool ignore, QString* error);

  // A reload asked for while one runs is remembered, not run: false then.
  bool AskReload();
  void BeginLoad() { loading_ = true; }
  // True once when a reload was asked for during the load.
  bool EndLoad();
  bool Loading() const { return loading_; }

  // Statements run since creation (the filter's included).
  int Statements() const { return statements_ + filter_->Statements(); }

 private:
  void Exec(const QString& sql);
  QString T() const;

  TdmBase& dm_;
  TGlobalTable table_;
  std::unique_ptr<TFilter> filter_;
  QDateTime loadTime_;
  std::vector<TRowState> states_;
  std::vector<int> rowObjects_;
  TViewCounts counts_;
  bool loading_ = false;
  bool reloadAsked_ = false;
  int statements_ = 0;
};
