// The failure filter engine on the control panel's temporary table.
#include <map>

#include "ViewDatabase.h"
#include "uFilter.h"
#include "uSqlDialect.h"

namespace {

// One row of the table after the filter ran.
struct TFilterRowState {
  // A null column reads as 0 through toInt(), so minfa_id 0 stands for an object that did not
  // pass. bd and dd stay QVariant because the tests must tell null from a value.
  int fa_id = 0, minfa_id = 0, isReq = 0, ar_id = 0, isCmdFilter = 0, isWork = 0;
  QVariant bd, dd;
};

// Runs TFilter against a real temporary table. A test first stores its objects and failures, then
// calls makeTable(), then run() or runAt(), and reads the outcome with rows() or passing(). The
// table may serve several runs, as runAt() resets it before it applies the filter.
class FilterTest : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    // A fatal assertion in the base SetUp() only leaves that function, so dm_ must not be used
    // before this check.
    if (HasFatalFailure()) return;
    filter_ = std::make_unique<TFilter>(dm_);
  }
  // The table of the objects with the columns the filter works on, every
  // object in it before the filter's reset; the given objects are marked as
  // ignored.
  void makeTable(std::initializer_list<int> ignored = {}) {
    exec("drop table if exists " + sqld::Table(table_));
    // The placeholders, such as 1900 in bd and 0 in isWork, differ from what the tests expect
    // after a run, so a value the filter left untouched shows up. The inner join leaves out
    // objects that vFailData2Watch does not list.
    exec("create temp table " + sqld::Table(table_) +
         " as select atm_list.ac_id, atm_list.name, Bind, Dead, 0 as fa_id,"
         " cast(null as integer) as minfa_id, timestamp '19000101' as minbd,"
         " timestamp '19000101' as ed, timestamp '19000101' as bd,"
         " cast(0 as smallint) as isAction, cast(null as timestamp) as SolveTime,"
         " cast(null as double precision) as dd, cast(0 as smallint) as isIgnore,"
         " 0 as isCmdFilter, cast(0 as smallint) as isWork, cast(0 as smallint) as isReq,"
         " 0 as ar_id, 0 as fc_id6, 0 as isSensor, 0 as TermWrn, 0 as UPS, 0 as UPSFail,"
         " 0 as Hdwr, 0 as SKD, 0 as OPS, 0 as Sensors, hasToWatch"
         " from atm_list inner join vFailData2Watch on atm_list.ac_id = vFailData2Watch.ac_id");
    // The select gives every row isIgnore 0, so the marks can only follow it. They outlast
    // Reset(): a later run on the same table still skips these objects.
    for (int ac : ignored)
      exec(QString("update %1 set isIgnore=1 where ac_id=%2").arg(sqld::Table(table_)).arg(ac));
  }
  void run(int index, int duration, int compound = 0) { runAt(index, duration, kLoad, kLoad, compound); }
  // As the history panel runs it: the window counts back from the load
  // time, open failures last until the end time.
  void runAt(int index, int duration, const QDateTime& load, const QDateTime& end,
             int compound = 0) {
    QString message;
    // Setup() settles mode, window and threshold for the two calls below, hence the fatal check.
    // It leaves just this helper; the calling test goes on.
    ASSERT_TRUE(filter_->Setup(index, duration, message, compound)) << message.toStdString();
    filter_->Reset(table_, load, end);
    filter_->Apply();
  }
  std::map<int, TFilterRowState> rows() {
    std::map<int, TFilterRowState> out;
    QSqlQuery q(dm_.cBase().database());
    // EXPECT, since the ASSERT macros return without a value and cannot stand in a function that
    // returns a map.
    EXPECT_TRUE(
        q.exec("select ac_id, fa_id, minfa_id, isReq, ar_id, isCmdFilter, isWork, bd, dd from " +
               sqld::Table(table_)));
    while (q.next())
      out[q.value(0).toInt()] = {q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                                 q.value(4).toInt(), q.value(5).toInt(), q.value(6).toInt(),
                                 q.value(7),         q.value(8)};
    return out;
  }
  // The objects that pass.
  std::vector<int> passing() {
    // The map hands out its keys in ascending order, so the expected lists are written by rising
    // ac_id.
    std::vector<int> out;
    for (const auto& [ac, r] : rows())
      if (r.minfa_id != 0) out.push_back(ac);
    return out;
  }

  // The GUID gives each fixture a table name of its own.
  QString table_ = "#T" + Glb::NewGUIDText();
  std::unique_ptr<TFilter> filter_;
};

