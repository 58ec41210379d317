#include "uFailCountLogic.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

#include "uBase.h"
#include "uGlobal.h"
#include "uSqlDialect.h"
#include "uTransaction.h"

namespace {

QString countColumns(const QString& each) {
  QStringList parts;
  for (int c : TFailCountLogic::kCountColumns)
    parts << QString(each).replace("%c", TFailCountLogic::CountField(c));
  return parts.join(",");
}

}  // namespace

bool TFailCountLogic::HasCountColumn(int c_id) {
  return std::find(kCountColumns.begin(), kCountColumns.end(), c_id) != kCountColumns.end();
}

TFailCountLogic::TFailCountLogic(TdmBase& dm) : dm_(dm), table_(dm) {}

QString TFailCountLogic::Select() const { return "select * from " + table_.T(); }

void TFailCountLogic::CreateTable() {
  QString error;
  // Housekeeping only: the report's own table does not depend on it.
  if (TGlobalTable::SweepStale(dm_, &error) < 0) Glb::WriteLog(error, 1);
  table_.Create("select 0 as id,ac_id,name,Terminal_id,0 as AllCnt," + countColumns("0 as %c") +
                " from atm_list limit 0");
}

void TFailCountLogic::exec(const QString& sql, const QDate& from, const QDate& to, int c_id) {
  QSqlQuery q(dm_.cBase().database());
  if (!q.prepare(sql)) throw EConsoleError(Glb::SqlErrorText(q));
  if (sql.contains(":from")) {
    // As text: a timestamp without a zone must not move with the session's.
    q.bindValue(":from", Glb::DateTimeToSQL(RangeStart(from)));
    q.bindValue(":to", Glb::DateTimeToSQL(RangeEnd(to)));
  }
  if (c_id >= 0) q.bindValue(":c", c_id);
  ++statements_;
  if (!q.exec()) throw EConsoleError(Glb::SqlErrorText(q));
}

std::vector<TFailCountLogic::TColumnShow> TFailCountLogic::Fill(
    const QDate& from, const QDate& to, const QList<TDateDlgExLogic::TCause>& causes) {
  const QString t = table_.T();
  // Counted per object row: the row being updated names the object.
  const QString count =
      "(select count(*) from fail_cause as fc where fc.ac_id=tbl.ac_id"
      " and fc.bd >= cast(:from as timestamp) and fc.bd < cast(:to as timestamp)";
  std::vector<TColumnShow> shown;
  TTransactionGuard transaction(dm_.cBase().database());
  exec("delete from " + t, from, to);
  exec("insert into " + t + "(id,ac_id,name,Terminal_id,AllCnt," + countColumns("%c") + ")" +
           " select id,ac_id,name,Terminal_id,0," + countColumns("0") + " from " + sqld::kObjects +
           " as al",
       from, to);
  exec("update " + t + " as tbl set AllCnt=" + count + ")", from, to);
  for (const TDateDlgExLogic::TCause& c : causes) {
    // A cause without a column has nothing to count into or show.
    if (!HasCountColumn(c.c_id)) continue;
    if (c.ticked)
      exec("update " + t + " as tbl set " + CountField(c.c_id) + "=" + count + " and fc.c_id=:c)",
           from, to, c.c_id);
    shown.push_back({c.c_id, c.ticked});
  }
  transaction.commit();
  return shown;
}
