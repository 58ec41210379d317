#include "grid/ClickEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QTimerEvent>

#include "grid/DataSet.h"

namespace platform::grid {

ClickEdit::ClickEdit(QAbstractItemView* view, Stamp stamp, std::function<DataSet*()> dataSet)
    : QObject(view), view_(view), stamp_(std::move(stamp)), dataSet_(std::move(dataSet)) {
  view_->installEventFilter(this);
  view_->viewport()->installEventFilter(this);
}

bool ClickEdit::arm(const QModelIndex& at) {
  timer_.stop();
  if (doubleClicked_ || !at.isValid() || !(view_->editTriggers() & QAbstractItemView::SelectedClicked) ||
      !(at.flags() & Qt::ItemIsEditable))
    return false;
  at_ = at;
  stamped_ = stamp_ ? stamp_(at) : std::vector<int>{};
  timer_.start(QApplication::doubleClickInterval(), this);
  return true;
}

bool ClickEdit::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
      doubleClicked_ = false;
      timer_.stop();
      break;
    case QEvent::MouseButtonDblClick:
      doubleClicked_ = true;
      timer_.stop();
      break;
    case QEvent::KeyPress:
    case QEvent::FocusOut:
    case QEvent::Hide:
      timer_.stop();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, e);
}

void ClickEdit::timerEvent(QTimerEvent* e) {
  if (e->timerId() != timer_.timerId()) return QObject::timerEvent(e);
  timer_.stop();
  open();
}

void ClickEdit::open() {
  // Rows placed or read anew since the click void it, as does an editor
  // open anywhere over the data set: only the operator's own key or click
  // takes what is typed there.
  if (!at_.isValid() || at_ != view_->currentIndex() || !view_->hasFocus()) return;
  if (stamp_ && stamp_(at_) != stamped_) return;
  const DataSet* ds = dataSet_ ? dataSet_() : nullptr;
  if (ds != nullptr && ds->typing()) return;
  view_->edit(at_);
}

}  // namespace platform::grid
