// The history panel's data: the shared object table and its ids, the row
// states, the time window and the grid points, the reload flag, the status
// figures, the ignore list and the settings kept in the registry.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <cstring>

#include "TestRole.h"
#include "ViewDatabase.h"
#include "grid/DataSet.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"
#include "uViewLogic.h"
#include "uViewSettings.h"
#include "uViewStatus.h"

namespace pg = platform::grid;
namespace reg = platform::registry;

namespace {

// Parts left out are zero, so dt(2026, 6, 30) is the midnight at which that day begins.
QDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Steps are 64-bit millisecond counts because they are applied to times counted from 1899: 46203
// days are about 4.0e12 ms, far beyond 32 bits.
constexpr qint64 kMin = 60'000;
constexpr qint64 kDay = 86'400'000;

}  // namespace

// Grid points are whole multiples of the step counted from 1899-12-30, in
// integer milliseconds, so that no step drifts by a rounding.
struct GridCase {
  const char* name;
  QDateTime t;
  qint64 step;
  QDateTime expected;
};
class ViewGridPoint : public ::testing::TestWithParam<GridCase> {};
// The point is found by rounding down. A time one millisecond before a quarter still belongs to
// the earlier column, and a time exactly on a quarter is its own point.
TEST_P(ViewGridPoint, IsTheMultipleAtOrBelow) {
  EXPECT_EQ(view::GridPoint(GetParam().t, GetParam().step), GetParam().expected);
}
// Worked days: 2026-07-01 is day 46204 after 1899-12-30, and 46204 = 7 * 6600 + 4, so the weekly
// point is day 46200, which is 2026-06-27. 2004-01-01 is day 37987 = 5 * 7597 + 2, so its five-day
// point lies two days earlier.
INSTANTIATE_TEST_SUITE_P(
    Steps, ViewGridPoint,
    ::testing::Values(
        GridCase{"QuarterOnTheDot", dt(2026, 6, 30, 12, 15), 15 * kMin, dt(2026, 6, 30, 12, 15)},
        GridCase{"QuarterOneMsBefore", dt(2026, 6, 30, 12, 14, 59, 999), 15 * kMin,
                 dt(2026, 6, 30, 12, 0)},
        GridCase{"HalfHour", dt(2026, 6, 30, 12, 44), 30 * kMin, dt(2026, 6, 30, 12, 30)},
        GridCase{"FourHoursFromMidnight", dt(2026, 6, 30, 3, 59), 240 * kMin,
                 dt(2026, 6, 30, 0, 0)},
        GridCase{"OneDay", dt(2026, 6, 30, 23, 59, 59), kDay, dt(2026, 6, 30)},
        // 1899-12-30 was a Saturday: weeks begin on Saturdays.
        GridCase{"SevenDaysFromSaturday", dt(2026, 7, 1, 10), 7 * kDay, dt(2026, 6, 27)},
        GridCase{"FiveDays", dt(2004, 1, 1), 5 * kDay, dt(2003, 12, 30)}),
    [](const auto& p) { return std::string(p.param.name); });

// The index into this table is what the scale list selects and what the settings store as
// ScaleItem. Moving an entry would therefore give a stored index another step. Item 0 is the
// coarsest scale and the default item is the quarter of an hour.
TEST(ViewScales, TwelveItemsFromSevenDaysToFifteenMinutes) {
  EXPECT_EQ(view::Scale(0).ms, 7 * kDay);
  EXPECT_EQ(view::Scale(0).text, 199);
  EXPECT_EQ(view::Scale(4).ms, kDay);
  EXPECT_EQ(view::Scale(7).ms, 4 * 60 * kMin);
  EXPECT_EQ(view::Scale(view::kDefaultScale).ms, 15 * kMin);
  EXPECT_EQ(view::Scale(view::kDefaultScale).text, 129);
  // Below a step of one day a column shows its time, except at midnight, where the date takes its
  // place and marks the change of day. With a step of one day the date is shown whatever the hour
  // is.
  EXPECT_EQ(view::ColumnCaption(dt(2026, 6, 30, 12, 15), 15 * kMin), "12:15");
  EXPECT_EQ(view::ColumnCaption(dt(2026, 6, 30), 15 * kMin), "30.06.2026");
  EXPECT_EQ(view::ColumnCaption(dt(2026, 6, 30, 12), kDay), "30.06.2026");
}

