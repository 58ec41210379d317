#include "uDraw.h"

#include <QPainter>
#include <QSqlQuery>
#include <cmath>

#include "uAppData.h"
#include "uBase.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uViewLogic.h"
#include "ui18n.h"

namespace {

[[noreturn]] void outOfRange(const char* where, int text, int value, const char* op, int bound) {
  throw EConsoleError(FormatText(Txt(744), {QString(where)}) +
                      FormatText(Txt(text), {value, QString(op), bound}));
}

const TvFailAtm kNoFails;

}  // namespace

TDraw::TDraw(TdmBase& dm, std::function<void()> focused) : dm_(dm), focused_(std::move(focused)) {}

TDraw::~TDraw() {
  if (laidOut_) Clear();
}

qint64 TDraw::stepMs() const { return std::llround(scale_ * 86400000.0); }

void TDraw::Layout(int columnCount, int columnWidth, const TCellPrm* palette, int lastRow,
                   const std::vector<int>& rowObjects, int querySpan, int firstTimeColumn,
                   int shiftStep, const QDateTime& viewStart, double scale) {
  Clear();
  columnCount_ = std::max(0, columnCount);
  columnWidth_ = columnWidth;
  palette_ = palette;
  rowCount_ = std::max(0, lastRow + 1);
  rowObjects_ = rowObjects;
  querySpan_ = querySpan;
  firstTimeColumn_ = firstTimeColumn;
  shiftStep_ = shiftStep;
  scale_ = scale;
  pixelsPerDay_ = scale > 0 ? (columnWidth - 1) / scale : 0;
  // Each column begins where the one before ends, one grid point on, as the
  // shifts keep them.
  headers_.resize(size_t(columnCount_));
  QDateTime begin = viewStart;
  for (int j = 0; j < columnCount_; ++j) {
    TColHdr& h = headers_[size_t(j)];
    h.Begin = begin;
    h.End = view::AddSteps(begin, stepMs(), 1);
    begin = h.End;
    h.BeginText = text(h.Begin);
    h.EndText = text(h.End);
    order_.push_back(j);
  }
  cells_.resize(size_t(rowCount_));
  for (auto& row : cells_) row.resize(size_t(columnCount_));
  laidOut_ = true;
}

void TDraw::Clear() {
  for (auto& row : cells_)
    for (auto& cell : row)
      if (cell) cell->Clear();
  cells_.clear();
  headers_.clear();
  order_.clear();
  focusedCell_ = nullptr;
  laidOut_ = false;
  queries_ = 0;
}

QDateTime TDraw::GetColDate(int gridColumn) const {
  const int position = gridColumn - firstTimeColumn_;
  if (position < 0 || position >= int(order_.size()))
    outOfRange("GetColDate", 745, position, " > ", int(order_.size()) + firstTimeColumn_);
  return headers_[size_t(order_[size_t(position)])].Begin;
}

void TDraw::clearColumn(int header) {
  for (auto& row : cells_) {
    TCell* cell = row[size_t(header)].get();
    if (cell == nullptr) continue;
    if (cell == focusedCell_) focusedCell_ = nullptr;
    cell->Clear();
  }
}

int TDraw::ShiftForward(const QDateTime& limit) {
  if (order_.empty()) return 0;
  for (int i = 0;; ++i) {
    if (i >= shiftStep_) return i;
    const QDateTime next = headers_[size_t(order_.back())].End;
    if (limit <= next) return i;
    const int header = order_.front();
    headers_[size_t(header)].Begin = next;
    headers_[size_t(header)].End = view::AddSteps(next, stepMs(), 1);
    clearColumn(header);
    order_.erase(order_.begin());
    order_.push_back(header);
  }
}

int TDraw::ShiftBack(const QDateTime& limit) {
  if (order_.empty()) return 0;
  for (int i = 0;; ++i) {
    if (i >= shiftStep_) return i;
    const QDateTime end = headers_[size_t(order_.front())].Begin;
    const QDateTime begin = view::AddSteps(end, stepMs(), -1);
    // A column is added only while it ends after the limit.
    if (limit >= end) return i;
    const int header = order_.back();
    order_.pop_back();
    order_.insert(order_.begin(), header);
    headers_[size_t(header)].Begin = begin;
    headers_[size_t(header)].End = end;
    clearColumn(header);
  }
}

std::unique_ptr<TCell>& TDraw::slot(int row, int position) {
  return cells_[size_t(row)][size_t(order_[size_t(position)])];
}

