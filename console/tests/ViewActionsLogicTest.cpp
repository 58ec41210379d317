// The history panel's operations over a real database: the close by hand
// with its wait for the loader, the list of failures closed by hand and the
// device history with its date × device table.
#include <QSqlRecord>
#include <functional>

#include "ViewDatabase.h"
#include "grid/DataSet.h"
#include "grid/RecordSource.h"
#include "uFailClose.h"
#include "uFormat.h"
#include "uPrompter.h"
#include "uTransaction.h"
#include "uViewActionsLogic.h"

namespace {

using TForce = TViewActionsLogic::TForceClose;
// Times are compared as text in the format the logic itself uses for the close time in its
// question.
constexpr const char* kFormat = TViewActionsLogic::kDateFormat;

// Runs the real logic on the test database with two parts replaced: the prompter gives prepared
// answers and records what was asked, and Pause counts instead of sleeping. A test sets
// busyPauses_ and meanwhile_ to script what the loader does during the wait.
class ViewActionsLogicTest : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    // An ASSERT that fails in the base SetUp only leaves that function, so without this check the
    // statements below would run on a database that is not ready.
    if (HasFatalFailure()) return;
    // Removes what other tests left behind, including the trigger that makes a close fail, and
    // sets basestate to 1, the state in which a close may go ahead.
    exec(
        "delete from fail_close; delete from log_event; delete from log_arc_ref;"
        "delete from hardware_type; update sys_constant set basestate=1;"
        "drop trigger if exists refuse_close on fail_close;");
    setPrompter(&prompter_);
    logic_.Pause = [this](int) {
      ++pauses_;
      // The exchange empties meanwhile_ before calling it, so the loader's change happens once, at
      // the first pause, even when the wait goes on.
      if (meanwhile_) std::exchange(meanwhile_, nullptr)();
      // The loader is done after busyPauses_ pauses, so the logic finds basestate 1 at its next
      // read.
      if (pauses_ >= busyPauses_) exec("update sys_constant set basestate=1");
    };
  }
  void TearDown() override {
    // The trigger and the busy state would also stop later tests from closing a failure. This has
    // to run before the base TearDown, while the fixture's database can still be used.
    exec("drop trigger if exists refuse_close on fail_close; update sys_constant set basestate=1");
    setPrompter(nullptr);
    ViewDatabase::TearDown();
  }
  // Object 7 with a failure open from -60 min, a cause from -50 and two
  // devices: one open from deviceBegin, one ended at -40; events of 7 and 8.
  void openFailure(double deviceBegin) {
    atm(7, "ATM 7");
    atm(8, "ATM 8");
    fa_ = failure(7, -60, kOpen);
    const int fc = cause(fa_, 7, 1, -50, kOpen);
    exec(QString("insert into fail_device (fc_id, ac_id, ht_id, bd, ed) values (%1, 7, 3, %2, %3),"
                 " (%1, 7, 4, %4, %5)")
             .arg(fc)
             .arg(ts(deviceBegin), ts(kOpen), ts(-45), ts(-40)));
    // The event of object 8 is there to show that a close removes only the events of its own
    // object.
    exec("insert into log_event (ac_id, date) values (7, " + ts(-5) + "), (8, " + ts(-5) + ")");
  }
  // Everything the close may touch, as one text.
  QString snapshot() {
    // Fixed sort orders make equal data give equal text, and the separate marks after values, rows
    // and tables keep neighbouring values from running together. sys_constant is not included, so
    // a change of basestate during the wait does not count as a change.
    QSqlQuery q(dm_.cBase().database());
    QString out;
    for (const char* sql :
         {"select fa_id, bd, ed from fail_atm order by fa_id",
          "select fc_id, ed from fail_cause order by fc_id",
          "select ht_id, ed from fail_device order by ht_id", "select fa_id from fail_close",
          "select ac_id from log_event order by ac_id"}) {
      EXPECT_TRUE(q.exec(sql));
      while (q.next()) {
        for (int i = 0; i < q.record().count(); ++i) out += q.value(i).toString() + ",";
        out += ";";
      }
      out += "|";
    }
    return out;
  }
  // Returns the stored end as text. A failure still open has the far date 3000-01-01 here, not an
  // empty value.
  QString ed(int faId) {
    return scalar(QString("select ed from fail_atm where fa_id=%1").arg(faId))
        .toDateTime()
        .toString(kFormat);
  }

  TScriptedPrompter prompter_;
  TViewActionsLogic logic_{dm_};
  int pauses_ = 0;
  int busyPauses_ = 0;
  std::function<void()> meanwhile_;
  int fa_ = 0;
};