struct WindowCase {
  const char* name;
  int baseState;
  QVariant first, last;
  view::TTimeWindow expected;
};
class ViewWindowOf : public ::testing::TestWithParam<WindowCase> {};
TEST_P(ViewWindowOf, FromTheLoadTimes) {
  const WindowCase& c = GetParam();
  EXPECT_EQ(view::WindowOf(c.baseState, c.first, c.last, 15 * kMin), c.expected);
}
// States 1 and 2 both take the load times, while state 0 or a null time falls back to the fixed
// window. Loads at 11:55 and 12:00 would give five minutes, less than the 15-minute step, so the
// start goes back to 11:45 and a whole column fits.
INSTANTIATE_TEST_SUITE_P(
    States, ViewWindowOf,
    ::testing::Values(
        WindowCase{"Loaded", 1, dt(2026, 6, 1), dt(2026, 6, 30, 12),
                   {dt(2026, 6, 1), dt(2026, 6, 30, 12)}},
        WindowCase{"Loading", 2, dt(2026, 6, 1), dt(2026, 6, 30, 12),
                   {dt(2026, 6, 1), dt(2026, 6, 30, 12)}},
        WindowCase{"ShorterThanAStep", 1, dt(2026, 6, 30, 11, 55), dt(2026, 6, 30, 12),
                   {dt(2026, 6, 30, 11, 45), dt(2026, 6, 30, 12)}},
        WindowCase{"StateZero", 0, dt(2026, 6, 1), dt(2026, 6, 30, 12), view::FixedWindow()},
        WindowCase{"NullFirstLoad", 1, QVariant(), dt(2026, 6, 30, 12), view::FixedWindow()},
        WindowCase{"NullLastLoad", 1, dt(2026, 6, 1), QVariant(), view::FixedWindow()}),
    [](const auto& p) { return std::string(p.param.name); });

// The fallback is a real window of one day, not an empty one, so columns can still be laid out
// when there are no load times.
TEST(ViewWindowOf, TheFixedWindowIsTheFirstDayOf2003) {
  EXPECT_EQ(view::FixedWindow().Start, dt(2003, 1, 1));
  EXPECT_EQ(view::FixedWindow().End, dt(2003, 1, 2));
}

// Traced with the 15-minute step: the window end 12:07 has the grid point 12:00, and 19 steps
// before it lies 07:15, the first of 20 columns. A wanted start of 08:20 is rounded down to 08:15.
TEST(ViewStart, AtTheEndAWantedStartAndTheClamp) {
  const view::TTimeWindow w{dt(2026, 6, 30, 6), dt(2026, 6, 30, 12, 7)};
  // ViewStartOf reads this flag and may also set it: a wanted start that falls into the last
  // column turns into a move to the end. The caller has to read the flag back afterwards.
  bool toEnd = true;
  // 20 columns of 15 minutes: the last one holds the window end.
  EXPECT_EQ(view::ViewStartOf(w, 15 * kMin, 20, toEnd, {}), dt(2026, 6, 30, 7, 15));
  toEnd = false;
  EXPECT_EQ(view::ViewStartOf(w, 15 * kMin, 20, toEnd, dt(2026, 6, 30, 8, 20)),
            dt(2026, 6, 30, 8, 15));
  EXPECT_FALSE(toEnd);
  // No column before the end: to the end after all.
  EXPECT_EQ(view::ViewStartOf(w, 15 * kMin, 20, toEnd, dt(2026, 6, 30, 12, 0)),
            dt(2026, 6, 30, 7, 15));
  EXPECT_TRUE(toEnd);
  // The lower bound is the window start, and the last argument lifts it: 29 June stays as it is
  // with true and becomes 30 June 06:00 with false. The upper bound is the grid point of the end,
  // so 1 July comes down to 12:00 and not to 12:07.
  EXPECT_EQ(view::ClampViewStart(dt(2026, 6, 29), w, 15 * kMin, false), dt(2026, 6, 30, 6));
  EXPECT_EQ(view::ClampViewStart(dt(2026, 6, 29), w, 15 * kMin, true), dt(2026, 6, 29));
  EXPECT_EQ(view::ClampViewStart(dt(2026, 7, 1), w, 15 * kMin, false), dt(2026, 6, 30, 12));
}

