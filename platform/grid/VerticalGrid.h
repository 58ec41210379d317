#pragma once
// The vertical grid's widget (the inspector): the data set's current record
// field by field, captions on the left, editors always at hand. Borrows its
// model. GUI thread.

#include <QTableView>
#include <functional>

#include "grid/DataSet.h"
#include "grid/VerticalGridModel.h"

namespace platform::grid {

class DataSet;
class VerticalItemModel;

class VerticalGrid : public QTableView {
 public:
  explicit VerticalGrid(QWidget* parent = nullptr);
  ~VerticalGrid() override;
  using QTableView::edit;

  void setGridModel(VerticalGridModel* model);
  VerticalGridModel* gridModel() const { return model_; }
  // After rows were added or removed, or the data set moved.
  void rebuild();
  void setRowHeaderWidth(int width);
  // Closes the open editor, its value taken or dropped.
  void closeOpenEditor(bool accept);
  // Takes the open editor's value and closes it; false (the editor left
  // open, the box shown) when its text is refused.
  bool takeOpenEditor();
  // The model row shown at a view row, -1.
  int modelRow(int viewRow) const;
  void setErrorHandler(std::function<void(const QString&)> h) { onError_ = std::move(h); }
  // Whether an editor opens with its whole text selected.
  void setAutoSelect(bool on) { autoSelect_ = on; }
  bool autoSelect() const { return autoSelect_; }
  // Asked first when Enter is pressed in an editor (its value taken);
  // true when it took the key, else the next row's editor opens.
  void setEnterHook(std::function<bool(Qt::KeyboardModifiers)> hook) {
    enterHook_ = std::move(hook);
  }
  const std::function<bool(Qt::KeyboardModifiers)>& enterHook() const { return enterHook_; }
  void reportError(const QString& text) const;

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  // The focus arriving (after every box too) takes no text typed elsewhere.
  void focusInEvent(QFocusEvent* e) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

 private:
  VerticalGridModel* model_ = nullptr;
  VerticalItemModel* items_ = nullptr;  // child QObject
  Subscription repaints_;                // the data set shown tells us to repaint
  std::function<void(const QString&)> onError_;
  std::function<bool(Qt::KeyboardModifiers)> enterHook_;
  bool autoSelect_ = true;
  bool arriving_ = false;  // in focusInEvent
};

}  // namespace platform::grid
