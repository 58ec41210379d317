#pragma once
// A grid's click-to-edit: a click on a cell of the focused row opens its
// editor once the double-click interval has gone by without another click,
// in place of Qt's own delayed edit. Whatever the operator does in between
// ends the wait: a key (which then opens the editor itself and is its
// first key), a press, a double click, the focus leaving the view. When
// the interval runs out, the editor opens only over the cell, row and rows
// it was armed for, in a view that still holds the focus, and never takes
// what is typed in another view. Owned by its view (a child QObject). GUI
// thread.

#include <QBasicTimer>
#include <QObject>
#include <QPersistentModelIndex>
#include <functional>
#include <vector>

class QAbstractItemView;

namespace platform::grid {

class DataSet;

class ClickEdit : public QObject {
 public:
  // stamp: what the cell stands for now (its record, the rows' generation);
  // the editor opens only while it is what it was at the click.
  using Stamp = std::function<std::vector<int>(const QModelIndex&)>;
  ClickEdit(QAbstractItemView* view, Stamp stamp, std::function<DataSet*()> dataSet);

  // The view's edit with the SelectedClicked trigger: true when the wait
  // began.
  bool arm(const QModelIndex& at);
  void cancel() { timer_.stop(); }
  bool pending() const { return timer_.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void timerEvent(QTimerEvent* e) override;

 private:
  void open();

  QAbstractItemView* view_;
  Stamp stamp_;
  std::function<DataSet*()> dataSet_;
  QBasicTimer timer_;
  QPersistentModelIndex at_;
  std::vector<int> stamped_;
  bool doubleClicked_ = false;  // the release after a double click arms nothing
};

}  // namespace platform::grid