// The status figures of the bar, with "." as the decimal separator.
struct StatusCase {
  const char* name;
  TStatusInput in;
  const char* objects;
  const char* failing;
  const char* function;
  int base;
};
class ViewStatusFigures : public ::testing::TestWithParam<StatusCase> {
 protected:
  // The expected object counts contain a Russian word between their numbers, so the Russian texts
  // must be installed before the first case runs. They are shared by the whole process and are
  // taken out when the suite ends.
  static void SetUpTestSuite() {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
  }
  static void TearDownTestSuite() { setI18n(nullptr); }
};
TEST_P(ViewStatusFigures, Panels6To10) {
  const StatusCase& c = GetParam();
  const TStatusFigures f = StatusFigures(c.in);
  EXPECT_EQ(f.Objects, QString::fromUtf8(c.objects));
  EXPECT_EQ(f.Failing, QString::fromUtf8(c.failing));
  EXPECT_EQ(f.Function, QString::fromUtf8(c.function));
  EXPECT_EQ(f.Base, c.base);
}
// The percentage is (base - failing) / base: (200 - 10) / 200 gives 95.00. In the scope of the
// filtered rows both figures come from those rows, so (8 - 2) / 8 gives 75.00. A base of zero
// gives an empty text instead of a division, and showing the ignored objects leaves a bare count
// without failing figure or percentage.
INSTANTIATE_TEST_SUITE_P(
    Counters, ViewStatusFigures,
    ::testing::Values(
        StatusCase{"TwoHundredTenFailing", {false, false, 210, 200, 10, 210, 210, 0},
                   "210 из 210", "10", "95.00", 200},
        StatusCase{"NoWorkingObject", {false, false, 5, 0, 0, 5, 5, 0}, "5 из 5", "0", "", 0},
        StatusCase{"ScopeOfTheFilteredRows", {false, true, 210, 200, 10, 210, 8, 2},
                   "8 из 210", "2", "75.00", 8},
        StatusCase{"IgnoredShown", {true, false, 0, 0, 0, 3, 3, 0}, "3", "", "", 0},
        StatusCase{"OneThird", {false, false, 3, 3, 1, 3, 3, 0}, "3 из 3", "1", "66.67", 3}),
    [](const auto& p) { return std::string(p.param.name); });

// The share is followed by a slash and the plain count: 4 of 200 is 2.00 percent and 1 of 3 is
// 33.33. A total of zero gives an empty text, not 0.00.
TEST(ViewStatusFigures, CauseSharesWithTheirCounts) {
  EXPECT_EQ(CauseShare(4, 200), "2.00/4");
  EXPECT_EQ(CauseShare(1, 3), "33.33/1");
  EXPECT_EQ(CauseShare(1, 0), "");
  // A QLocale built without arguments takes the current default, so this keeps the one to put
  // back. Russian uses a decimal comma, so a Percent that followed the default locale would give
  // 95,00 below. The default is process-wide, and leaving it changed would reach later tests.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Russian));
  EXPECT_EQ(Percent(95), "95.00") << "the same on every workstation";
  QLocale::setDefault(before);
}

