#pragma once
// fVslCol: the one column-visibility dialog every grid shares. It shows a
// grid's bands and columns as a tree with tick images and lets the operator
// show, hide, move and group them; the rules are TVslColLogic's and act on
// the grid at once. Made once, parented to the main window. GUI thread.

#include <QDialog>
#include <memory>
#include <optional>

#include "uVslColLogic.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfVslCol : public QDialog {
 public:
  explicit TfVslCol(QWidget* parent = nullptr);
  ~TfVslCol() override;

  // Fills the tree for view and shows the dialog modally.
  void ShowFor(platform::grid::BandedModel& view);
  // Fills the tree without showing (what ShowFor does first).
  void Load(platform::grid::BandedModel& view);
  QTreeWidget* tree() const { return tv_; }
  // The node an item stands for.
  static TVslNode NodeOf(const QTreeWidgetItem* item);
  TVslColLogic* logic() const { return logic_.get(); }

  void btUnCheckClick();
  void btCheckAllClick();
  void btAddClick();
  void btDelClick();
  // A click on an item's image.
  void ImageClicked(QTreeWidgetItem* item);
  // A drop of the selected item on target; false when refused.
  bool DropOn(QTreeWidgetItem* target);

 protected:
  void keyReleaseEvent(QKeyEvent* e) override;
  void done(int r) override;

 private:
  void buildUi();
  void refill();
  std::optional<TVslNode> selectedNode() const;

  std::unique_ptr<TVslColLogic> logic_;
  QTreeWidget* tv_ = nullptr;
  QPushButton* btUnCheck_ = nullptr;
  QPushButton* btCheckAll_ = nullptr;
  QPushButton* btAdd_ = nullptr;
  QPushButton* btDel_ = nullptr;
};

// The shared dialog, made on first use with the main window as its parent.
TfVslCol& VslColDialog(QWidget* anyWindow);
