#pragma once
// The data navigator: buttons that move through a banded view's rows and
// insert, delete, edit, post, cancel or refresh its data set. A window may
// look at each action first and stop it (the delete check), and is told of
// failures. Buttons are named nbFirst ... nbRefresh. Borrows what it is
// bound to. GUI thread.

#include <QWidget>
#include <functional>
#include <map>

#include "grid/DataSet.h"

class QToolButton;

namespace platform::grid {

class BandedView;
class DataSet;

class Navigator : public QWidget {
 public:
  enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

  explicit Navigator(QWidget* parent = nullptr);

  // The view gives the row order; the data set is the view's.
  void bind(BandedView* view, DataSet* dataSet);
  void setButtonVisible(Button b, bool on);
  bool buttonVisible(Button b) const;
  QToolButton* button(Button b) const { return buttons_.at(b); }
  // False stops the action.
  void setBeforeAction(std::function<bool(Button)> hook) { before_ = std::move(hook); }
  void setErrorHandler(std::function<void(const QString&)> h) { onError_ = std::move(h); }

  // What a click does; true when the action ran without an error.
  bool perform(Button b);
  void updateButtons();

 private:
  bool move(Button b);

  BandedView* view_ = nullptr;
  DataSet* dataSet_ = nullptr;
  Subscription updates_;  // the data set bound updates the buttons
  std::map<Button, QToolButton*> buttons_;
  std::map<Button, bool> visible_;
  std::function<bool(Button)> before_;
  std::function<void(const QString&)> onError_;
};

}  // namespace platform::grid