// The status column's marks.
struct MarkCase {
  const char* name;
  TRowState s;
  bool ignoredShown;
  const char* text;
  QColor brush;
};
class ViewRowMark : public ::testing::TestWithParam<MarkCase> {};
TEST_P(ViewRowMark, TextAndBrush) {
  const MarkCase& c = GetParam();
  const TRowMark m = RowMark(&c.s, c.ignoredShown, dt(2026, 6, 30, 12), "R");
  EXPECT_EQ(m.Text, QString(c.text));
  EXPECT_EQ(m.Brush, c.brush);
}
// The rules as the cases show them: a row that is not working has no mark. An open failure gives a
// question mark, an answered one an exclamation mark, doubled once the solve time lies before the
// reference time. A request puts its text in front. The red of an unanswered failure wins over the
// request's sky blue, and a request id turns an answered failure from yellow to green. With
// ignored objects shown the failure part is dropped and the request remains.
INSTANTIATE_TEST_SUITE_P(
    States, ViewRowMark,
    ::testing::Values(
        MarkCase{"Working", {0, 0, 0, false, {}, true, false, 0}, false, "", QColor()},
        MarkCase{"OpenUnanswered", {5, 5, 5, false, {}, true, false, 0}, false, "?", Qt::red},
        MarkCase{"OpenAnswered", {5, 5, 5, true, {}, true, false, 0}, false, "!", Qt::yellow},
        MarkCase{"RequestOpenUnanswered", {5, 5, 5, false, {}, true, true, 0}, false, "R?",
                 Qt::red},
        MarkCase{"RequestIdAnswered", {5, 5, 5, true, {}, true, false, 9}, false, "R!",
                 Qt::green},
        MarkCase{"SolveTimeBeforeTheEnd",
                 {5, 5, 5, true, dt(2026, 6, 30, 11), true, false, 0},
                 false, "!!", QColor(255, 0, 255)},
        MarkCase{"SolveTimeAfterTheEnd",
                 {5, 5, 5, true, dt(2026, 6, 30, 13), true, false, 0},
                 false, "!", Qt::yellow},
        // Sky blue wins over the request id's green.
        MarkCase{"RequestIdAndUnfinishedRequest", {0, 0, 0, false, {}, true, true, 9}, false, "R",
                 QColor(166, 202, 240)},
        MarkCase{"ClosedUnanswered", {0, 0, 5, false, {}, true, false, 0}, false, "-", QColor()},
        MarkCase{"NotWorking", {5, 5, 5, false, {}, false, false, 0}, false, "", QColor()},
        MarkCase{"IgnoredShownRequest", {5, 5, 5, false, {}, true, true, 0}, true, "R",
                 QColor(166, 202, 240)}),
    [](const auto& p) { return std::string(p.param.name); });

// The flag needs no database, as dm is not opened here. AskReload tells the caller whether to
// reload at once; during a load it notes the wish and answers false. EndLoad hands the wish back
// and clears it, so a caller that ignores its result loses the reload.
TEST(ViewReloadFlag, AReloadAskedDuringALoadIsRememberedOnce) {
  TdmBase dm;
  TViewLogic logic(dm);
  EXPECT_TRUE(logic.AskReload()) << "no load runs: reload now";
  logic.BeginLoad();
  EXPECT_FALSE(logic.AskReload());
  EXPECT_FALSE(logic.AskReload()) << "asked twice, remembered once";
  EXPECT_TRUE(logic.EndLoad());
  EXPECT_FALSE(logic.Loading());
  logic.BeginLoad();
  EXPECT_FALSE(logic.EndLoad()) << "nothing asked during this load";
  EXPECT_TRUE(logic.AskReload());
}

class ViewLogicDb : public ViewDatabase {
 protected:
  // The base fixture comes first because the update needs its database. Times are given in minutes
  // from the last load, so the first load is put one day before it.
  void SetUp() override {
    ViewDatabase::SetUp();
    exec("update sys_constant set basestate=1, firstload=" + ts(-24 * 60));
  }
  // QString::arg replaces every occurrence of the lowest marker, so one argument fills both ac_id
  // and the number in the name. The same ac may be inserted twice, which one test uses to make a
  // duplicate.
  void objectWithTerminal(int ac, const QString& terminal) {
    exec(QString("insert into atm_list (ac_id, terminal_id, name) values (%1, '%2', 'ATM %1')")
             .arg(ac)
             .arg(terminal));
  }
  // Builds, filters and reads the table as a load does, on the panel's
  // connection (dm, or the fixture's).
  void load(TViewLogic& logic, pg::DataSet& rows, bool showIgnored = false, bool filter = false,
            TdmBase* dm = nullptr) {
    // The order matters: the filter works on the table just built and takes the window read before
    // it, and the states are filled from the rows once they are open. A failed open ends this
    // helper but not the test that called it, so a caller has to check the record count itself.
    logic.BuildTable(showIgnored);
    const view::TTimeWindow w = logic.ReadWindow(15 * kMin);
    logic.ApplyFilter(filter, w);
    rows.setDatabase((dm != nullptr ? *dm : dm_).cBase().database());
    rows.setSql(logic.GridSelect() + " " + TViewLogic::kGridOrder);
    QString error;
    ASSERT_TRUE(rows.open(&error)) << error.toStdString();
    logic.FillStates(rows, showIgnored);
  }
};

