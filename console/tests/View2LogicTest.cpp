// The control panel's tile data, loaded from the database.
#include <QDir>
#include <QFile>

#include "LoaderSim.h"
#include "TestRole.h"
#include "View2Oracle.h"
#include "ViewDatabase.h"
#include "uFormat.h"
#include "uSqlDialect.h"
#include "uTransaction.h"
#include "uView2Logic.h"

namespace {

class View2LogicTest : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    if (HasFatalFailure()) return;
    logic_ = std::make_unique<TView2Logic>(dm_);
  }
  const TATMParam& tile(int ac) {
    for (const auto& t : logic_->Tiles())
      if (t.AcId == ac) return t;
    static const TATMParam none;
    ADD_FAILURE() << "no tile for " << ac;
    return none;
  }
  std::vector<int> tileIds() {
    std::vector<int> out;
    for (const auto& t : logic_->Tiles()) out.push_back(t.AcId);
    return out;
  }
  QString log() {
    QString text;
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) {
      QFile f(dir_.filePath(name));
      if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
  }

  std::unique_ptr<TView2Logic> logic_;
};

TEST_F(View2LogicTest, AlarmCategoriesLightOnlyTheirOwnTiles) {
  // Each object has alarms of one kind: (c_id, device, accepted minutes
  // before the load or open), and the category it must light with its sign.
  struct TAlarm {
    int c, ht;
    double closed;
  };
  struct Case {
    int ac;
    std::vector<TAlarm> alarms;
    qint32 TATMParam::*category;
    int sign;
  };
  const Case cases[] = {
      {1, {{7, 31, kOpen}, {9, 34, -2}}, &TATMParam::IsSensor, 1},
      {2, {{16, 40, -4}}, &TATMParam::SKD, -1},
      {3, {{16, 40, -6}}, nullptr, 0},
      {4, {{12, 202, kOpen}}, &TATMParam::UPS, 1},
      {5, {{12, 201, kOpen}}, &TATMParam::UPSFail, 1},
      {6, {{11, 34, -1}}, &TATMParam::TermWrn, -1},
      {7, {{15, 20, kOpen}, {15, 21, -1}}, &TATMParam::Hdwr, 1},
      {8, {{17, 41, kOpen}}, &TATMParam::OPS, 1},
      {9, {{18, 32, -3}}, &TATMParam::Sensors, -1},
      {10, {{13, 267, kOpen}}, &TATMParam::IsSensor, 1},
      {11, {}, nullptr, 0},
      // Accepted exactly five minutes before the load: no longer recent.
      {12, {{16, 40, -5}}, nullptr, 0},
      {13, {{12, 213, kOpen}}, &TATMParam::UPS, 1},
  };
  qint32 TATMParam::*all[] = {&TATMParam::IsSensor, &TATMParam::TermWrn, &TATMParam::UPS,
                              &TATMParam::UPSFail,  &TATMParam::Hdwr,    &TATMParam::SKD,
                              &TATMParam::OPS,      &TATMParam::Sensors};
  for (const auto& c : cases) {
    atm(c.ac, QString("atm %1").arg(c.ac, 2, 10, QChar('0')));
    int fc = c.ac * 100 + 50;
    for (const auto& a : c.alarms) {
      alarm(c.ac, a.c, fc, -30, a.closed, a.ht);
      fc -= 10;
    }
  }
  ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
  ASSERT_EQ(logic_->Tiles().size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ac);
    const TATMParam& t = tile(c.ac);
    for (auto column : all) {
      if (column != c.category) {
        EXPECT_EQ(t.*column, 0);
        continue;
      }
      // The open alarm outranks the accepted one; the value is the
      // smallest cause id of the alarms of that state.
      int expected = 0;
      int fc = c.ac * 100 + 50;
      for (const auto& a : c.alarms) {
        const bool open = a.closed >= kOpen;
        if ((c.sign > 0) == open) expected = fc;
        fc -= 10;
      }
      EXPECT_EQ(t.*column, c.sign * expected);
    }
  }
  EXPECT_EQ(logic_->CountCaption(), FormatText(Txt(103), {13, 13}));
  EXPECT_EQ(logic_->DisplayTime(), kLoad);
}

