// The banded view's header cells and the widths of its columns that have
// none of their own.
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "grid/BandedView.h"

namespace platform::grid {

namespace {

// The filter mark's width and the caption's gap before it.
constexpr int kMarkWidth = 14;
constexpr int kMarkGap = 2;

}  // namespace

QRect BandedView::filterMarkRect(const QRect& cell) {
  return QRect(cell.right() - kMarkWidth, cell.bottom() - 16, kMarkWidth, 16);
}

BandedView::HeaderCell BandedView::layoutHeaderCell(const QRect& cell, const QString& caption,
                                                    bool filterMark, const QFontMetrics& fm,
                                                    int margin, bool sortMark) {
  HeaderCell h;
  h.caption = caption;
  h.captionRect = cell.adjusted(margin, 0, -margin, 0);
  if (filterMark) {
    h.markRect = filterMarkRect(cell);
    h.captionRect.setRight(std::min(h.captionRect.right(), h.markRect.left() - kMarkGap - 1));
  }
  if (sortMark) {
    const int end = filterMark ? h.markRect.left() - kMarkGap - 1 : cell.right() - margin;
    h.sortRect = QRect(end - kMarkWidth + 1, cell.top(), kMarkWidth, cell.height()).intersected(cell);
    h.captionRect.setRight(std::min(h.captionRect.right(), h.sortRect.left() - kMarkGap - 1));
  }
  if (h.captionRect.width() < 0) h.captionRect.setWidth(0);
  h.text = fm.horizontalAdvance(caption) <= h.captionRect.width()
               ? caption
               : fm.elidedText(caption, Qt::ElideRight, h.captionRect.width());
  return h;
}

int BandedView::headerCellWidth(const QString& caption, bool filterMark, const QFontMetrics& fm,
                                int margin, bool sortMark) {
  // What the layout leaves of a wide cell for the caption tells what the
  // margins and marks take.
  const QRect wide(0, 0, 10000, 20);
  const int taken =
      wide.width() -
      layoutHeaderCell(wide, caption, filterMark, fm, margin, sortMark).captionRect.width();
  return fm.horizontalAdvance(caption) + taken;
}

void BandedView::paintSortMark(QPainter& p, const QRect& rect, bool ascending, const QColor& ink) {
  const QPoint c = rect.center();
  const int tip = ascending ? -3 : 3;
  const QPoint points[] = {
      {c.x() - 4, c.y() - tip}, {c.x() + 4, c.y() - tip}, {c.x(), c.y() + tip}};
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(ink);
  p.setBrush(ink);
  p.drawPolygon(points, 3);
  p.restore();
}

void BandedView::paintFilterMark(QPainter& p, const QRect& rect, bool filtered, const QColor& ink) {
  // A funnel: a wide top narrowing to a stem.
  const int x = rect.center().x(), y = rect.top() + 3;
  const QPoint points[] = {{x - 5, y},      {x + 5, y},      {x + 1, y + 5},
                           {x + 1, y + 10}, {x - 1, y + 10}, {x - 1, y + 5}};
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(ink);
  p.setBrush(filtered ? QBrush(ink) : QBrush(Qt::NoBrush));
  p.drawPolygon(points, 6);
  p.restore();
}

BandedView::HeaderCell BandedView::headerCell(int viewColumn) const {
  const QHeaderView* header = horizontalHeader();
  if (model_ == nullptr || viewColumn < 0 || viewColumn >= header->count()) return {};
  QRect cell(header->sectionViewportPosition(viewColumn), 0, header->sectionSize(viewColumn),
             header->height());
  if (bandHeaders_) cell.adjust(0, cell.height() / 2, 0, 0);
  const Column& c = model_->column(modelColumn(viewColumn));
  return layoutHeaderCell(cell, c.caption, c.filtering, header->fontMetrics(),
                          header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header),
                          header->isSortIndicatorShown() &&
                              header->sortIndicatorSection() == viewColumn);
}