// Objects 10, 20 and 30 get the ids 0, 1 and 2, while the grid lists T1, T2, T3, which is 30, 20,
// 10. Row 0 therefore carries id 2, and a row number used as index would fetch the state of object
// 10 for object 30.
TEST_F(ViewLogicDb, StatesAreIndexedByTheTablesIdNotByTheRowPosition) {
  // ac_id order and terminal order run opposite ways.
  objectWithTerminal(10, "T3");
  objectWithTerminal(20, "T2");
  objectWithTerminal(30, "T1");
  const int fa20 = failure(20, -30, kOpen);
  const int fa30 = failure(30, -90, -60);
  TViewLogic logic(dm_);
  pg::DataSet rows;
  load(logic, rows);
  ASSERT_EQ(rows.recordCount(), 3);
  const int fId = rows.fieldIndex("id"), fAc = rows.fieldIndex("ac_id");
  EXPECT_EQ(rows.value(0, fAc).toInt(), 30) << "the grid lists by terminal";
  EXPECT_EQ(rows.value(0, fId).toInt(), 2) << "the table numbers by ac_id";
  for (int r = 0; r < 3; ++r) {
    const int id = rows.value(r, fId).toInt();
    EXPECT_EQ(logic.RowObjects()[size_t(id)], rows.value(r, fAc).toInt());
  }
  // Object 20 has id 1. Its failure began 30 minutes before the load and has not ended, so it is
  // both the open and the matched one. Object 30's failure ended an hour before the load, and
  // object 10 has none.
  EXPECT_EQ(logic.State(1)->OpenFailId, fa20);
  EXPECT_EQ(logic.State(1)->MatchedFailId, fa20);
  EXPECT_EQ(logic.State(2)->OpenFailId, 0) << "closed failures are not shown by default";
  EXPECT_EQ(logic.State(0)->FailId, 0);
  EXPECT_NE(fa30, 0);
  // Valid ids are 0 to 2 here. Outside that range State returns null, so the pointer has to be
  // checked before use.
  EXPECT_EQ(logic.State(3), nullptr) << "an id at the row count is refused";
  EXPECT_EQ(logic.State(-1), nullptr);
  EXPECT_EQ(logic.Counts().Objects, 3);
  EXPECT_EQ(logic.Counts().Working, 3);
  EXPECT_EQ(logic.Counts().FailingNow, 1);
}

// An object number that atm_list holds twice is one row, with the first
// row listed for it; the load runs as an operator without superuser rights.
TEST_F(ViewLogicDb, AnObjectNumberListedTwiceIsOneRow) {
  // Object 10 stands under T1 and again under T9. Counted per listing it would make three objects
  // and two failures. The terminal and atm_id must also come from the same listing, the one with
  // the smaller id.
  objectWithTerminal(10, "T1");
  objectWithTerminal(10, "T9");
  objectWithTerminal(20, "T2");
  const int fa10 = failure(10, -30, kOpen);
  const int firstId = scalar("select min(id) from atm_list where ac_id = 10").toInt();
  TTestRole role(database_->connectionString());
  ASSERT_TRUE(role.ok());
  TdmBase op;
  QString error;
  ASSERT_TRUE(op.Open(role.connectionString(), &error)) << error.toStdString();
  {
    // The logic object drops its table when it is destroyed and needs op's connection for that, so
    // this block has to end before op is closed.
    TViewLogic logic(op);
    pg::DataSet rows;
    ASSERT_NO_THROW(load(logic, rows, false, false, &op));
    ASSERT_EQ(rows.recordCount(), 2);
    const int fAc = rows.fieldIndex("ac_id");
    EXPECT_EQ(rows.value(0, fAc).toInt(), 10);
    EXPECT_EQ(rows.value(0, rows.fieldIndex("Terminal_Id")).toString(), "T1");
    EXPECT_EQ(rows.value(0, rows.fieldIndex("atm_id")).toInt(), firstId);
    EXPECT_EQ(rows.value(1, fAc).toInt(), 20);
    EXPECT_EQ(logic.Counts().Objects, 2);
    EXPECT_EQ(logic.Counts().FailingNow, 1);
    EXPECT_EQ(logic.State(0)->OpenFailId, fa10);
  }
  op.Close();
}

