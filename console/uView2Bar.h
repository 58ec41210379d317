#pragma once
// The control panel's filter bar without the window: the compound filters
// to offer and the rule that decides when a filter choice reloads the
// tiles. GUI thread (the data module's main connection).

#include <QString>
#include <vector>

class TdmBase;

namespace view2 {

struct TCompoundFilterItem {
  QString name;
  int cfId = 0;
};
// The compound filters by name; EConsoleError when the query fails.
std::vector<TCompoundFilterItem> CompoundFilters(TdmBase& dm);

// With the filter on, a choice reloads only when the pair (window,
// duration) differs from the one last applied.
bool FilterChoiceReloads(bool filterOn, int filterIndex, int durationIndex, int lastFilterIndex,
                         int lastDurationIndex);

}  // namespace view2