TEST_F(FilterTest, CurrentFailuresTouchOnlyOpenFailuresOfObjectsNotIgnored) {
  for (int ac : {1, 2, 3, 4, 5}) atm(ac, QString("atm %1").arg(ac));
  const int open1 = failure(1, -60, kOpen);
  failure(2, -300, -200);                   // ended
  failure(3, -60, kOpen);                   // ignored
  const int open5 = failure(5, -5, kOpen);  // short
  makeTable({3});
  run(0, 0);
  auto r = rows();
  EXPECT_EQ(r[1].fa_id, open1);
  EXPECT_EQ(r[1].minfa_id, open1);
  // dd is in days: begun 60 minutes before the end time, the failure has lasted 60 / 1440, about
  // 0.0417.
  EXPECT_NEAR(r[1].dd.toDouble(), 60.0 / 1440, 1e-9);
  EXPECT_EQ(r[5].minfa_id, open5);
  for (int ac : {2, 3, 4}) {
    EXPECT_EQ(r[ac].fa_id, 0) << ac;
    EXPECT_EQ(r[ac].minfa_id, 0) << ac;
    EXPECT_TRUE(r[ac].bd.isNull()) << ac;
    // Reading r[ac] for an absent object would yield a zeroed row, so the 1 also proves that the
    // object is in the table.
    EXPECT_EQ(r[ac].isWork, 1) << ac;
  }
  // With ten minutes as the least duration the short one drops out but
  // keeps its failure.
  run(0, 6);
  r = rows();
  EXPECT_EQ(r[1].minfa_id, open1);
  EXPECT_EQ(r[5].minfa_id, 0);
  EXPECT_EQ(r[5].fa_id, open5);
  EXPECT_NEAR(r[5].dd.toDouble(), 5.0 / 1440, 1e-9);
}

