#pragma once
// In-place editors of the grids: whether an editor's text is selected
// whole when it opens, the open editor, Escape. GUI thread.

class QAbstractItemView;
class QKeyEvent;
class QModelIndex;
class QWidget;

namespace platform::grid {

// Leaves a text editor's text unselected, the cursor at its end, once it
// has the focus (item views select it all when they open it).
void keepTextUnselected(QWidget* editor);

// The editor a view has open (the viewport's child that holds the focus or
// covers the current cell); nullptr when none is.
QWidget* openEditorOf(const QAbstractItemView* view);

class DataSet;

// Escape pressed in a grid with no editor open: gives up the data set's edit
// or insert, or in browse the editor open over it in another view (true:
// the key was taken). An open editor gives up its own text first, in its
// delegate.
bool cancelsRecord(const QKeyEvent* e, DataSet* ds);

// Before a key or a click moves a view off its current cell (to: where it
// lands, invalid off the cells): the data set's open editor, this view's
// or another's, gives its text to its record; true when the text is
// refused, which keeps the focus where it was typed.
bool keepsTyping(DataSet* ds, const QModelIndex& current, const QModelIndex& to);
// Where a moving key takes the view: nowhere (current) when the key goes
// nowhere, which leaves the key to the window (Down on the record editor's
// last row posts), or when what is typed keeps the focus.
QModelIndex movedTo(DataSet* ds, const QModelIndex& current, const QModelIndex& to);

}  // namespace platform::grid
