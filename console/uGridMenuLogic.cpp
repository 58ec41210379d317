#include "uGridMenuLogic.h"

#include "grid/BandedModel.h"
#include "uFormat.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace GridMenu {

namespace {

int firstLooseBand(const pg::BandedModel& view) {
  for (const pg::Band& b : view.bands())
    if (!b.fixedLeft) return b.id;
  return -1;
}

}  // namespace

int FixedBand(const pg::BandedModel& view) {
  for (const pg::Band& b : view.bands())
    if (b.fixedLeft) return b.id;
  return -1;
}

bool FixedBandShown(const pg::BandedModel& view) {
  const pg::Band* b = view.band(FixedBand(view));
  return b != nullptr && b->visible;
}

QString FixColumn(pg::BandedModel& view, int column) {
  const int fixed = FixedBand(view);
  if (fixed < 0 || column < 0 || column >= view.columnCount()) return QString();
  pg::Column& c = view.column(column);
  if (c.band == fixed) return QString();
  if (!c.movable) return FormatText(Txt(750), {c.caption});
  c.homeBand = c.band;
  c.homeRowIndex = c.rowIndex;
  c.homeColIndex = c.colIndex;
  view.beginUpdate();
  view.moveColumn(column, fixed, 0, int(view.bandColumns(fixed).size()));
  view.setBandVisible(fixed, true);
  view.endUpdate();
  return QString();
}

void ShowFixedBand(pg::BandedModel& view, bool on) {
  const int fixed = FixedBand(view);
  if (fixed < 0) return;
  view.beginUpdate();
  if (!on) {
    // The last one first, so that each finds its place as it was.
    std::vector<int> columns = view.bandColumns(fixed);
    for (auto it = columns.rbegin(); it != columns.rend(); ++it) {
      pg::Column& c = view.column(*it);
      const pg::Band* home = view.band(c.homeBand);
      const int band = (home != nullptr && !home->fixedLeft) ? c.homeBand : firstLooseBand(view);
      if (band < 0) continue;
      const int row = std::max(0, c.homeRowIndex);
      int place = c.homeColIndex;
      int inRow = 0;
      for (int other : view.bandColumns(band))
        if (view.column(other).rowIndex == row) ++inRow;
      if (place < 0 || place > inRow) place = inRow;
      c.homeBand = band;
      view.moveColumn(*it, band, row, place);
    }
  }
  view.setBandVisible(fixed, on);
  view.endUpdate();
}

}  // namespace GridMenu
