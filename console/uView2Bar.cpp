#include "uView2Bar.h"

#include <QSqlQuery>
#include <QVariant>

#include "uBase.h"
#include "uGlobal.h"

namespace view2 {

std::vector<TCompoundFilterItem> CompoundFilters(TdmBase& dm) {
  std::vector<TCompoundFilterItem> items;
  if (!dm.IsOpen()) return items;
  QSqlQuery q(dm.cBase().database());
  q.setForwardOnly(true);
  Glb::ReopenQuery(q, "select FilterName, cf_id from compound_filter order by FilterName");
  while (q.next()) items.push_back({q.value(0).toString(), q.value(1).toInt()});
  return items;
}

bool FilterChoiceReloads(bool filterOn, int filterIndex, int durationIndex, int lastFilterIndex,
                         int lastDurationIndex) {
  return filterOn && (filterIndex != lastFilterIndex || durationIndex != lastDurationIndex);
}

}  // namespace view2