const TCell* TDraw::Cell(int row, int header) const {
  if (row < 0 || row >= rowCount_ || header < 0 || header >= columnCount_) return nullptr;
  return cells_[size_t(row)][size_t(header)].get();
}

void TDraw::Draw(QPainter& canvas, const QRect& rect, const QDateTime& windowEnd,
                 const QDateTime& windowStart, int cellHeight, int gridColumn, int row,
                 bool focused) {
  const int position = gridColumn - firstTimeColumn_;
  if (position < 0 || position >= int(order_.size()))
    outOfRange("TDraw.Draw", 746, position - firstTimeColumn_, " >= ",
               int(order_.size()) + firstTimeColumn_);
  if (row < 0 || row >= rowCount_) outOfRange("TDraw.Draw", 747, row, " >= ", rowCount_ - 1);
  EnsureLoaded(row, position, windowEnd, windowStart, cellHeight);
  TCell& cell = *slot(row, position);
  if (focused) {
    focusedCell_ = &cell;
    if (focused_) focused_();
  }
  canvas.fillRect(rect, focused ? QColor(Qt::lightGray) : QColor(Qt::white));
  cell.Paint(canvas, rect, focused);
}

void TDraw::EnsureLoaded(int row, int position, const QDateTime& windowEnd,
                         const QDateTime& windowStart, int cellHeight) {
  const std::unique_ptr<TCell>& cell = slot(row, position);
  if (!cell || cell->NeedsLoading()) LoadRange(row, position, windowEnd, windowStart, cellHeight);
}

void TDraw::LoadRange(int row, int position, const QDateTime& windowEnd,
                      const QDateTime& windowStart, int cellHeight) {
  const int count = int(order_.size());
  int low = position - 1;
  int high = position;
  if (position == 0) {
    low = 0;
    high = std::min(1, count - 1);
  }
  auto made = [&](int k) -> TCell& {
    std::unique_ptr<TCell>& c = slot(row, k);
    if (!c) c = std::make_unique<TCell>();
    return *c;
  };
  bool movedLow = false, movedHigh = false;
  for (int pass = 0; pass < querySpan_; ++pass) {
    movedLow = movedHigh = false;
    if (made(low).NeedsLoading() && low > 0) {
      --low;
      movedLow = true;
    }
    if (made(high).NeedsLoading() && high + 1 < count) {
      ++high;
      movedHigh = true;
    }
    if (!movedLow && !movedHigh) break;
  }
  // The last pass's moves reached cells it did not look at.
  if (movedLow) ++low;
  if (movedHigh) --high;
  if (!made(low).NeedsLoading()) ++low;
  if (!made(high).NeedsLoading()) --high;
  if (high < low) return;

  const QDateTime from = headers_[size_t(order_[size_t(low)])].Begin;
  const QDateTime to = headers_[size_t(order_[size_t(high)])].End;
  const int limit = ViewSettings().MAXCAUSEFAILS;
  const int acId = row < int(rowObjects_.size()) ? rowObjects_[size_t(row)] : 0;
  QSqlQuery q(dm_.cBase().database());
  ++queries_;
  Glb::ReopenQuery(q, TCell::RowsSql(acId, from, to, limit));
  bool overflow = false;
  if (q.size() >= limit) {
    // Too many failures to draw: the cells show that instead.
    overflow = true;
    Glb::ReopenQuery(q, TCell::NoRowsSql());
  }
  static const TCellPrm kNoPalette;
  for (int k = low; k <= high; ++k) {
    const TColHdr& h = headers_[size_t(order_[size_t(k)])];
    // A day column of 23 or 25 hours still fills its width.
    const qint64 span = h.Begin.msecsTo(h.End);
    const double pixelsPerDay =
        span > 0 && span != stepMs() ? (columnWidth_ - 1) * 86400000.0 / double(span)
                                     : pixelsPerDay_;
    made(k).Load(q, cellHeight, overflow, palette_ != nullptr ? *palette_ : kNoPalette, windowEnd,
                 windowStart, h.Begin, h.End, pixelsPerDay);
  }
}

const TvFailAtm& TDraw::GetFocusedFails() const {
  return focusedCell_ != nullptr ? focusedCell_->GetFails() : kNoFails;
}

QDateTime TDraw::GetFocusedColBegin() const {
  return focusedCell_ != nullptr ? focusedCell_->ColumnBegin() : QDateTime();
}
