// The banded view's ellipsis button: one tool button on the viewport, at
// the right edge of the focused cell of a column that has a button hook.
#include <QToolButton>

#include "grid/BandedView.h"

namespace platform::grid {

QToolButton* BandedView::cellButton() const {
  return cellButton_ != nullptr && cellButton_->isVisible() ? cellButton_ : nullptr;
}

void BandedView::placeCellButton() {
  const QModelIndex cell = currentIndex();
  const int column = model_ != nullptr && cell.isValid() ? modelColumn(cell.column()) : -1;
  const bool wanted = column >= 0 && cell.row() < model_->rowCount() &&
                      model_->row(cell.row()).kind == BandedModel::Row::Data &&
                      bool(model_->column(column).buttonClick);
  const QRect rect = wanted ? visualRect(cell) : QRect();
  if (!wanted || !rect.intersects(viewport()->rect())) {
    if (cellButton_ != nullptr) cellButton_->hide();
    return;
  }
  if (cellButton_ == nullptr) {
    cellButton_ = new QToolButton(viewport());
    cellButton_->setObjectName("cellButton");
    cellButton_->setText("...");
    cellButton_->setFocusPolicy(Qt::NoFocus);
    connect(cellButton_, &QToolButton::clicked, this, [this] {
      // The cell the button stands at now, not the one it was made for.
      const QModelIndex at = currentIndex();
      const int col = at.isValid() ? modelColumn(at.column()) : -1;
      if (col < 0 || at.row() >= model_->rowCount()) return;
      const BandedModel::Row& row = model_->row(at.row());
      const auto hook = model_->column(col).buttonClick;
      if (row.kind == BandedModel::Row::Data && hook) hook(row.record);
    });
  }
  const int side = rect.height();
  cellButton_->setGeometry(rect.right() - side + 1, rect.top(), side, side);
  cellButton_->show();
  cellButton_->raise();
}

}  // namespace platform::grid
