#include "uDateDlgExLogic.h"

#include <QSqlQuery>
#include <QVariant>
#include <optional>

#include "uAppData.h"
#include "uBase.h"
#include "uClock.h"
#include "uGlobal.h"

namespace {

std::optional<QDate> dayOf(const QString& text) {
  try {
    return AppData::ParseDateTime(text).date();
  } catch (const EConsoleError&) {
    return std::nullopt;
  }
}

}  // namespace

QList<TDateDlgExLogic::TCause> TDateDlgExLogic::LoadCauses(TdmBase& dm, QString* error) {
  QList<TCause> causes;
  if (!dm.IsOpen()) return causes;
  QSqlQuery& q = dm.qGet();
  try {
    Glb::ReopenQuery(q, "select c_id,CauseName from causes order by OrdIdx");
    while (q.next()) causes.append({q.value(0).toInt(), q.value(1).toString(), true});
  } catch (const EConsoleError& e) {
    if (error != nullptr) *error = e.message();
  }
  q.finish();
  return causes;
}

void TDateDlgExLogic::DefaultRange(QString& from, QString& to) {
  if (dayOf(from)) return;
  const QString yesterday = consoleClock().now().date().addDays(-1).toString("dd.MM.yyyy");
  from = yesterday;
  to = yesterday;
}

int TDateDlgExLogic::CheckRange(const QString& from, const QString& to) {
  const std::optional<QDate> f = dayOf(from);
  if (!f) return 425;
  const std::optional<QDate> t = dayOf(to);
  if (!t) return 426;
  return *f > *t ? 427 : 0;
}
