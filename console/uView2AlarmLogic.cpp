#include "uView2AlarmLogic.h"

#include <QSqlQuery>
#include <QStringList>
#include <cstdlib>

#include "uBase.h"
#include "uGlobal.h"
#include "uView2Logic.h"

namespace view2 {

std::optional<TAlarmCategory> AlarmCategory(const TATMParam& t, int k) {
  switch (k) {
    case 1: return TAlarmCategory{{t.Cause2, t.Cause20}, "c_id in (2,20)"};
    case 2: return TAlarmCategory{{t.Cause21, t.UPS, t.UPSFail, t.Hdwr}, "c_id in (12,15,21)"};
    case 3: return TAlarmCategory{{t.Cause3}, "c_id=3"};
    case 4: return TAlarmCategory{{t.Cause4}, "c_id=4"};
    case 5: return TAlarmCategory{{t.Cause1}, "c_id=1"};
    case 6: return TAlarmCategory{{t.SKD}, "c_id=16"};
    case 7:
      // Causes 7 to 10, 13, 14 and 17.
      return TAlarmCategory{
          {t.OPS, t.IsSensor},
          QString("c_id between %1 and %2 and (not (faa.c_id in (%3,%4,%5,%6,%7)))")
              .arg(7).arg(18).arg(11).arg(12).arg(15).arg(16).arg(18)};
    case 8: return TAlarmCategory{{t.Sensors}, "c_id=18"};
    case 9: return TAlarmCategory{{t.Cause5, t.Cause6, t.TermWrn}, "c_id in (5,6,11)"};
    default: return std::nullopt;
  }
}

QDateTime EarliestBegin(TdmBase& dm, const std::vector<qint32>& values) {
  QStringList ids;
  for (qint32 v : values) ids << QString::number(std::abs(qint64(v)));
  QSqlQuery q(dm.cBase().database());
  if (!q.exec("select min(bd) from fail_cause where fc_id in (" + ids.join(",") + ")"))
    throw EConsoleError(Glb::SqlErrorText(q));
  return q.next() && !q.value(0).isNull() ? platform::ado::columnValue(q, 0).toDateTime()
                                          : QDateTime();
}

}  // namespace view2
