#pragma once
// Timeline cells: what one object's failures look like inside one time
// column, as coloured cause bars in pixels relative to the cell, with the
// column's background mark and the black edge line where the time window
// starts or ends inside it. TCellPrm is the palette that a panel owns and
// its cells borrow. A cell is owned by the timeline model; GUI thread.

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <vector>

class QPainter;
class QSqlQuery;

// A colour value with red in the low byte and blue in the high byte.
using TColor = quint32;
constexpr TColor RGBColor(int r, int g, int b) {
  return static_cast<TColor>(r) | static_cast<TColor>(g) << 8 | static_cast<TColor>(b) << 16;
}

struct TCellPrm {
  int BandHeight = 2;
  int MarkWidth = 2;
  std::vector<int> BandTops;   // by c_id
  std::vector<TColor> Colors;  // by c_id
  std::vector<QString> Names;  // by c_id

  // One entry for every c_id from 0 to maxCauseId, names from the given
  // (c_id, name) pairs and causes 1 to 21 from the fixed tables.
  static TCellPrm Build(int maxCauseId, const std::vector<std::pair<int, QString>>& names);
  // Entry 0 stands for a cause id the palette does not hold.
  int BandTop(int cId) const;
  TColor Color(int cId) const;
};

// Left, top, right, bottom relative to the cell; right and bottom exclusive.
struct TCellRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TCellRect&) const = default;
};

struct TFailCause {
  int fc_id = 0;
  QDateTime Begin, End;
  int c_id = 0;
  TCellRect Rect;
};

// A failure of the cell; an invalid Begin marks the edge pseudo-failure,
// whose Id is the edge line's x.
struct TFailAtm {
  int Id = 0;
  QDateTime Begin, End;
  std::vector<TFailCause> Causes;
  bool IsEdge() const { return !Begin.isValid(); }
};
using TvFailAtm = std::vector<TFailAtm>;

struct TCellMark {
  QDateTime Begin, End;
  TCellRect Rect;
};

// Halves to even, as the timeline's pixel arithmetic rounds.
int RoundHalfEven(double value);

class TCell {
 public:
  TCell() = default;
  ~TCell() { Clear(); }
  TCell(const TCell&) = delete;
  TCell& operator=(const TCell&) = delete;

  void Clear();
  // Reads the failures that touch [columnBegin, columnEnd) from the query's
  // rows (fa_id, bd, ed, fc_id, cbd, ced, c_id, sorted by failure begin and
  // cause begin) of a query that can move back, leaving the cursor for the
  // next cell of the run. Does nothing unless the cell needs loading.
  void Load(QSqlQuery& query, int cellHeight, bool overflow, const TCellPrm& palette,
            const QDateTime& windowEnd, const QDateTime& windowStart, const QDateTime& columnBegin,
            const QDateTime& columnEnd, double pixelsPerDay);
  void Paint(QPainter& canvas, const QRect& cell, bool focused) const;

  // The rows Load reads: one object's failures and causes that touch
  // (from, to), at most `limit` of them, in failure then cause begin order.
  static QString RowsSql(int acId, const QDateTime& from, const QDateTime& to, int limit);
  // The same columns and no rows, for cells loaded as overflowed.
  static QString NoRowsSql();

  const TvFailAtm& GetFails() const { return fails_; }
  const std::vector<TCellMark>& Marks() const { return marks_; }
  bool NeedsLoading() const { return needsLoading_; }
  bool Overflow() const { return overflow_; }
  const QDateTime& ColumnBegin() const { return columnBegin_; }

 private:
  bool needsLoading_ = true;
  bool overflow_ = false;
  TvFailAtm fails_;
  std::vector<TCellMark> marks_;
  QDateTime columnBegin_;
  const TCellPrm* palette_ = nullptr;
};