TEST_F(View2LogicTest, CauseSlotsHoldTheEarliestOpenCauseWithTheAlarmsSign) {
  atm(1, "a");
  atm(2, "b");
  const int fa = failure(1, -120, kOpen);
  const int link = cause(fa, 1, 2, -120, kOpen);
  const int alarmId = alarm(1, 2, link, -120, kOpen);
  const int sw10 = cause(fa, 1, 3, -120, kOpen);
  cause(fa, 1, 3, -60, kOpen);
  cause(fa, 1, 3, -200, -130);   // over
  cause(fa, 1, 9, -100, kOpen);  // no slot
  const int old = failure(2, -500, -400);
  cause(old, 2, 1, -500, -400);
  ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
  EXPECT_EQ(tile(1).Cause2, link);
  EXPECT_EQ(tile(1).Cause3, -sw10);
  EXPECT_EQ(tile(1).Cause1, 0);
  EXPECT_EQ(tile(2).Cause1, 0);
  exec(QString("update fail_atm_alarm set closedate=%1 where faa_id=%2").arg(ts(-1)).arg(alarmId));
  ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
  EXPECT_EQ(tile(1).Cause2, -link);
}

TEST_F(View2LogicTest, IgnoredObjectsFilterAndLoadTime) {
  for (int ac : {1, 2, 3, 4}) atm(ac, QString("atm %1").arg(ac));
  exec("insert into atm_ignore (ai_ac_id) values (3)");
  failure(2, -60, kOpen);
  failure(4, -300, -200);
  ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
  EXPECT_EQ(tileIds(), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(logic_->CountCaption(), FormatText(Txt(103), {3, 3}));
  EXPECT_EQ(logic_->LastFilterIndex, -1);

  logic_->SetShowIgnored(true);
  ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
  EXPECT_EQ(tileIds(), (std::vector<int>{3}));
  EXPECT_EQ(logic_->CountCaption(), FormatText(Txt(103), {1, 1}));

  logic_->SetShowIgnored(false);
  logic_->SetFilterOn(true);
  ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
  EXPECT_EQ(tileIds(), (std::vector<int>{2}));
  EXPECT_EQ(logic_->CountCaption(), FormatText(Txt(103), {1, 3}));
  EXPECT_EQ(scalar("select id from " + sqld::Table(logic_->TempTable())).toInt(), 0);

  // Without a load time the workstation's clock stands in, for the alarm
  // bound as well.
  exec("update sys_constant set lastload=null");
  exec(
      "insert into fail_atm_alarm (date, closedate, ac_id, c_id, fc_id) values "
      "('20260701 09:00:00', '20260701 09:27:00', 1, 16, 77)");
  logic_->SetFilterOn(false);
  ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
  EXPECT_EQ(logic_->DisplayTime(), clock_.now());
  EXPECT_EQ(tile(1).SKD, -77);
  EXPECT_EQ(logic_->TimeText(), TView2Logic::TimeTextOf(clock_.now()));
  EXPECT_TRUE(logic_->TimeText().contains(QString::fromUtf8("1 июл. 09:30:00")))
      << logic_->TimeText().toStdString();
}

// An open alarm without a cause id, or with 0, beside an alarm accepted a
// moment ago: nothing is lit in the first case, the answered alarm in the
// second. The one query agrees.
TEST_F(View2LogicTest, OpenAlarmsWithoutACauseIdBesideAnAcceptedOne) {
  struct Case {
    const char* name;
    const char* openFc;  // SQL value of the open alarm's fc_id
    qint32 expected;
  } cases[] = {
      {"a: null", "null", 0},
      {"b: zero", "0", -900180},
      {"c: an id", "900007", 900007},
  };
  int ac = 1;
  for (const Case& c : cases) {
    atm(ac, c.name);
    exec(QString("insert into fail_atm_alarm (date, closedate, ac_id, c_id, ht_id, fc_id) values "
                 "(%1, null, %2, 16, 0, %3), (%1, %4, %2, 16, 0, 900180)")
             .arg(ts(-30))
             .arg(ac)
             .arg(c.openFc)
             .arg(ts(-2)));
    ++ac;
  }
  ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
  const auto oracle = View2OracleTiles(dm_.cBase().database(), logic_->DisplayTime(), false);
  ASSERT_EQ(oracle.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(tile(int(i) + 1).SKD, cases[i].expected);
    EXPECT_EQ(oracle[i].SKD, cases[i].expected);
  }
}

// An ac_id that atm_list holds twice is one object: one tile, with the
// name of the row added first, counted once, lit once, in its place by
// that name; the panel's table holds it once as well.
TEST_F(View2LogicTest, AnObjectListedTwiceHasOneTile) {
  atm(1, "b");
  atm(2, "d");
  atm(1, "a second row");
  atm(3, "c");
  atm(3, "c");
  const int fa = failure(1, -60, kOpen);
  const int fc = cause(fa, 1, 2, -60, kOpen);
  alarm(1, 2, fc, -60, kOpen);
  alarm(1, 16, fc, -30, kOpen);
  for (bool filter : {false, true}) {
    SCOPED_TRACE(filter ? "filter on" : "filter off");
    logic_->SetFilterOn(filter);
    ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
    if (!filter) {
      EXPECT_EQ(tileIds(), (std::vector<int>{1, 3, 2}));
      EXPECT_EQ(tile(1).ObjectName, "b");
      EXPECT_EQ(logic_->CountCaption(), FormatText(Txt(103), {3, 3}));
      const auto oracle = View2OracleTiles(dm_.cBase().database(), logic_->DisplayTime(), false);
      ASSERT_EQ(oracle.size(), 3u);
      EXPECT_EQ(oracle[0].ObjectName, "b");
    } else {
      EXPECT_EQ(tileIds(), (std::vector<int>{1}));
      EXPECT_EQ(logic_->CountCaption(), FormatText(Txt(103), {1, 3}));
    }
    EXPECT_EQ(tile(1).Cause2, fc);
    EXPECT_EQ(tile(1).SKD, fc);
    EXPECT_EQ(scalar("select count(*) from " + sqld::Table(logic_->TempTable()) + " where ac_id=1")
                  .toInt(),
              1);
  }
}

// The tiles the filter lets through keep the name order, numbered again
// from 0 in the panel's table too, whatever order their object numbers
// and the rows of atm_list have; the lit values stay with their objects.
TEST_F(View2LogicTest, FilteredTilesStayInNameOrder) {
  atm(4, "b");
  atm(1, "d");
  atm(2, "a");
  atm(3, "c");
  atm(5, "e");
  for (int ac : {1, 2, 4, 5}) failure(ac, -60, kOpen);
  alarm(4, 16, 400, -30, kOpen);
  alarm(1, 16, 100, -30, -2);
  logic_->SetFilterOn(true);
  ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
  EXPECT_EQ(tileIds(), (std::vector<int>{2, 4, 1, 5}));
  std::vector<std::string> names;
  for (const auto& t : logic_->Tiles()) names.push_back(t.ObjectName.toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "d", "e"}));
  EXPECT_EQ(tile(4).SKD, 400);
  EXPECT_EQ(tile(1).SKD, -100);
  EXPECT_EQ(tile(2).SKD, 0);
  EXPECT_EQ(logic_->CountCaption(), FormatText(Txt(103), {4, 5}));
  EXPECT_EQ(scalar("select string_agg(ac_id || ':' || id, ',' order by id) from " +
                   sqld::Table(logic_->TempTable()))
                .toString()
                .toStdString(),
            "2:0,4:1,1:2,5:3");
}