// One run of ForceClose: the state before it, the operator's answers in the order they are given,
// the texts expected in the order they are asked, and the outcome.
struct CloseCase {
  const char* name;
  bool open;
  double deviceBegin;
  int busyPauses;  // BaseState is 2 until this many pauses
  std::vector<TModalResult> answers;
  std::vector<int> asked;  // texts; 891 formatted with the close time
  TForce result;
  bool closed;
};

class ForceCloseTest : public ViewActionsLogicTest,
                       public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ForceCloseTest, ClosesOnlyAnOpenFailureAfterEveryBegin) {
  const CloseCase& c = GetParam();
  // The other branch stores a failure that ended at -30, so the object is known but has nothing
  // open to close.
  if (c.open) {
    openFailure(c.deviceBegin);
  } else {
    atm(7, "ATM 7");
    fa_ = failure(7, -60, -30);
  }
  busyPauses_ = c.busyPauses;
  if (c.busyPauses > 0) exec("update sys_constant set basestate=2");
  for (TModalResult a : c.answers) prompter_.answerMessage(a);
  // Taken after the setup and before the call, so a difference can only come from ForceClose.
  const QString before = snapshot();

  EXPECT_EQ(logic_.ForceClose(7, at(0)), c.result);

  QStringList asked;
  // Text 891 names the close time, so it is formatted the same way before the comparison.
  for (int text : c.asked)
    asked << (text == 891 ? FormatText(Txt(891), {at(0).toString(kFormat)}) : Txt(text));
  EXPECT_EQ(prompter_.messageTexts(), asked);
  // Each outcome other than a close must leave all the compared tables as they were, and the
  // checks below do not apply to it.
  if (!c.closed) {
    EXPECT_EQ(snapshot(), before);
    return;
  }
  EXPECT_EQ(ed(fa_), at(0).toString(kFormat));
  // Open causes carry the end 30000101, so a count of zero means that the close ended them along
  // with the failure.
  EXPECT_EQ(scalar("select count(*) from fail_cause where ed='30000101'").toInt(), 0);
  // The device that had ended keeps its end.
  EXPECT_EQ(scalar("select ed from fail_device where ht_id=4").toDateTime(), at(-40));
  EXPECT_EQ(scalar("select ed from fail_device where ht_id=3").toDateTime(), at(0));
  // Only the event of object 8 is left. The event of object 7 went with the close.
  EXPECT_EQ(scalar("select string_agg(ac_id::text, ',') from log_event").toString(), "8");
  EXPECT_EQ(scalar("select fa_id from fail_close").toInt(), fa_);
}

const TModalResult kYes = TModalResult::Yes, kNo = TModalResult::No;

