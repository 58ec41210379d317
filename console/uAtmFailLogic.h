#pragma once
// The failure decoding window's rules: one object's failures as rows of a
// tree (failures, under them their causes with the devices involved), the
// bar of each row within the time range of the list, and the paging through
// an object's failures when they do not fit one query. Owned by the window;
// borrows the data module and, while paging, the caller's cell model and
// palette. GUI thread (the main connection's).

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "uCell.h"

class TdmBase;
class QSqlQuery;

// One row of the tree (in-memory table tFail).
struct TFailRow {
  enum Kind { Fail, Cause };
  int id = 0;       // running number from 1
  int fa_id = 0;
  int parent = -1;  // -1 for a failure row, else the failure row's id
  QString cause;
  QDateTime bd, ed;
  QString dd;
  QDateTime ed_checkend;  // invalid (NULL) while the interval lasts past the display time
  // The record the row shows (ptr): its kind, the failure's index in the
  // list and, for a cause, the cause's index in that failure.
  Kind kind = Fail;
  int failIndex = -1;
  int causeIndex = -1;
};

// Where a page of an object's failure rows ends: the last row read, in the
// order the pages are read (failure begin, failure, cause begin, cause).
struct TFailPageKey {
  QDateTime faBd;
  int faId = 0;
  QDateTime fcBd;
  int fcId = 0;
  // The begins as the server gave them: to the microsecond, where the
  // date-times above keep milliseconds; the next page starts after these.
  QString faBdExact, fcBdExact;
  bool isValid() const { return faBd.isValid(); }
};

// One bar of the bar column, in pixels from the cell's left.
struct TFailBar {
  enum State { None, Draw, Invalid } state = None;
  int x0 = 0, x1 = 0;
  int topOffset = 0;  // failure rows sit 5 pixels lower
  TColor color = 0;
  bool silver = false;  // failure rows
};

class TAtmFailLogic {
 public:
  static constexpr int kPageRows = 200;

  explicit TAtmFailLogic(TdmBase& dm);

  // Fills the rows from the failure list; the window is windowStart to
  // windowStart + spanMs. EConsoleError when a device query fails.
  void SetData(int acId, const TCellPrm& palette, const QDateTime& displayTime,
               qint64 spanMs, const QDateTime& windowStart, const TvFailAtm& fails);
  const std::vector<TFailRow>& Rows() const { return rows_; }
  const TvFailAtm& Fails() const { return fails_; }
  int FailCount() const { return failCount_; }
  const QDateTime& R0() const { return r0_; }
  const QDateTime& R1() const { return r1_; }
  // The bar column's caption (text 378) after a fill.
  QString BarCaption() const;

  // The bar of a row in a cell of width `width`. None when the list's range
  // is empty (no scale can be formed); Invalid when the row's record no
  // longer holds (the window must close).
  TFailBar Bar(int rowIndex, int width) const;

  // Days and " hh:mm:ss" of b..e.
  static QString Duration(const QDateTime& b, const QDateTime& e);

  // -- paging --
  struct TPage {
    int rows = 0;          // rows the query gave
    TFailPageKey last;     // the last of them (invalid when none)
  };
  // Empties the cell and loads it with the rows of acId touching
  // (from, displayTime) that come after `after` (all of them for an invalid
  // key), at most kPageRows. EConsoleError on a failed query.
  TPage LoadPage(TCell& cell, const TCellPrm& palette, int acId, const QDateTime& from,
                 const QDateTime& displayTime, const TFailPageKey& after);

  // Paging set up: the cell model to load pages into, where the next page
  // starts and the first page's start date.
  void StartPaging(TCell& cell, const TFailPageKey& next, const QDateTime& firstPageStart);
  bool Paging() const { return cell_ != nullptr; }
  void ClearPageStack() { stack_.clear(); }
  int PageDepth() const { return int(stack_.size()); }
  const QDateTime& FirstPageStart() const { return firstStart_; }

  // What a page step asks of the window.
  struct TStep {
    bool done = false;  // false: nothing happened
    std::optional<bool> showBack, showForward;
    QDateTime pageStart;  // for the fill of the new page
  };
  // ">>" and "<<". The cell model holds the new page afterwards; the window
  // fills itself from it. EConsoleError on a failed query.
  TStep Forward();
  TStep Backward();

  int AcId() const { return acId_; }
  const QDateTime& DisplayTime() const { return displayTime_; }
  const TCellPrm* Palette() const { return palette_; }
  TCell* CellModel() const { return cell_; }

 private:
  struct TStackEntry {
    QDateTime start;
    TFailPageKey after;  // invalid for the first page
  };
  QString DeviceText(int fcId, bool openOnly);
  void AddCauseTo(TFailRow& row, const TFailCause& c, int failIndex, int causeIndex);
  TStep Load(const TStackEntry& page, TStep step, bool forward);

  TdmBase& dm_;
  int acId_ = 0;
  const TCellPrm* palette_ = nullptr;
  QDateTime displayTime_;
  QDateTime windowStart_, windowEnd_;
  TvFailAtm fails_;
  std::vector<TFailRow> rows_;
  int failCount_ = 0;
  QDateTime firstBegin_, lastEnd_;
  QDateTime r0_, r1_;

  TCell* cell_ = nullptr;
  TFailPageKey next_;
  QDateTime firstStart_;
  std::vector<TStackEntry> stack_;
};