// The load inside a transaction that a caller holds on the same connection
// (the history panel's forced-close boxes reload the panel) neither commits
// that transaction nor rolls it back, whether it succeeds or fails.
TEST_F(View2LogicTest, ALoadInsideACallersTransactionLeavesItToTheCaller) {
  struct Case {
    const char* name;
    bool loadFails;
    bool callerCommits;
    int rowsAfter;  // of the caller's own insert
  } cases[] = {
      {"a: loaded, caller rolls back", false, false, 0},
      {"b: loaded, caller commits", false, true, 1},
      {"c: failed, caller commits", true, true, 1},
  };
  atm(1, "a");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("delete from atm_ignore");
    {
      TTransactionGuard guard(dm_.cBase().database());
      exec("insert into atm_ignore (ai_ac_id) values (77)");
      if (c.loadFails) exec("alter table fail_atm_alarm rename to fail_atm_alarm_away");
      EXPECT_EQ(logic_->LoadObj(),
                c.loadFails ? TView2Logic::TLoad::Failed : TView2Logic::TLoad::Loaded);
      if (c.loadFails) exec("alter table fail_atm_alarm_away rename to fail_atm_alarm");
      // Still the caller's transaction: what it wrote is there, and its
      // statements still run.
      EXPECT_EQ(scalar("select count(*) from atm_ignore").toInt(), 1);
      if (c.callerCommits) guard.commit();
    }
    EXPECT_EQ(scalar("select count(*) from atm_ignore").toInt(), c.rowsAfter);
  }
  EXPECT_EQ(tileIds(), (std::vector<int>{1}));
}