// A device that begins exactly at the close time already makes it too early, even after a Yes to
// 891. With 25 busy pauses the operator is asked again after 10 and after 20 reads, and two more
// Yes answers carry the wait to its end. With 1000 pauses the No to the first 230 abandons the
// close before the loader is done.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForceCloseTest,
    ::testing::Values(
        CloseCase{"ClosesAtOnce", true, -45, 0, {kYes}, {891}, TForce::Closed, true},
        CloseCase{"NoOpenFailure", false, 0, 0, {kYes}, {224}, TForce::NoOpenFailure, false},
        CloseCase{"Declined", true, -45, 0, {kNo}, {891}, TForce::Declined, false},
        CloseCase{
            "DeviceBeganAtTheCloseTime", true, 0, 0, {kYes}, {891, 228}, TForce::TooEarly, false},
        // Busy for 25 pauses: asked after the first ten reads and the next ten.
        CloseCase{"WaitsForTheLoader",
                  true,
                  -45,
                  25,
                  {kYes, kYes, kYes},
                  {891, 230, 230},
                  TForce::Closed,
                  true},
        CloseCase{"OperatorStopsWaiting",
                  true,
                  -45,
                  1000,
                  {kYes, kNo},
                  {891, 230},
                  TForce::Abandoned,
                  false}),
    [](const auto& p) { return std::string(p.param.name); });

