#pragma once
// In-place editors of the grids: whether an editor's text is selected
// whole when it opens, the open editor, Escape. GUI thread.

class QAbstractItemView;
class QKeyEvent;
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
// or insert (true: the key was taken). An open editor gives up its own text
// first, in its delegate.
bool cancelsRecord(const QKeyEvent* e, DataSet* ds);

}  // namespace platform::grid
