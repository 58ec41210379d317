#pragma once
// The store procedure of a banded grid: its columns, bands and sort with the
// view's options (band headers, new-item row, footer, group-by box, summary
// over the selection, font), as name=value lines of one layout section.
// Thread: GUI.

#include <QStringList>

namespace platform::grid {
class BandedModel;
class BandedView;
}  // namespace platform::grid

// load false: the lines of the grid, false while it has no columns (nothing
// of the operator's to keep). load true: applied from the lines, false when
// they do not fit the grid. inserts: the view takes new rows.
bool StoreGridLayout(platform::grid::BandedView& view, platform::grid::BandedModel& model,
                     bool load, QStringList& lines, bool inserts);