// The failure and its devices are found before the wait, and the loader may change them meanwhile.
// The close therefore has to look at them again after the wait and write nothing if they no longer
// fit.
TEST_F(ViewActionsLogicTest, AFailureTheLoaderClosedDuringTheWaitIsNotClosedAgain) {
  struct Case {
    const char* name;
    std::function<void()> loader;
  };
  const Case cases[] = {
      {"closed",
       [this] {
         exec("update fail_atm set ed=" + ts(-1) + " where fa_id=" + QString::number(fa_));
       }},
      {"closed and another opened",
       [this] {
         exec("update fail_atm set ed=" + ts(-1) + " where fa_id=" + QString::number(fa_));
         // The same object has an open failure again, but not the one the operator was asked
         // about, so it must not be closed in its place.
         failure(7, -0.5, kOpen);
       }},
      {"a device began after the close time",
       [this] { exec("update fail_device set bd=" + ts(1) + " where ht_id=3"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture object and database, so each starts from empty tables with the
    // loader busy.
    exec(
        "delete from fail_close; delete from log_event; delete from fail_device;"
        "delete from fail_cause; delete from fail_atm; delete from atm_list;"
        "update sys_constant set basestate=2");
    prompter_.clear();
    pauses_ = 0;
    // Three pauses are fewer than the ten reads after which the operator is asked about waiting,
    // so one Yes is enough.
    busyPauses_ = 3;
    openFailure(-45);
    meanwhile_ = c.loader;
    prompter_.answerMessage(kYes);
    // The outcome is judged by the tables alone, in the same way for all three cases.
    logic_.ForceClose(7, at(0));
    EXPECT_EQ(scalar("select count(*) from fail_close").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from log_event where ac_id=7").toInt(), 1);
    // In the first two cases the failure keeps the loader's end of -1, and in the third it stays
    // open.
    EXPECT_NE(ed(fa_), at(0).toString(kFormat));
    EXPECT_EQ(scalar("select count(*) from fail_device where ed=" + ts(0)).toInt(), 0);
  }
}

TEST_F(ViewActionsLogicTest, NothingChangesWhenAStatementFails) {
  openFailure(-45);
  // The last statement of the close fails.
  exec(
      "create or replace function refuse_close() returns trigger language plpgsql as"
      " $$ begin raise exception 'refused'; end $$;"
      "create trigger refuse_close before insert on fail_close for each row"
      " execute function refuse_close()");
  prompter_.answerMessage(kYes);
  const QString before = snapshot();
  // A database error comes out as an exception, not as one of the TForceClose results. The
  // statements before the refused insert have already run by then, so the equal snapshot shows
  // that they were rolled back.
  EXPECT_THROW(logic_.ForceClose(7, at(0)), EConsoleError);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ViewActionsLogicTest, TheClosedListShowsHandClosedFailuresByBegin) {
  atm(1, "ATM 1");
  atm(2, "ATM 2");
  // The later failure is entered into fail_close first, so the expected order can only come from
  // sorting by begin. The third failure has no row there and must not be listed.
  const int late = failure(1, -10, -5), early = failure(2, -3000, -2990),
            never = failure(1, -20, -15);
  exec(QString("insert into fail_close (fa_id) values (%1), (%2)").arg(late).arg(early));
  (void)never;
  const struct {
    const char* name;
    // The condition is SQL text that uses the query's alias fa, and an empty one sets no limit. A
    // day is 60 * 24 = 1440 minutes, so the failure from -3000 drops out and the one from -10
    // stays.
    QString condition;
    QStringList rows;
  } cases[] = {
      {"all", QString(), {"ATM 2", "ATM 1"}},
      {"from a day ago", "fa.bd>=" + ts(-60 * 24), {"ATM 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString error;
    ASSERT_TRUE(logic_.LoadFailClose(c.condition, &error)) << error.toStdString();
    QStringList rows;
    platform::grid::DataSet& q = logic_.qFailClose();
    for (int r = 0; r < q.recordCount(); ++r)
      rows << q.value(r, q.fieldIndex("AtmName")).toString();
    EXPECT_EQ(rows, c.rows);
    // The columns are looked up by name, and a missing one gives a negative index.
    for (const char* f : {"fca_id", "fa_id", "ac_id", "bd", "ed"})
      EXPECT_GE(q.fieldIndex(f), 0) << f;
  }
}

// A close of an object that atm_list holds twice is one row, with the name
// of the lowest id.
TEST_F(ViewActionsLogicTest, TheClosedListShowsACloseOfAnObjectListedTwiceOnce) {
  // Two rows of atm_list share the object number 7, so a plain join by that number would show its
  // one close twice.
  listedTwice(7, "Low", "High");
  atm(8, "ATM 8");
  const int seven = failure(7, -30, -20), eight = failure(8, -10, -5);
  exec(QString("insert into fail_close (fa_id) values (%1), (%2)").arg(seven).arg(eight));
  QString error;
  ASSERT_TRUE(logic_.LoadFailClose(QString(), &error)) << error.toStdString();
  platform::grid::DataSet& q = logic_.qFailClose();
  QStringList rows;
  for (int r = 0; r < q.recordCount(); ++r) rows << q.value(r, q.fieldIndex("AtmName")).toString();
  EXPECT_EQ(rows.join(", ").toStdString(), "Low, ATM 8");
}

// Adds a small history in which one device has no value on the first date, so the table gets an
// empty cell, and in which another object has values that must not appear.
class DevHistoryTest : public ViewActionsLogicTest {
 protected:
  // Object 5: the front door on two days, the camera on the second only;
  // object 6 has values of its own.
  void history() {
    exec("insert into hardware_type (ht_id, name) values (11, 'Door'), (12, 'Camera')");
    exec(
        "insert into log_arc_ref (ac_id, date, ht_id, ref) values"
        " (5, '20261201 10:00:00', 11, 1), (5, '20261202 10:00:00', 11, 2),"
        " (5, '20261202 10:00:00', 12, 7), (6, '20261202 10:00:00', 12, 9)");
  }
};

TEST_F(DevHistoryTest, TheCubeHasADateRowAndARowPerDevice) {
  history();
  QString error;
  ASSERT_TRUE(logic_.LoadDevHistory(5, QString(), true, &error)) << error.toStdString();
  // The three stored values of object 5. The one of object 6 is left out.
  EXPECT_EQ(logic_.qDev().recordCount(), 3);
  EXPECT_EQ(logic_.CubeBegin(), QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
  EXPECT_EQ(logic_.CubeEnd(), QDateTime(QDate(2026, 12, 2), QTime(10, 0)));
  QStringList captions;
  // The first row stands for the date, and each device follows with a field name built from its
  // number, such as ht_id11.
  for (const TCubeRow& r : logic_.CubeRows()) captions << r.fieldName + "=" + r.caption;
  EXPECT_EQ(captions, QStringList({"date=" + Txt(214), "ht_id11=Door", "ht_id12=Camera"}));
  // The cube holds a record per date, here two, and the current one is the last, index 1.
  ASSERT_EQ(logic_.qCube().recordCount(), 2);
  EXPECT_EQ(logic_.qCube().current(), 1);
  // The table for export is turned round: dates become columns and devices become rows. The camera
  // has no value on the first date, so its cell there is empty and its 7 stays under the second.
  const TExportTable t = logic_.CubeTable();
  EXPECT_EQ(t.captions, QStringList({Txt(214), "01.12.2026 10:00:00", "02.12.2026 10:00:00"}));
  ASSERT_EQ(t.texts.size(), 2);
  EXPECT_EQ(t.texts[0], QStringList({"Door", "1", "2"}));
  EXPECT_EQ(t.texts[1], QStringList({"Camera", "", "7"}));
}

TEST_F(DevHistoryTest, ADateConditionAndAnObjectWithoutValues) {
  history();
  QString error;
  // From 2 December on, the door and the camera have one value each: two device rows, but a single
  // date in the cube.
  ASSERT_TRUE(logic_.LoadDevHistory(5, "l.date>='20261202'", true, &error)) << error.toStdString();
  EXPECT_EQ(logic_.qDev().recordCount(), 2);
  EXPECT_EQ(logic_.qCube().recordCount(), 1);
  ASSERT_TRUE(logic_.LoadDevHistory(9, QString(), true, &error)) << error.toStdString();
  EXPECT_EQ(logic_.qDev().recordCount(), 0);
  // Without values the begin lies a day after the end, so the range is empty. The load still
  // succeeds.
  EXPECT_EQ(logic_.CubeBegin(), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
  EXPECT_EQ(logic_.CubeEnd(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
  EXPECT_EQ(logic_.qCube().recordCount(), 0);
  // With false the values load without the cube, and a cube left from the load before does not
  // stay open.
  ASSERT_TRUE(logic_.LoadDevHistory(5, QString(), false, &error));
  EXPECT_FALSE(logic_.qCube().isOpen());
}

TEST(DevRowFor, FindsTheDateThenTheDevice) {
  platform::grid::MemoryRecords dev({"date", "ht_name"});
  const QDateTime d1(QDate(2026, 12, 1), QTime(10, 0)), d2(QDate(2026, 12, 2), QTime(10, 0));
  dev.append({d1, "Door"});
  dev.append({d2, "Door"});
  dev.append({d2, "Camera"});
  // Row 0 is the door on 1 December, rows 1 and 2 are the door and the camera on 2 December. If
  // the date lacks the device, its first row is taken, so the camera on 1 December gives row 0. A
  // date without rows gives -1.
  const struct {
    const char* name;
    int current;
    QString date, device;
    int row;
  } cases[] = {
      {"the current row matches", 2, "02.12.2026 10:00:00", "Camera", 2},
      {"another date", 0, "02.12.2026 10:00:00", "Camera", 2},
      {"the date's first row", 2, "02.12.2026 10:00:00", "Door", 1},
      {"a device the date lacks", 1, "01.12.2026 10:00:00", "Camera", 0},
      {"a date without rows", 1, "03.12.2026 10:00:00", "Door", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TViewActionsLogic::DevRowFor(dev, c.current, c.date, c.device), c.row) << c.name;
}

}  // namespace

namespace {

// Calls the close directly, without the questions and the wait of ForceClose, to show that it
// checks the loader's state itself.
TEST_F(ViewActionsLogicTest, TheCloseWritesNothingWhileTheLoaderHoldsTheDatabase) {
  openFailure(-45);
  exec("update sys_constant set basestate=2");
  const QString before = snapshot();
  {
    TTransactionGuard tx(dm_.cBase().database());
    EXPECT_EQ(failclose::CloseOpen(dm_, 7, fa_, at(0), true), failclose::TResult::Busy);
    // No failure has the number fa_ + 1, and the answer is NoOpenFailure although the loader is
    // busy, so a missing failure is reported ahead of the busy state.
    EXPECT_EQ(failclose::CloseOpen(dm_, 7, fa_ + 1, at(0), true),
              failclose::TResult::NoOpenFailure);
  }
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
