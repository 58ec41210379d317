#pragma once
// The history panel's time columns ("TDraw"): a fixed number of columns of
// one scale step each, kept in a circular order so that the view slides by
// whole columns, and a matrix of timeline cells per row and column that
// load from the database when first painted. Owned by its panel for the
// panel's life; borrows the data module and the palette. GUI thread.

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "uCell.h"

class QPainter;
class QRect;
class TdmBase;

struct TColHdr {
  QDateTime Begin;
  QDateTime End;  // Begin + scale
  QString BeginText, EndText;  // "yyyymmdd hh:nn:ss", written at layout
};

class TDraw {
 public:
  // focused: the panel's 0x40C, posted when a cell is painted focused.
  TDraw(TdmBase& dm, std::function<void()> focused);
  ~TDraw();
  TDraw(const TDraw&) = delete;
  TDraw& operator=(const TDraw&) = delete;

  void Layout(int columnCount, int columnWidth, const TCellPrm* palette, int lastRow,
              const std::vector<int>& rowObjects, int querySpan, int firstTimeColumn,
              int shiftStep, const QDateTime& viewStart, double scale);
  void Clear();
  bool LaidOut() const { return laidOut_; }

  // The begin of the visible time column at that grid column; EConsoleError
  // (texts 744 and 745) past the last one.
  QDateTime GetColDate(int gridColumn) const;
  // Columns added at the end (0 to the shift step), up to the limit.
  int ShiftForward(const QDateTime& limit);
  int ShiftBack(const QDateTime& limit);

  // Paints one time cell, loading it first when needed; EConsoleError
  // (texts 744, 746, 747) for a column or row out of range, and for
  // database errors.
  void Draw(QPainter& canvas, const QRect& rect, const QDateTime& windowEnd,
            const QDateTime& windowStart, int cellHeight, int gridColumn, int row, bool focused);
  // Loads what painting that cell would load; for tests and prefetching.
  void EnsureLoaded(int row, int position, const QDateTime& windowEnd,
                    const QDateTime& windowStart, int cellHeight);

  const TvFailAtm& GetFocusedFails() const;
  QDateTime GetFocusedColBegin() const;

  const std::vector<TColHdr>& Headers() const { return headers_; }
  const std::vector<int>& Order() const { return order_; }
  // The cell of a row at a header index, nullptr until made.
  const TCell* Cell(int row, int header) const;
  double Scale() const { return scale_; }
  // Range queries run since the layout.
  int Queries() const { return queries_; }

 private:
  void LoadRange(int row, int position, const QDateTime& windowEnd, const QDateTime& windowStart,
                 int cellHeight);
  void clearColumn(int header);
  qint64 stepMs() const;
  std::unique_ptr<TCell>& slot(int row, int position);
  static QString text(const QDateTime& t) { return t.toString("yyyyMMdd hh:mm:ss"); }

  TdmBase& dm_;
  std::function<void()> focused_;
  bool laidOut_ = false;
  double scale_ = 0;
  double pixelsPerDay_ = 0;
  int columnWidth_ = 0;
  int columnCount_ = 0;
  int rowCount_ = 0;
  int shiftStep_ = 0;
  int querySpan_ = 0;
  int firstTimeColumn_ = 0;
  std::vector<TColHdr> headers_;
  std::vector<std::vector<std::unique_ptr<TCell>>> cells_;  // [row][header]
  std::vector<int> rowObjects_;
  std::vector<int> order_;
  const TCell* focusedCell_ = nullptr;
  const TCellPrm* palette_ = nullptr;
  int queries_ = 0;
};
