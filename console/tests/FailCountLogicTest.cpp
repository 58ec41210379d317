// The failure-count report's table against the private PostgreSQL server:
// counts per object and cause over whole days with a cause at midnight,
// unticked causes and causes without a count column, the order of the rows,
// and the global table's life (made marked, dropped, swept once its
// session ended).
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "TestRole.h"
#include "ViewDatabase.h"
#include "WaitFor.h"
#include "uFailCountLogic.h"
#include "uSqlDialect.h"

namespace {

using TCause = TDateDlgExLogic::TCause;

class FailCountLogicTest : public ViewDatabase {
 protected:
  // Day D is 2026-06-29; kLoad is noon of the day after.
  static inline const QDate kD{2026, 6, 29};
  static QString at(const QDate& day, const char* time) {
    return "'" + day.toString("yyyyMMdd") + " " + time + "'";
  }
  void SetUp() override {
    ViewDatabase::SetUp();
    atm(1, "Первый");
    atm(2, "Второй");
    atm(3, "Третий");
    exec("update atm_list set terminal_id = 'T' || (10 - ac_id)");
    const int fa1 = failure(1, -3000, kOpen);
    causeAt(fa1, 1, 1, at(kD, "00:00:00"));
    causeAt(fa1, 1, 1, at(kD, "23:59:59"));
    // Midnight after D: the first moment of the next day only.
    causeAt(fa1, 1, 2, at(kD.addDays(1), "00:00:00"));
    const int fa2 = failure(2, -3000, kOpen);
    // Cause 15 has no count column of its own.
    causeAt(fa2, 2, 15, at(kD, "10:00:00"));
    causeAt(fa2, 2, 3, at(kD.addDays(-1), "23:59:59"));
  }
  void causeAt(int fa, int ac, int c, const QString& bd) {
    exec(QString("insert into fail_cause (fa_id, ac_id, c_id, bd, ed) values (%1, %2, %3, %4, "
                 "'30000101')")
             .arg(fa)
             .arg(ac)
             .arg(c)
             .arg(bd));
  }
  static QList<TCause> causes(std::initializer_list<std::pair<int, bool>> list) {
    QList<TCause> out;
    for (auto [c, ticked] : list) out.push_back({c, QString::number(c), ticked});
    return out;
  }
  // ac_id: AllCnt/c1/c2/c3 for every row, in the report's order.
  QStringList rows(TFailCountLogic& logic) {
    QSqlQuery q(dm_.cBase().database());
    EXPECT_TRUE(q.exec("select ac_id, AllCnt, c1, c2, c3 from " + logic.Table().T() + " " +
                       TFailCountLogic::kOrderBy));
    QStringList out;
    while (q.next())
      out << QString("%1:%2/%3/%4/%5")
                 .arg(q.value(0).toInt())
                 .arg(q.value(1).toInt())
                 .arg(q.value(2).toInt())
                 .arg(q.value(3).toInt())
                 .arg(q.value(4).toInt());
    return out;
  }
  // A marked table whose console has ended: made on a login of its own,
  // which then closes.
  QString endedTable(const QString& connection) {
    TdmBase other;
    QString error;
    EXPECT_TRUE(other.Open(connection, &error)) << error.toStdString();
    auto table = std::make_unique<TGlobalTable>(other);
    table->Create("select 1 as x");
    const QString name = table->Name();
    QSqlQuery backend(other.cBase().database());
    EXPECT_TRUE(backend.exec("select pg_backend_pid()") && backend.next());
    const QString pid = backend.value(0).toString();
    backend.finish();
    other.Close();
    table.reset();  // its drop finds the connection closed
    EXPECT_TRUE(waitFor([&] {
      return scalar("select count(*) from pg_stat_activity where pid = " + pid).toInt() == 0;
    }));
    return name;
  }
  bool tableExists(const QString& name) {
    return scalar("select count(*) from pg_class where relname = " + Glb::QuotedSQL(name))
               .toInt() == 1;
  }
};

// Each range counts the causes that began in it, each object its own; a
// cause at midnight falls in the day it starts and in no other.
TEST_F(FailCountLogicTest, WholeDaysCountACauseAtMidnightOnce) {
  const struct {
    const char* name;
    QDate from, to;
    QStringList expected;  // by AllCnt descending, then Terminal_id
  } cases[] = {
      {"the day D", kD, kD, {"1:2/2/0/0", "2:1/0/0/0", "3:0/0/0/0"}},
      {"the day after D", kD.addDays(1), kD.addDays(1), {"1:1/0/1/0", "3:0/0/0/0", "2:0/0/0/0"}},
      {"D and the day after", kD, kD.addDays(1), {"1:3/2/1/0", "2:1/0/0/0", "3:0/0/0/0"}},
      {"the day before D", kD.addDays(-1), kD.addDays(-1), {"2:1/0/0/1", "3:0/0/0/0", "1:0/0/0/0"}},
  };
  TFailCountLogic logic(dm_);
  logic.CreateTable();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logic.Fill(c.from, c.to, causes({{1, true}, {2, true}, {3, true}}));
    EXPECT_EQ(rows(logic), c.expected);
  }
}

