#pragma once
// What a click on a lit alarm icon of a control-panel tile asks for: the
// tile's values of that alarm category with the cause filter of the
// journal, and the earliest begin of the failures they name, from which the
// journal lists the object's alarms. GUI thread (the data module's).

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class TdmBase;
struct TATMParam;

namespace view2 {

struct TAlarmCategory {
  std::vector<qint32> values;  // failure-cause ids, signed as on the tile
  QString causeFilter;         // a condition on faa.c_id, without "faa."
};

// Category k (1 to 9, as GetTypeGrAlarm gives it) of the tile; nothing for
// other k.
std::optional<TAlarmCategory> AlarmCategory(const TATMParam& tile, int k);

// The earliest begin of the failure causes whose ids are the absolute
// values; invalid when none is left. EConsoleError when the query fails.
QDateTime EarliestBegin(TdmBase& dm, const std::vector<qint32>& values);

}  // namespace view2