// Object 2 is both failing and ignored. The normal load lists 1 and 3, and the ignored load lists
// 2 alone with its counters at zero although it fails. One logic object serves both loads, so
// nothing of the first may remain in the second.
TEST_F(ViewLogicDb, IgnoredObjectsOnlyWithTheButtonDownAndThenNoCounters) {
  objectWithTerminal(1, "A");
  objectWithTerminal(2, "B");
  objectWithTerminal(3, "C");
  failure(2, -10, kOpen);
  exec("insert into atm_ignore (ai_ac_id) values (2)");
  TViewLogic logic(dm_);
  pg::DataSet analysed, ignored;
  load(logic, analysed);
  EXPECT_EQ(analysed.recordCount(), 2);
  EXPECT_EQ(logic.Counts().FailingNow, 0) << "the failing object is ignored";
  load(logic, ignored, true);
  ASSERT_EQ(ignored.recordCount(), 1);
  EXPECT_EQ(ignored.value(0, ignored.fieldIndex("ac_id")).toInt(), 2);
  EXPECT_EQ(logic.Counts().Objects, 0);
  EXPECT_EQ(logic.Counts().Working, 0);
  EXPECT_EQ(logic.Counts().FailingNow, 0);
}

// Base state 0 is enough to give the fixed day, and so is a missing last load with base state 1.
// In the second case LoadTime is invalid, and FilterTime falls back to the end of the window it is
// given.
TEST_F(ViewLogicDb, WindowFromSysConstantAndTheFixedDayWithoutLoadTimes) {
  TViewLogic logic(dm_);
  EXPECT_EQ(logic.ReadWindow(15 * kMin), (view::TTimeWindow{at(-24 * 60), at(0)}));
  EXPECT_EQ(logic.LoadTime(), at(0));
  exec("update sys_constant set basestate=0");
  EXPECT_EQ(logic.ReadWindow(15 * kMin), view::FixedWindow());
  exec("update sys_constant set basestate=1, lastload=null");
  const view::TTimeWindow w = logic.ReadWindow(15 * kMin);
  EXPECT_EQ(w, view::FixedWindow());
  EXPECT_FALSE(logic.LoadTime().isValid());
  EXPECT_EQ(logic.FilterTime(w), view::FixedWindow().End) << "the filter counts to the window end";
}

TEST_F(ViewLogicDb, CauseCountsOfOpenFailuresAllAndAmongObjects) {
  for (int ac = 1; ac <= 4; ++ac) objectWithTerminal(ac, QString("T%1").arg(ac));
  // Cause 3 is open on objects 1, 2 and 3. Cause 5 is open on object 1 but ended ten minutes
  // before the load on object 2, so the totals are 3 and 1.
  for (int ac = 1; ac <= 3; ++ac) {
    const int fa = failure(ac, -20, kOpen);
    cause(fa, ac, 3, -20, kOpen);
    if (ac == 1) cause(fa, ac, 5, -20, kOpen);
    if (ac == 2) cause(fa, ac, 5, -20, -10);
  }
  TViewLogic logic(dm_);
  pg::DataSet rows;
  load(logic, rows);
  std::vector<int> counts = logic.CauseCounts(8, nullptr, nullptr);
  EXPECT_EQ(counts[3], 3);
  EXPECT_EQ(counts[5], 1) << "closed causes do not count";
  int failing = -1;
  // A null list means no restriction, while an empty list means no object and gives zero. Of 2 and
  // 4 just object 2 fails, so failing is 1, cause 3 counts once and the closed cause 5 does not
  // count.
  const std::vector<int> among{2, 4};
  counts = logic.CauseCounts(8, &among, &failing);
  EXPECT_EQ(failing, 1);
  EXPECT_EQ(counts[3], 1);
  EXPECT_EQ(counts[5], 0);
  const std::vector<int> none;
  counts = logic.CauseCounts(8, &none, &failing);
  EXPECT_EQ(failing, 0);
}

TEST_F(ViewLogicDb, AnObjectIsNeverWrittenTwiceIntoTheIgnoreList) {
  objectWithTerminal(1, "A");
  objectWithTerminal(2, "B");
  exec("insert into atm_ignore (ai_ac_id) values (2)");
  TViewLogic logic(dm_);
  QString error;
  // The result names the objects that really changed. Of 1, 2, 1 the 2 is on the list already and
  // the second 1 repeats the first, so one row is written. Taking out an object that is not on the
  // list, such as 3 below, is passed over without an error.
  EXPECT_EQ(logic.SetIgnored({1, 2, 1}, true, &error), std::vector<int>({1}));
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(scalar("select count(*) from atm_ignore where ai_ac_id=1").toInt(), 1);
  EXPECT_EQ(scalar("select count(*) from atm_ignore where ai_ac_id=2").toInt(), 1);
  EXPECT_EQ(logic.SetIgnored({2, 3}, false, &error), std::vector<int>({2}));
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(scalar("select count(*) from atm_ignore").toInt(), 1);
}

