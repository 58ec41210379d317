#pragma once
// The control panel's tiles computed by one SQL query, straight from the
// failure tables as the panel's rules read (one tile per ac_id, from its
// first row in atm_list): the tests' and the benchmark's check of the
// panel's load. Thread: the connection's.

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <vector>

#include "uGlobal.h"
#include "uView2Logic.h"

inline QString View2OracleSql(const QDateTime& displayTime, bool showIgnored) {
  const QString recent = "timestamp '" + Glb::DateTimeToSQL(displayTime.addSecs(-300)) + "'";
  struct TCat {
    const char* name;
    const char* condition;
  };
  const TCat cats[] = {{"isSensor", "(c_id between 7 and 18) and c_id not in (11,12,15,16,17,18)"},
                       {"TermWrn", "c_id=11"},
                       {"UPS", "c_id=12 and ht_id in (200,202,203,204,206,213)"},
                       {"UPSFail", "c_id=12 and not (ht_id in (200,202,203,204,206,213))"},
                       {"Hdwr", "c_id=15"},
                       {"SKD", "c_id=16"},
                       {"OPS", "c_id=17"},
                       {"Sensors", "c_id=18"}};
  QString aggregates, columns;
  for (const auto& c : cats) {
    aggregates += QString(
                      ", bool_or(closedate is null and %1) as %2_h"
                      ", min(fc_id) filter (where closedate is null and %1) as %2_o"
                      ", bool_or(closedate>%3 and %1) as %2_r"
                      ", min(fc_id) filter (where closedate>%3 and %1) as %2_a")
                      .arg(c.condition, c.name, recent);
    // An open alarm without a cause id leaves nothing lit; one whose id is
    // 0 lets an accepted alarm show.
    columns += QString(
                   ", case when a.%1_h and (a.%1_o is null or a.%1_o<>0) then coalesce(a.%1_o, 0)"
                   " when a.%1_r then coalesce(-a.%1_a, 0) else 0 end")
                   .arg(c.name);
  }
  QString slotCols;
  for (int c : {1, 2, 20, 3, 4, 21, 5, 6})
    slotCols += QString(", coalesce(max(v) filter (where c_id=%1), 0)").arg(c);
  return "with a as (select ac_id" + aggregates +
         " from fail_atm_alarm where closedate is null or closedate>" + recent +
         " group by ac_id),"
         " s as (select distinct on (fa.ac_id, fc.c_id) fa.ac_id, fc.c_id,"
         " case when exists (select 1 from fail_atm_alarm x where x.closedate is null and"
         " x.fc_id=fc.fc_id) then fc.fc_id else -fc.fc_id end as v"
         " from fail_atm fa join fail_cause fc on fc.fa_id=fa.fa_id and fc.ed='30000101'"
         " where fa.ed='30000101' and fc.c_id in (1,2,3,4,5,6,20,21)"
         " order by fa.ac_id, fc.c_id, fc.bd, fc.fc_id),"
         " ss as (select ac_id" +
         slotCols +
         " from s group by ac_id)"
         " select l.ac_id, l.name, w.hastowatch" +
         columns +
         ", ss.* from (select distinct on (ac_id) * from atm_list order by ac_id, id) l"
         " join vfaildata2watch w on w.ac_id=l.ac_id"
         " left join a on a.ac_id=l.ac_id left join ss on ss.ac_id=l.ac_id where " +
         (showIgnored ? "" : "not ") +
         "exists (select 1 from atm_ignore i where i.ai_ac_id=l.ac_id) order by l.name, l.ac_id";
}

// The tiles in panel order; empty with a failed test when the query fails.
inline std::vector<TATMParam> View2OracleTiles(QSqlDatabase db, const QDateTime& displayTime,
                                               bool showIgnored) {
  std::vector<TATMParam> out;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(View2OracleSql(displayTime, showIgnored))) return out;
  while (q.next()) {
    TATMParam t;
    t.AcId = q.value(0).toInt();
    t.ObjectName = q.value(1).toString();
    t.HasToWatch = q.value(2).toInt();
    qint32* cats[] = {&t.IsSensor, &t.TermWrn, &t.UPS, &t.UPSFail,
                      &t.Hdwr,     &t.SKD,     &t.OPS, &t.Sensors};
    for (int i = 0; i < 8; ++i) *cats[i] = q.value(3 + i).toInt();
    qint32* slotCols[] = {&t.Cause1, &t.Cause2,  &t.Cause20, &t.Cause3,
                          &t.Cause4, &t.Cause21, &t.Cause5,  &t.Cause6};
    for (int i = 0; i < 8; ++i) *slotCols[i] = q.value(12 + i).toInt();
    out.push_back(std::move(t));
  }
  return out;
}
