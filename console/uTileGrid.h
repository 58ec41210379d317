#pragma once
// The control panel's tile grid ("gv"): an owner-drawn grid of equal cells
// with a vertical scroll bar only, that pages with the arrow keys and the
// wheel and asks its owner to paint each cell. Owned by its window (a Qt
// child). GUI thread.

#include <QAbstractScrollArea>
#include <functional>

class TTileGrid : public QAbstractScrollArea {
 public:
  using TDrawCell = std::function<void(QPainter&, int col, int row, const QRect&)>;
  using TIsTile = std::function<bool(int col, int row)>;

  explicit TTileGrid(QWidget* parent = nullptr);

  void SetDrawCell(TDrawCell draw) { draw_ = std::move(draw); }
  void SetIsTile(TIsTile isTile) { isTile_ = std::move(isTile); }

  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  void SetGridSize(int cols, int rows);
  int DefaultColWidth() const { return colWidth_; }
  int DefaultRowHeight() const { return rowHeight_; }
  void SetCellSize(int colWidth, int rowHeight);
  int TopRow() const;
  void SetTopRow(int row);
  int VisibleRows() const;
  int Col() const { return col_; }
  int Row() const { return row_; }
  // The cell under a viewport point, or false outside the cells.
  bool CellAt(QPoint p, int& col, int& row) const;
  QRect CellRect(int col, int row) const;

  // The last mouse-down point in viewport coordinates (0, 0 before any).
  QPoint MouseDown() const { return mouseDown_; }
  void ResetMouseDown() { mouseDown_ = QPoint(); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  void updateScrollBar();
  void page(int pages);

  TDrawCell draw_;
  TIsTile isTile_;
  int cols_ = 1;
  int rows_ = 1;
  int colWidth_ = 180;
  int rowHeight_ = 105;
  int col_ = 0;
  int row_ = 0;
  QPoint mouseDown_;
};