TEST_F(ViewLogicDb, AFailingIgnoreStatementStopsTheRunWithItsText) {
  objectWithTerminal(1, "A");
  objectWithTerminal(2, "B");
  objectWithTerminal(3, "C");
  // The server refuses object 2.
  exec("create function refuse_two() returns trigger as $$ begin"
       " if new.ai_ac_id = 2 then raise exception 'object two refused'; end if;"
       " return new; end $$ language plpgsql;"
       " create trigger refuse_two before insert on atm_ignore"
       " for each row execute function refuse_two()");
  TViewLogic logic(dm_);
  QString error;
  // Objects are written one by one in the given order and nothing is rolled back: 1 stays, 2
  // raises the error, 3 is not reached. A caller therefore has to act on the returned objects even
  // when an error text is set.
  const std::vector<int> changed = logic.SetIgnored({1, 2, 3}, true, &error);
  // The trigger goes first because the server refuses to drop a function that a trigger still
  // uses.
  exec("drop trigger refuse_two on atm_ignore; drop function refuse_two()");
  EXPECT_EQ(changed, std::vector<int>({1})) << "written before the failure";
  EXPECT_TRUE(error.contains("object two refused")) << error.toStdString();
  EXPECT_EQ(scalar("select count(*) from atm_ignore").toInt(), 1) << "the rest is not tried";
}

TEST_F(ViewLogicDb, TheTableGoesWithItsPanel) {
  QString table;
  {
    TViewLogic logic(dm_);
    logic.SweepStale();
    logic.BuildTable(false);
    table = logic.Table();
    EXPECT_TRUE(table.startsWith("##T"));
    EXPECT_EQ(scalar("select count(*) from pg_tables where tablename='" + table + "'").toInt(), 1);
  }
  EXPECT_EQ(scalar("select count(*) from pg_tables where tablename='" + table + "'").toInt(), 0);
}

// The settings under the user's key; the values' key is written with a
// doubled backslash before the form name and is the form's own key.
class ViewSettingsTest : public ::testing::Test {
 protected:
  // A new fixture object is built for each test, and root_ with it. MissingValuesKeepTheDefaults
  // counts on finding nothing stored by an earlier test.
  platform::testing::TempRoot root_;
};

TEST_F(ViewSettingsTest, RoundTripThroughTheRegistry) {
  TViewState saved;
  saved.DurationItem = 4;
  saved.ScaleItem = 9;
  saved.AutoReview = false;
  saved.FilterScope = true;
  saved.ViewStart = dt(2026, 6, 30, 10);
  ASSERT_TRUE(viewreg::Save("fView", saved));
  EXPECT_EQ(viewreg::MainKey("fView"), "\\Software\\ZelSoft\\MonitorTrelm\\\\fView");
  reg::RegKey key;
  ASSERT_EQ(key.open(reg::Hive::CurrentUser, "Software\\ZelSoft\\MonitorTrelm\\fView"),
            reg::kErrorSuccess)
      << "the doubled backslash names the form's key";
  std::uint32_t scale = 0;
  ASSERT_EQ(key.queryDword("cbScale", scale), reg::kErrorSuccess);
  EXPECT_EQ(scale, 9u);
  // The start is stored as the eight bytes of a double that counts days from 1899-12-30: 30 June
  // 2026 is day 46203, and 10:00 adds 10 / 24. The size is checked before the copy so that memcpy
  // cannot read past a shorter value.
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(key.queryBinary("DATESTR", bytes), reg::kErrorSuccess);
  double days = 0;
  ASSERT_EQ(bytes.size(), sizeof days);
  std::memcpy(&days, bytes.data(), sizeof days);
  EXPECT_DOUBLE_EQ(days, double(QDate(2026, 6, 30).toJulianDay() - QDate(1899, 12, 30).toJulianDay()) +
                             10.0 / 24.0);
  TViewState read;
  // Two empty load times mean that there is nothing to clamp to, so the stored start comes back
  // unchanged.
  viewreg::Load("fView", read, {}, {});
  EXPECT_EQ(read.DurationItem, 4);
  EXPECT_EQ(read.ScaleItem, 9);
  EXPECT_FALSE(read.AutoReview);
  EXPECT_TRUE(read.FilterScope);
  EXPECT_EQ(read.ViewStart, dt(2026, 6, 30, 10));
}