TEST_F(FilterTest, WindowModes) {
  for (int ac : {1, 2, 3, 4, 5, 6}) atm(ac, QString("atm %1").arg(ac));
  // 1: a sensor cause began within its failure of the last day.
  int fa = failure(1, -300, -120);
  cause(fa, 1, 2, -300, -120);
  // This sensor cause, c_id 9, is what lets object 1 through in the events run below; its first
  // cause is a link loss, c_id 2.
  cause(fa, 1, 9, -200, -150);
  // 2: only a link cause.
  fa = failure(2, -300, -120);
  cause(fa, 2, 2, -300, -120);
  // 3: ended before the day.
  fa = failure(3, -3000, -2000);
  // The end lies 2000 minutes back, beyond the 1440 of the day, so even a sensor cause does not
  // bring object 3 in.
  cause(fa, 3, 9, -3000, -2000);
  // 4: a long failure, then a short one.
  const int long4 = failure(4, -600, -400);
  cause(long4, 4, 2, -600, -400);
  const int short4 = failure(4, -100, -95);
  cause(short4, 4, 2, -100, -95);
  // 5: only short failures.
  fa = failure(5, -100, -95);
  cause(fa, 5, 9, -100, -95);
  // 6: ignored, with a sensor cause.
  fa = failure(6, -100, -95);
  cause(fa, 6, 9, -100, -95);
  makeTable({6});

  run(7, 0);  // one day, any duration
  auto r = rows();
  EXPECT_EQ(passing(), (std::vector<int>{1, 2, 4, 5}));
  // fa_id and dd describe the latest failure in the window, minfa_id the first one that meets the
  // filter.
  EXPECT_EQ(r[4].fa_id, short4);
  EXPECT_EQ(r[4].minfa_id, long4);
  EXPECT_NEAR(r[4].dd.toDouble(), 5.0 / 1440, 1e-9);
  EXPECT_EQ(r[3].fa_id, 0);
  EXPECT_TRUE(r[3].bd.isNull());
  EXPECT_EQ(r[6].fa_id, 0);
  EXPECT_TRUE(r[6].dd.isNull());

  run(7, 1);  // events: a sensor cause since the first failure
  // Object 5 passes with a failure of five minutes because duration 1 asks for a sensor cause and
  // not for a length. Objects 2 and 4 have link causes alone.
  EXPECT_EQ(passing(), (std::vector<int>{1, 5}));
  run(7, 8);  // an hour at least
  // The lengths are 180 minutes for object 1, 180 for 2, 200 for the long failure of 4 and 5 for
  // object 5, so the last drops out.
  EXPECT_EQ(passing(), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(rows()[4].minfa_id, long4);
}

// The load time and the end time differ: the window is measured back from
// the load time, and an open failure lasts until the end time.
TEST_F(FilterTest, WindowFromTheLoadTimeAndOpenFailuresUntilTheEndTime) {
  atm(1, "open");
  atm(2, "closed");
  int fa = failure(1, -30, kOpen);
  cause(fa, 1, 2, -30, kOpen);
  fa = failure(2, -20, -12);
  cause(fa, 2, 2, -20, -12);
  makeTable();
  // Object 1 has been open since -30, so an end of 60 gives 90 minutes and an end of -10 gives 20,
  // which misses the 30 minute threshold. Object 2 ended at -12: inside a window that starts at
  // -15, outside one that starts at 60 - 15 = 45. Being open keeps object 1 in that last window
  // too.
  struct Case {
    const char* name;
    int index, duration;
    double load, end;  // minutes from kLoad
    std::vector<int> passing;
    double openMinutes;  // dd of object 1; < 0: not set
  } cases[] = {
      {"current, end later", 0, 0, 0, 60, {1}, 90},
      {"current, end earlier", 0, 0, 0, -10, {1}, 20},
      {"current, 30 min at least, end earlier", 0, 7, 0, -10, {}, -1},
      {"current, 30 min at least, end later", 0, 7, 0, 60, {1}, 90},
      {"15 min window back from the load time", 2, 0, 0, 60, {1, 2}, -1},
      {"15 min window back from a later load time", 2, 0, 60, 0, {1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runAt(c.index, c.duration, at(c.load), at(c.end));
    EXPECT_EQ(passing(), c.passing);
    if (c.openMinutes >= 0) {
      EXPECT_NEAR(rows()[1].dd.toDouble(), c.openMinutes / 1440, 1e-9);
    }
  }
}

TEST_F(FilterTest, CompoundFilters) {
  for (int ac : {1, 2, 3, 4, 5}) atm(ac, QString("atm %1").arg(ac));
  int fa = failure(1, -300, -200);  // an access alarm
  cause(fa, 1, 16, -300, -250);
  fa = failure(2, -200, kOpen);  // a link loss of 200 minutes, still open
  cause(fa, 2, 2, -200, kOpen);
  fa = failure(3, -500, -200);  // the same but over
  // At 300 minutes it is longer than the loss of object 2, so only its being over can keep it from
  // passing the two hour condition.
  cause(fa, 3, 2, -500, -200);
  fa = failure(4, -300, -100);  // three camera faults
  // The faults run from -300, -250 and -200 for 20 minutes each. They do not overlap, and the
  // count is exactly three, so a condition of four must fail.
  for (int i = 0; i < 3; ++i) cause(fa, 4, 1, -300 + 50 * i, -280 + 50 * i);
  fa = failure(5, -300, -100);  // software faults, 120 minutes in all
  // Two faults of 60 minutes: neither reaches 100 alone, the sum of 120 does.
  cause(fa, 5, 3, -300, -240);
  cause(fa, 5, 3, -200, -140);
  makeTable();

  // A 0 in down, sum or count sets no demand, so {16, 0, 0, 0} is met by any cause with c_id 16.
  // Several conditions are joined by "or", as the last case shows.
  struct TCondition {
    int c;
    double down, sum;  // minutes
    int count;
  };
  struct Case {
    const char* name;
    std::vector<TCondition> conditions;
    std::vector<int> pass;
  };
  const Case cases[] = {
      {"any access alarm", {{16, 0, 0, 0}}, {1}},
      {"a link loss of two hours while open", {{2, 120, 0, 0}}, {2}},
      {"three camera faults", {{1, 0, 0, 3}}, {4}},
      {"four camera faults", {{1, 0, 0, 4}}, {}},
      {"software faults of 100 minutes in all", {{3, 0, 100, 0}}, {5}},
      {"one of several", {{16, 0, 0, 0}, {1, 0, 0, 3}, {3, 0, 100, 0}}, {1, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case stores a filter of its own and works with the returned cf_id, so conditions left
    // by earlier cases do not mix in. The delta of 1 is a window of one day, which holds all the
    // failures above.
    const int cf = scalar(
                       "insert into compound_filter (filtername, filterdelta, comment) values "
                       "('f', 1, 'note') returning cf_id")
                       .toInt();
    for (const auto& k : c.conditions)
      exec(QString("insert into compound_conditions (cf_id, c_id, downduration, downcount, "
                   "sumduration) values (%1, %2, %3, %4, %5)")
               .arg(cf)
               .arg(k.c)
               .arg(sqld::Days(k.down / 1440))
               .arg(k.count)
               .arg(sqld::Days(k.sum / 1440)));
    run(9, 0, cf);
    EXPECT_EQ(filter_->Mode(), TFilter::kCompound);
    EXPECT_EQ(filter_->Comment(), "note");
    EXPECT_EQ(filter_->ConditionCount(), static_cast<int>(c.conditions.size()));
    EXPECT_EQ(passing(), c.pass);
    // In compound mode the flag has to agree with minfa_id in both directions, for objects that
    // pass and for those that do not.
    for (const auto& [ac, r] : rows()) EXPECT_EQ(r.isCmdFilter, r.minfa_id != 0 ? 1 : 0) << ac;
  }
}

TEST_F(FilterTest, SetupChoosesTheModeAndReportsMissingCompoundFilters) {
  // The old text must be gone after a successful Setup(), which the isEmpty() check below proves.
  QString message = "old";
  EXPECT_TRUE(filter_->Setup(3, 5, message, 0));
  EXPECT_EQ(filter_->Mode(), TFilter::kWindow);
  // Index 3 is a window of 1800 seconds, as a fraction of a day; duration 5 is 300 seconds on the
  // same scale.
  EXPECT_DOUBLE_EQ(filter_->Window(), 1800.0 / 86400);
  EXPECT_DOUBLE_EQ(filter_->Threshold(), 300.0 / 86400);
  EXPECT_TRUE(message.isEmpty());
  EXPECT_TRUE(filter_->Setup(0, 9, message, 0));
  EXPECT_EQ(filter_->Mode(), TFilter::kCurrent);
  EXPECT_DOUBLE_EQ(filter_->Threshold(), 5.0 / 24);

  EXPECT_FALSE(filter_->Setup(9, 0, message, 4711));
  EXPECT_EQ(message, Txt(184));
  EXPECT_EQ(filter_->Mode(), TFilter::kCurrent);
  const int cf = scalar(
                     "insert into compound_filter (filtername, filterdelta) values ('e', 2) "
                     "returning cf_id")
                     .toInt();
  // The filter exists now but has no conditions, which is refused with a text other than the one
  // for an unknown id.
  EXPECT_FALSE(filter_->Setup(9, 0, message, cf));
  EXPECT_EQ(message, Txt(185));
  EXPECT_EQ(filter_->Mode(), TFilter::kCurrent);
  exec(QString("insert into compound_conditions (cf_id, c_id, downduration, downcount, sumduration)"
               " values (%1, 2, 0.25, 0, 0), (%1, 3, 0.5, 2, 0)")
           .arg(cf));
  EXPECT_TRUE(filter_->Setup(9, 0, message, cf));
  EXPECT_TRUE(message.isEmpty());
  EXPECT_DOUBLE_EQ(filter_->Window(), 2);
  // Of the down durations 0.25 and 0.5 the threshold takes 0.25, the smaller and also the first.
  EXPECT_DOUBLE_EQ(filter_->Threshold(), 0.25);
  ASSERT_EQ(filter_->Conditions().size(), 2u);
  EXPECT_EQ(filter_->Conditions()[0].DownDuration, "0.25");
  EXPECT_EQ(filter_->Conditions()[1].c_id, "3");
  EXPECT_EQ(filter_->Conditions()[1].DownCount, 2);
}

TEST_F(FilterTest, RequestMarksAreSetOnlyForTheirObjectsAndClearedByReset) {
  for (int ac : {1, 2, 3, 4}) atm(ac, QString("atm %1").arg(ac));
  failure(1, -60, kOpen);
  const int open2 = failure(2, -60, kOpen);
  const int closed3 = failure(3, -300, -200);
  // A request without an outdate is open even when it names no failure: it sets isReq and leaves
  // ar_id at 0.
  exec("insert into atm_request (ac_id, fa_id, outdate) values (1, null, null)");
  // A finished request for the failure that is still open gives the reverse: isReq 0 and its own
  // id in ar_id.
  const int done2 = scalar(QString("insert into atm_request (ac_id, fa_id, outdate) values "
                                   "(2, %1, %2) returning ar_id")
                               .arg(open2)
                               .arg(ts(-10)))
                        .toInt();
  // This request belongs to an ended failure. The current mode leaves fa_id at 0 for object 3, so
  // there is nothing for the request to match.
  exec(QString("insert into atm_request (ac_id, fa_id, outdate) values (3, %1, %2)")
           .arg(closed3)
           .arg(ts(-100)));
  makeTable();
  run(0, 0);
  auto r = rows();
  EXPECT_EQ(r[1].isReq, 1);
  EXPECT_EQ(r[1].ar_id, 0);
  EXPECT_EQ(r[2].isReq, 0);
  EXPECT_EQ(r[2].ar_id, done2);
  for (int ac : {3, 4}) {
    EXPECT_EQ(r[ac].isReq, 0) << ac;
    EXPECT_EQ(r[ac].ar_id, 0) << ac;
  }
  // With the request finished, a 1 in isReq after this point could only be left over from the
  // first run.
  exec("update atm_request set outdate=" + ts(-1) + " where ac_id=1");
  filter_->Reset(table_, kLoad, kLoad);
  r = rows();
  EXPECT_EQ(r[1].isReq, 0);
  EXPECT_EQ(r[2].ar_id, 0);
  // ApplyDefault() looks the requests up again, so the mark that Reset() cleared on object 2
  // returns.
  filter_->ApplyDefault();
  EXPECT_EQ(rows()[1].isReq, 0);
  EXPECT_EQ(rows()[2].ar_id, done2);
}

}  // namespace
