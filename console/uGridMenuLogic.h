#pragma once
// What the grid header menu's own operations do to a banded grid's model,
// without a display: fixing a column to the left band and unfixing, the
// fixed band's state, and which operations a set of menu flags offers.
// A column keeps its home band and place in properties of its own, so
// that unfixing puts it back whatever its tag holds (the tag stays the
// window's: the inspector reads it). Thread: owner of the model.

#include <QString>

namespace platform::grid {
class BandedModel;
}

// The operations' flags, added up in a grid's menu flags.
enum TGridMenuFlag : int {
  gmFixedCols = 1,
  gmFixCol = 2,
  gmVslCols = 4,
  gmFindSubStr = 8,
  gmNewItemRow = 16,
  gmBandHeaders = 32,
  gmExport = 64,
  gmStorer = 128,
  gmFont = 256,
  gmCalcSelect = 512,
  gmGroupTree = 1024,
};

namespace GridMenu {

// The flags of a list window: all but the layout submenu.
inline constexpr int kListWindowFlags = 1919;

// The first band fixed to the left; -1 when the view has none.
int FixedBand(const platform::grid::BandedModel& view);
// There is such a band and it is shown.
bool FixedBandShown(const platform::grid::BandedModel& view);
// Moves the column to the end of the fixed band and shows the band; its
// home is kept first. Text 750 with its caption when the column may not
// move; empty when done or when there is nothing to do.
QString FixColumn(platform::grid::BandedModel& view, int column);
// Shows the fixed band, or hides it after its columns went home, the last
// first, each to its place in its home band (a column whose home is the
// fixed band itself goes to the first band that is not fixed).
void ShowFixedBand(platform::grid::BandedModel& view, bool on);

}  // namespace GridMenu