// The start is first held between the loads and then rounded down to the stored scale, here the
// quarter of an hour: 1 January becomes 10:07 on 1 June and then 10:00. A start in 2027 becomes
// 08:20 on 30 June and then 08:15.
TEST_F(ViewSettingsTest, AStoredStartIsClampedIntoTheLoadsAndPutOnTheGrid) {
  TViewState saved;
  saved.ScaleItem = 11;
  saved.ViewStart = dt(2026, 1, 1);
  ASSERT_TRUE(viewreg::Save("fView", saved));
  TViewState read;
  viewreg::Load("fView", read, dt(2026, 6, 1, 10, 7), dt(2026, 6, 30));
  EXPECT_EQ(read.ViewStart, dt(2026, 6, 1, 10, 0)) << "FirstLoad's grid point";
  saved.ViewStart = dt(2027, 1, 1);
  ASSERT_TRUE(viewreg::Save("fView", saved));
  viewreg::Load("fView", read, dt(2026, 6, 1), dt(2026, 6, 30, 8, 20));
  EXPECT_EQ(read.ViewStart, dt(2026, 6, 30, 8, 15));
}

TEST_F(ViewSettingsTest, MissingValuesKeepTheDefaults) {
  TViewState read;
  read.ScaleItem = 3;
  read.ViewStart = dt(2004, 1, 1);
  viewreg::Load("fView", read, {}, {});
  EXPECT_EQ(read.ScaleItem, 3);
  EXPECT_TRUE(read.AutoReview);
  EXPECT_EQ(read.ViewStart, dt(2004, 1, 1));
  reg::RegKey key;
  ASSERT_EQ(key.create(reg::Hive::CurrentUser, "Software\\ZelSoft\\MonitorTrelm\\fView"),
            reg::kErrorSuccess);
  // A text under a name that should hold a number leaves the member as it was, and loading goes on
  // with the other values: btFlt is still read.
  ASSERT_EQ(key.setString("cbScale", "not a number"), reg::kErrorSuccess);
  ASSERT_EQ(key.setDword("btFlt", 1), reg::kErrorSuccess);
  viewreg::Load("fView", read, {}, {});
  EXPECT_EQ(read.ScaleItem, 3) << "a value of another type is passed over";
  EXPECT_TRUE(read.FilterScope);
}

TEST_F(ViewSettingsTest, VisibleColumnsAndWidthsUnderTheFormsSubKeys) {
  const QStringList captions{"No", "Code", "ID", "Name"};
  ASSERT_TRUE(viewreg::SaveVisible("fView", captions, {"Code", "Name"}));
  EXPECT_EQ(viewreg::LoadVisible("fView", captions), QStringList({"Code", "Name"}));
  // SaveVisible gets the full list of captions besides the ticked ones, so that it can remove the
  // values of columns no longer ticked. Without that, Code and Name would come back here.
  ASSERT_TRUE(viewreg::SaveVisible("fView", captions, {"ID"}));
  EXPECT_EQ(viewreg::LoadVisible("fView", captions), QStringList({"ID"})) << "unticked deleted";
  reg::RegKey key;
  EXPECT_EQ(key.open(reg::Hive::CurrentUser,
                     "Software\\ZelSoft\\MonitorTrelm\\fView\\VisibleCols\\fView"),
            reg::kErrorSuccess);
  ASSERT_TRUE(viewreg::SaveWidths("fView", {{"gvac_id", 90}, {"gval_Name", 200}}));
  reg::RegKey arc;
  ASSERT_EQ(arc.create(reg::Hive::CurrentUser,
                       "Software\\ZelSoft\\MonitorTrelm\\fView\\ColsWidthArc\\fView"),
            reg::kErrorSuccess);
  // A width kept as text is read as a number and replaces the 200 saved before. A column without a
  // stored width, such as gvdd, is left out of the map instead of appearing with zero.
  ASSERT_EQ(arc.setString("gval_Name", "250"), reg::kErrorSuccess);
  const auto widths = viewreg::LoadWidths("fView", {"gvac_id", "gval_Name", "gvdd"});
  EXPECT_EQ(widths, (std::map<QString, int>{{"gvac_id", 90}, {"gval_Name", 250}}));
}
