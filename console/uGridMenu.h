#pragma once
// The grid header menu: the operations a right click on a column header
// offers, in the order the menu shows them. The stock ones (sorting,
// grouping and the group-by box, footer and group footers, alignment, best
// fit) come first, three of them replaced by the
// console's (groups submenu for the column chooser, summaries of the
// selection for remove-column, a best fit of all columns without the
// separator); then the console's own, each shown only when the menu flags
// hold its flag. Export and layout items act on a list window only. The
// registry is a table built once; a menu is built from it for one column
// of one view. GUI thread.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QWidget;
class TfRef;
namespace platform::grid {
class BandedView;
}

struct TGridMenuContext {
  platform::grid::BandedView* view = nullptr;
  int column = -1;       // the model column the menu was opened on
  TfRef* owner = nullptr;  // the list window that owns the grid, if it is one
  QWidget* form = nullptr;  // the window that owns the grid
  int flags = 0;
};

struct TGridMenuOperation {
  const char* className;  // the action's object name
  int flag = 0;           // 0: a stock item, or an item of a submenu
  const char* parent = nullptr;  // the submenu it is shown in
  bool separator = false;        // a line before it
  bool submenu = false;
  std::function<QString()> caption;
  std::function<bool(const TGridMenuContext&)> shown;    // besides its flag
  std::function<bool(const TGridMenuContext&)> checked;  // has a tick mark
  std::function<void(const TGridMenuContext&, bool wasChecked)> click;
};

// The registered operations, in menu order.
const std::vector<TGridMenuOperation>& GridMenuOperations();

// The menu for one column (parented to parent); items a column of this
// view may not get are left out.
QMenu* BuildGridMenu(const TGridMenuContext& context, QWidget* parent);