void BandedView::showSortMark() {
  const int sorted = model_ != nullptr && model_->sortColumn() >= 0
                         ? viewColumn(model_->sortColumn())
                         : -1;
  const Qt::SortOrder order = model_ != nullptr && !model_->sortAscending() ? Qt::DescendingOrder
                                                                            : Qt::AscendingOrder;
  // The fixed columns' own header shows the same columns, those past its
  // own hidden.
  for (QTableView* view : {static_cast<QTableView*>(this), fixedView()}) {
    if (view == nullptr) continue;
    view->horizontalHeader()->setSortIndicatorShown(sorted >= 0);
    view->horizontalHeader()->setSortIndicator(sorted, order);
  }
}

BandedView::ColumnNeed BandedView::neededWidth(int viewColumn) const {
  const QHeaderView* header = horizontalHeader();
  const Column& c = model_->column(modelColumn(viewColumn));
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const int caption = headerCellWidth(c.caption, c.filtering, header->fontMetrics(), margin,
                                      model_->sortColumn() == modelColumn(viewColumn));
  // The cells' own measure, from the rows the view holds.
  const int cells = sizeHintForColumn(viewColumn);
  auto bounded = [](int w) {
    return std::clamp(w, int(BandedModel::kMinColumnWidth), int(BandedModel::kMaxColumnWidth));
  };
  return {bounded(std::max(caption, cells)), bounded(caption)};
}

void BandedView::fitColumns() {
  if (model_ == nullptr || fitting_) return;
  const int count = horizontalHeader()->count();
  std::vector<int> fitted;
  int room = viewport()->width();
  for (int v = 0; v < count; ++v) {
    if (model_->column(modelColumn(v)).autoWidth)
      fitted.push_back(v);
    else
      room -= columnWidth(v);
  }
  if (fitted.empty()) return;
  if (needs_.size() != size_t(count)) {
    needs_.assign(size_t(count), {});
    for (int v : fitted) needs_[size_t(v)] = neededWidth(v);
  }
  room = std::max(0, room);
  // A long text is no wider than half the grid.
  const int longest = std::max(viewport()->width() / 2, 100);
  auto need = [&](int v) { return std::min(needs_[size_t(v)].whole, longest); };
  auto least = [&](int v) { return std::min(needs_[size_t(v)].caption, need(v)); };
  // The widths at a level: each column its need up to the level, never less
  // than its caption.
  auto total = [&](int level) {
    int sum = 0;
    for (int v : fitted) sum += std::clamp(level, least(v), need(v));
    return sum;
  };
  int level = 0;
  for (int v : fitted) level = std::max(level, need(v));
  std::vector<int> width(size_t(count), 0);
  if (total(level) <= room) {
    // Every column whole; the room left is spread evenly, the last column
    // taking the odd pixels.
    int left = room - total(level);
    const int each = left / int(fitted.size());
    for (int v : fitted) width[size_t(v)] = need(v) + each;
    width[size_t(fitted.back())] += left - each * int(fitted.size());
  } else {
    // The widest columns give way down to their captions; when even the
    // captions do not fit, each keeps its need and the grid scrolls.
    int low = 0, high = level;
    while (low < high) {
      const int mid = (low + high + 1) / 2;
      if (total(mid) <= room)
        low = mid;
      else
        high = mid - 1;
    }
    const bool fits = total(low) <= room;
    for (int v : fitted) width[size_t(v)] = fits ? std::clamp(low, least(v), need(v)) : need(v);
  }
  fitting_ = true;
  for (int v : fitted) {
    const int w = std::max(width[size_t(v)], int(BandedModel::kMinColumnWidth));
    if (columnWidth(v) != w) setColumnWidth(v, w);
    model_->column(modelColumn(v)).width = w;
  }
  fitting_ = false;
}

bool BandedView::viewportEvent(QEvent* event) {
  const bool done = QTableView::viewportEvent(event);
  // The viewport narrows when the vertical scroll bar comes.
  if (event->type() == QEvent::Resize) fitColumns();
  return done;
}

}  // namespace platform::grid
