#pragma once
// The rules of the control panel's mouse and toolbar actions without the
// window: what a mouse action on the grid comes to, the move of the marked
// objects into or out of the ignore list, and the reference windows of the
// tables menu. GUI thread (the data module's main connection).

#include <Qt>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

class TdmBase;
class TView2Logic;
struct TATMParam;

namespace view2 {

enum class TMouseEffect {
  None,        // nothing happens
  ToggleMark,  // Shift + left click on a tile
  DetailInfo,  // left click or double click: the journal or the decoding
  Menu,        // right button released on a tile, away from its icons
};
// button: the one pressed or released; onTile: the cell holds a tile;
// hitPosition: the icon place under the remembered point (0: none).
TMouseEffect MouseEffect(Qt::MouseButton button, bool doubleClick, Qt::KeyboardModifiers mods,
                         bool onTile, int hitPosition);

// The ignore toggle's statements for the marked tiles, in tile order: out
// of the list when it shows the ignored objects, into it otherwise. A
// statement's error is dropped (the object is already there, or gone);
// changed runs after each one that changed the list; every mark is cleared.
// Answers the ac_ids that moved.
std::vector<int> MoveMarked(TdmBase& dm, TView2Logic& logic, bool showIgnored,
                            const std::function<void(int acId)>& changed);

// The failure-cause ids behind the lit slots and categories of a tile, in
// the record's order, signed as on the tile (EarliestBegin takes them).
std::vector<qint32> FailIds(const TATMParam& tile);
// The time of the data (sys_constant.LastLoad), the clock's when NULL.
QDateTime LoadTime(TdmBase& dm);

// The form name asked for by a tables menu item's tag; empty for none (the
// separator, tag -1).
QString RefFormName(int tag);
// The items of the tables menu with their tags, in menu order.
struct TRefItem {
  const char* name;
  int tag;
};
const std::vector<TRefItem>& RefItems();

}  // namespace view2
