#include "uTileGrid.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

TTileGrid::TTileGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName("gv");
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  QFont f = font();
  f.setBold(true);
  f.setItalic(true);
  setFont(f);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
          [this] { viewport()->update(); });
}

void TTileGrid::SetGridSize(int cols, int rows) {
  cols_ = std::max(1, cols);
  rows_ = std::max(0, rows);
  updateScrollBar();
  viewport()->update();
}

void TTileGrid::SetCellSize(int colWidth, int rowHeight) {
  colWidth_ = std::max(1, colWidth);
  rowHeight_ = std::max(1, rowHeight);
  updateScrollBar();
  viewport()->update();
}

int TTileGrid::TopRow() const { return verticalScrollBar()->value(); }
void TTileGrid::SetTopRow(int row) { verticalScrollBar()->setValue(row); }

int TTileGrid::VisibleRows() const { return std::max(1, viewport()->height() / rowHeight_); }

bool TTileGrid::CellAt(QPoint p, int& col, int& row) const {
  if (p.x() < 0 || p.y() < 0) return false;
  col = p.x() / colWidth_;
  row = TopRow() + p.y() / rowHeight_;
  return col < cols_ && row < rows_;
}

QRect TTileGrid::CellRect(int col, int row) const {
  return QRect(col * colWidth_, (row - TopRow()) * rowHeight_, colWidth_, rowHeight_);
}

void TTileGrid::updateScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  const int visible = VisibleRows();
  bar->setRange(0, std::max(0, rows_ - visible));
  bar->setPageStep(visible);
  bar->setSingleStep(1);
}

void TTileGrid::page(int pages) { SetTopRow(TopRow() + pages * VisibleRows()); }

void TTileGrid::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  if (!draw_) return;
  const int top = TopRow();
  const int last = std::min(rows_, top + viewport()->height() / rowHeight_ + 1);
  for (int r = top; r < last; ++r)
    for (int c = 0; c < cols_; ++c) draw_(p, c, r, CellRect(c, r));
}

void TTileGrid::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  updateScrollBar();
}

void TTileGrid::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) {
    page(e->key() == Qt::Key_Down ? 1 : -1);
    e->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(e);
}

void TTileGrid::wheelEvent(QWheelEvent* e) {
  const int notches = e->angleDelta().y() / 120;
  if (notches != 0) page(-notches);
  e->accept();
}

void TTileGrid::mousePressEvent(QMouseEvent* e) {
  mouseDown_ = e->position().toPoint();
  int c = 0, r = 0;
  if (CellAt(mouseDown_, c, r)) {
    col_ = c;
    row_ = r;
  }
  viewport()->update();
  QAbstractScrollArea::mousePressEvent(e);
}

void TTileGrid::mouseMoveEvent(QMouseEvent* e) {
  int c = 0, r = 0;
  const bool tile = CellAt(e->position().toPoint(), c, r) && (!isTile_ || isTile_(c, r));
  viewport()->setCursor(tile ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QAbstractScrollArea::mouseMoveEvent(e);
}