// An alarm answered exactly five minutes before the load is no longer
// counted; one answered a second later still is.
TEST_F(View2LogicTest, AnsweredAlarmsCountForFiveMinutesExactly) {
  atm(1, "a");
  atm(2, "b");
  alarm(1, 16, 100, -30, -5);
  alarm(2, 16, 200, -30, -5 + 1.0 / 60);
  ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
  EXPECT_EQ(tile(1).SKD, 0);
  EXPECT_EQ(tile(2).SKD, -200);
}

TEST_F(View2LogicTest, MarksStayWithTheirObjects) {
  atm(20, "b");
  atm(30, "c");
  ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
  logic_->SetMarked(1, true);
  atm(10, "a");
  EXPECT_TRUE(logic_->UpdateView());
  EXPECT_EQ(tileIds(), (std::vector<int>{10, 20, 30}));
  EXPECT_FALSE(tile(10).Marked);
  EXPECT_FALSE(tile(20).Marked);
  EXPECT_TRUE(tile(30).Marked);
  EXPECT_FALSE(logic_->UpdateView());
  EXPECT_TRUE(tile(30).Marked);
}

TEST_F(View2LogicTest, AFailedLoadKeepsTheLastCompleteState) {
  atm(1, "a");
  atm(2, "b");
  const int fa = failure(1, -60, kOpen);
  const int fc = cause(fa, 1, 2, -60, kOpen);
  ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
  const auto tiles = logic_->Tiles();
  const QString caption = logic_->CountCaption();
  EXPECT_EQ(tile(1).Cause2, -fc);

  atm(0, "0");
  exec("update sys_constant set lastload=" + ts(60));
  exec("alter table fail_atm_alarm rename to fail_atm_alarm_away");
  EXPECT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Failed);
  exec("alter table fail_atm_alarm_away rename to fail_atm_alarm");
  EXPECT_EQ(logic_->Tiles().size(), tiles.size());
  EXPECT_EQ(tileIds(), (std::vector<int>{1, 2}));
  EXPECT_EQ(tile(1).Cause2, -fc);
  EXPECT_EQ(logic_->CountCaption(), caption);
  EXPECT_EQ(logic_->DisplayTime(), kLoad);
  // The table is back as the last complete load left it.
  EXPECT_EQ(scalar("select string_agg(ac_id || ':' || id, ',' order by id) from " +
                   sqld::Table(logic_->TempTable()))
                .toString(),
            "1:0,2:1");
  EXPECT_TRUE(log().contains(FormatText(Txt(190), {"TfView2.LoadObj", ""}).section('\n', 0, 0)));

  ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
  EXPECT_EQ(tileIds(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(logic_->DisplayTime(), at(60));
}

// The time of the data is read in the load's one statement; where it has
// changed since the last load, the load runs again from the new time, so
// the alarms' bound always follows the time shown.
TEST_F(View2LogicTest, TheTimeOfTheDataIsReadWithTheLoad) {
  struct Case {
    const char* name;
    const char* lastLoad;   // SQL value before the first load
    const char* changedTo;  // and before the second, or null: unchanged
    QDateTime shown;        // after the second
    int statements;         // of the second load
    qint32 skd;             // the tile's, after the second
  } cases[] = {
      {"a: whole seconds", "'20260630 12:00:00'", nullptr, kLoad, 1, -100},
      {"b: microseconds", "'20260630 12:00:00.123456'", nullptr, kLoad.addMSecs(123), 1, -100},
      {"c: none, the workstation's clock", "null", nullptr, QDateTime(), 1, 0},
      {"d: changed between the loads", "'20260630 12:00:00'", "'20260630 13:00:00'", at(60), 2, 0},
      {"e: changed to none", "'20260630 12:00:00'", "null", QDateTime(), 2, 0},
  };
  atm(1, "a");
  alarm(1, 16, 100, -30, -3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec(QString("update sys_constant set lastload=%1").arg(c.lastLoad));
    TView2Logic panel(dm_);
    ASSERT_EQ(panel.LoadObj(), TView2Logic::TLoad::Loaded);
    if (c.changedTo != nullptr)
      exec(QString("update sys_constant set lastload=%1").arg(c.changedTo));
    const int before = panel.Statements();
    ASSERT_EQ(panel.LoadObj(), TView2Logic::TLoad::Loaded);
    EXPECT_EQ(panel.Statements() - before, c.statements);
    EXPECT_EQ(panel.DisplayTime(), c.shown.isValid() ? c.shown : clock_.now());
    ASSERT_EQ(panel.Tiles().size(), 1u);
    EXPECT_EQ(panel.Tiles()[0].SKD, c.skd);
  }
}

// A time of the data that is new at every read still gives a load: the last
// attempt loads with the time it worked from, and the next load runs from
// the time found then. (It used to fail with text 190 after three attempts,
// and a first load left the panel empty.)
TEST_F(View2LogicTest, ATimeOfTheDataThatChangesAtEveryReadStillLoads) {
  atm(1, "a");
  alarm(1, 16, 100, -30, -2.5);  // answered lately while the time shown is before 2.5
  // In the panel's session: each read of the time is a minute on.
  exec("create temp sequence lastload_reads");
  exec("create temp view sys_constant as select timestamp " + ts(0) +
       " + nextval('lastload_reads') * interval '1 minute' as LastLoad");
  struct Load {
    const char* name;
    QDateTime shown;  // the time of the second of three reads
    qint32 skd;
  } loads[] = {{"the first, on an empty panel", at(2), -100}, {"the next", at(5), 0}};
  for (const Load& l : loads) {
    SCOPED_TRACE(l.name);
    ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
    EXPECT_EQ(logic_->DisplayTime(), l.shown);
    ASSERT_EQ(logic_->Tiles().size(), 1u);
    EXPECT_EQ(logic_->Tiles()[0].SKD, l.skd);
  }
  EXPECT_EQ(scalar("select last_value from lastload_reads").toInt(), 6);
  EXPECT_FALSE(log().contains(FormatText(Txt(190), {"TfView2.LoadObj", ""}).section('\n', 0, 0)));
}

// What the load keeps on its connection (its table and the functions that
// fill it) is there for every load, however the session lost it or never
// had it, and a load that makes it again reports nothing.
TEST_F(View2LogicTest, TheLoadMakesWhatItsSessionLacks) {
  enum class Before { Reopened, MadeInARolledBackTransaction, AnotherPanel, AnOperatorsLogin };
  struct Case {
    const char* name;
    Before before;
  } cases[] = {
      {"a: the connection was opened again", Before::Reopened},
      {"b: first made in a caller's transaction that rolled back",
       Before::MadeInARolledBackTransaction},
      {"c: a second panel on the same connection shows the ignored objects", Before::AnotherPanel},
      {"d: a login that is no superuser and owns nothing", Before::AnOperatorsLogin},
  };
  atm(1, "a");
  atm(2, "b");
  atm(3, "c");
  alarm(2, 16, 200, -30, -2);
  exec("insert into atm_ignore (ai_ac_id) values (3)");
  TTestRole role(database_->connectionString());
  ASSERT_TRUE(role.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TdmBase operatorDm;
    TdmBase* dm = &dm_;
    QString error;
    if (c.before == Before::AnOperatorsLogin) {
      ASSERT_TRUE(operatorDm.Open(role.connectionString(), &error)) << error.toStdString();
      dm = &operatorDm;
    }
    TView2Logic panel(*dm);
    if (c.before == Before::MadeInARolledBackTransaction) {
      TTransactionGuard guard(dm->cBase().database());
      ASSERT_EQ(panel.LoadObj(), TView2Logic::TLoad::Loaded);
    } else {
      ASSERT_EQ(panel.LoadObj(), TView2Logic::TLoad::Loaded);
    }
    if (c.before == Before::Reopened) {
      dm_.Close();
      ASSERT_TRUE(dm_.Open(database_->connectionString(), &error)) << error.toStdString();
    }
    if (c.before == Before::AnotherPanel) {
      TView2Logic ignored(*dm);
      ignored.SetShowIgnored(true);
      ASSERT_EQ(ignored.LoadObj(), TView2Logic::TLoad::Loaded);
      ASSERT_EQ(ignored.Tiles().size(), 1u);
      EXPECT_EQ(ignored.Tiles()[0].AcId, 3);
    }
    for (int load = 0; load < 2; ++load) {
      ASSERT_EQ(panel.LoadObj(), TView2Logic::TLoad::Loaded);
      ASSERT_EQ(panel.Tiles().size(), 2u);
      EXPECT_EQ(panel.Tiles()[0].AcId, 1);
      EXPECT_EQ(panel.Tiles()[1].AcId, 2);
      EXPECT_EQ(panel.Tiles()[1].SKD, -200);
      EXPECT_EQ(panel.CountCaption(), FormatText(Txt(103), {2, 2}));
    }
    QSqlQuery rows(dm->cBase().database());
    ASSERT_TRUE(rows.exec("select string_agg(ac_id || ':' || id, ',' order by id) from " +
                          sqld::Table(panel.TempTable())) &&
                rows.next());
    EXPECT_EQ(rows.value(0).toString(), "1:0,2:1");
  }
  EXPECT_FALSE(log().contains("TfView2.LoadObj")) << log().toStdString();
}

TEST_F(View2LogicTest, NoConnectionKeepsTheTiles) {
  atm(1, "a");
  ASSERT_EQ(logic_->LoadObj(), TView2Logic::TLoad::Loaded);
  dm_.Close();
  EXPECT_EQ(logic_->LoadObj(), TView2Logic::TLoad::NotConnected);
  EXPECT_EQ(tileIds(), (std::vector<int>{1}));
}

TEST_F(View2LogicTest, ASimulatedNetworkLoadsAsOneQueryComputesIt) {
  platform::dataloader::TLoaderSim sim(dm_.cBase());
  platform::dataloader::TNetworkOptions o;
  o.atms = 40;
  o.days = 30;
  o.lastLoad = kLoad;
  QString error;
  ASSERT_TRUE(sim.Populate(o, &error)) << error.toStdString();
  ASSERT_TRUE(sim.Step(3, 600, &error)) << error.toStdString();
  exec("insert into atm_ignore (ai_ac_id) values (10003), (10017)");
  logic_->Init();
  ASSERT_EQ(logic_->CellPrm().Names.size(), 22u);
  EXPECT_EQ(logic_->CellPrm().BandTops[21], 13);
  EXPECT_EQ(logic_->DisplayTime(), at(10));
  const auto expected = View2OracleTiles(dm_.cBase().database(), logic_->DisplayTime(), false);
  ASSERT_EQ(logic_->Tiles().size(), 38u);
  ASSERT_EQ(expected.size(), 38u);
  int lit = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const TATMParam& a = logic_->Tiles()[i];
    const TATMParam& b = expected[i];
    SCOPED_TRACE(b.AcId);
    EXPECT_EQ(a.AcId, b.AcId);
    EXPECT_EQ(a.ObjectName, b.ObjectName);
    const qint32 TATMParam::*fields[] = {
        &TATMParam::Cause1,    &TATMParam::Cause2,  &TATMParam::Cause20, &TATMParam::Cause3,
        &TATMParam::Cause4,    &TATMParam::Cause21, &TATMParam::Cause5,  &TATMParam::Cause6,
        &TATMParam::IsSensor,  &TATMParam::TermWrn, &TATMParam::UPS,     &TATMParam::UPSFail,
        &TATMParam::Hdwr,      &TATMParam::SKD,     &TATMParam::OPS,     &TATMParam::Sensors,
        &TATMParam::HasToWatch};
    for (auto f : fields) {
      EXPECT_EQ(a.*f, b.*f);
      lit += a.*f != 0;
    }
  }
  EXPECT_GT(lit, 0);
}

}  // namespace