// An unticked cause is hidden and keeps 0 while all causes count in
// AllCnt; a cause without a count column is neither counted into a column
// nor shown or hidden.
TEST_F(FailCountLogicTest, UntickedCausesHideAndCausesWithoutAColumnAreSkipped) {
  TFailCountLogic logic(dm_);
  logic.CreateTable();
  const int before = logic.Statements();
  const auto shown = logic.Fill(kD, kD.addDays(1), causes({{1, false}, {15, true}, {2, true}}));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].c_id, 1);
  EXPECT_FALSE(shown[0].visible);
  EXPECT_EQ(shown[1].c_id, 2);
  EXPECT_TRUE(shown[1].visible);
  // Delete, insert, all causes, and cause 2 alone.
  EXPECT_EQ(logic.Statements() - before, 4);
  EXPECT_EQ(rows(logic), (QStringList{"1:3/0/1/0", "2:1/0/0/0", "3:0/0/0/0"}));
}

// The report's table is a marked global table, dropped with the report; a
// table whose console ended is swept, a running console's stays.
TEST_F(FailCountLogicTest, TheGlobalTableGoesWithItsReportOrItsSession) {
  QString name;
  {
    TFailCountLogic logic(dm_);
    logic.CreateTable();
    name = logic.Table().Name();
    EXPECT_TRUE(name.startsWith("##T"));
    EXPECT_EQ(name.size(), 3 + 32);
    EXPECT_TRUE(tableExists(name));
  }
  EXPECT_FALSE(tableExists(name));

  TdmBase other;
  QString error;
  ASSERT_TRUE(other.Open(database_->connectionString(), &error)) << error.toStdString();
  auto ended = std::make_unique<TGlobalTable>(other);
  ended->Create("select 1 as x");
  const QString endedName = ended->Name();
  QSqlQuery backend(other.cBase().database());
  ASSERT_TRUE(backend.exec("select pg_backend_pid()") && backend.next());
  const QString pid = backend.value(0).toString();
  backend.finish();
  TGlobalTable running(dm_);
  running.Create("select 1 as x");
  other.Close();
  // The server ends the session a moment after the connection closes.
  ASSERT_TRUE(waitFor([&] {
    return scalar("select count(*) from pg_stat_activity where pid = " + pid).toInt() == 0;
  }));
  EXPECT_EQ(TGlobalTable::SweepStale(dm_, &error), 1) << error.toStdString();
  EXPECT_FALSE(tableExists(endedName));
  EXPECT_TRUE(tableExists(running.Name()));
  EXPECT_EQ(TGlobalTable::SweepStale(dm_, &error), 0);
  // Its maker's drop now finds nothing to drop.
  ended.reset();
}

// Consoles logged in as other roles: to a login that is not a superuser the
// server hides when their sessions began. Their live tables are not stale,
// their ended ones are not this login's to drop, and a drop the server
// refuses is logged while the sweep goes on and the report still opens.
TEST_F(FailCountLogicTest, ALoginWithoutSuperuserRightsSweepsOnlyItsOwnEndedTables) {
  TTestRole role(database_->connectionString());
  ASSERT_TRUE(role.ok());
  const QString endedOfOther = endedTable(database_->connectionString());
  const QString endedOwn = endedTable(role.connectionString());
  const QString refusedOwn = endedTable(role.connectionString());
  exec("create view zrn_depends as select * from " + sqld::Table(refusedOwn));
  TGlobalTable runningOfOther(dm_);
  runningOfOther.Create("select 1 as x");

  TdmBase op;
  QString error;
  ASSERT_TRUE(op.Open(role.connectionString(), &error)) << error.toStdString();
  EXPECT_EQ(TGlobalTable::SweepStale(op, &error), 1);
  EXPECT_TRUE(error.contains("zrn_depends")) << error.toStdString();
  EXPECT_FALSE(tableExists(endedOwn));
  EXPECT_TRUE(tableExists(refusedOwn));
  EXPECT_TRUE(tableExists(endedOfOther));
  EXPECT_TRUE(tableExists(runningOfOther.Name()));
  {
    TFailCountLogic logic(op);
    EXPECT_NO_THROW(logic.CreateTable());
    EXPECT_TRUE(tableExists(logic.Table().Name()));
  }
  op.Close();

  exec("drop view zrn_depends; drop table " + sqld::Table(refusedOwn) + "; drop table " +
       sqld::Table(endedOfOther));
}

}  // namespace
