#pragma once
// In-place editors of the grids: whether an editor's text is selected
// whole when it opens. GUI thread.

class QWidget;

namespace platform::grid {

// Leaves a text editor's text unselected, the cursor at its end, once it
// has the focus (item views select it all when they open it).
void keepTextUnselected(QWidget* editor);

}  // namespace platform::grid
