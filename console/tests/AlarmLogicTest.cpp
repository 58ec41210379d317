// The alarm journal's rules against a console database: the modes and the
// paging over a fixture of alarms, the cause filters of the panel's alarm
// categories, the acceptance (comment rules, an alarm accepted elsewhere,
// two consoles at once) and the tile that follows an accepted alarm.
#include <QSqlQuery>
#include <functional>
#include <set>
#include <string>

#include "ClientZone.h"
#include "TestRole.h"
#include "ViewDatabase.h"
#include "uAlarmLogic.h"
#include "uRefLogic.h"
#include "uView2AlarmLogic.h"
#include "uView2Logic.h"

namespace {

// Fixture for the database tests below: alarms() and openAlarm() write rows straight into
// fail_atm_alarm, journal() builds the logic and open() loads it. A negative minute lies before
// kLoad, the load time that an acceptance is stamped with. The case tables' lambdas are not
// members, so what they call is public.
class AlarmLogicTest : public ViewDatabase {
 public:
  // count alarms of object ac and cause c from minute `from`, one a minute
  // (or all at that minute when sameDate).
  void alarms(int ac, int c, int from, int count, bool closed = false, bool sameDate = false) {
    // The three-argument arg() fills %1 to %3 in one pass, then each single arg() takes the lowest
    // number left: object, cause, last index. The series includes both ends, hence count - 1: five
    // alarms from -100 stand at -100 to -96. A closed alarm gets `from` as its closedate, whatever
    // its own date.
    exec(QString("insert into fail_atm_alarm (date, closedate, ac_id, c_id, fc_id)"
                 " select timestamp %1 + make_interval(mins => %2), %3, %4, %5, 0"
                 " from generate_series(0, %6) as g(i)")
             .arg(ts(from), sameDate ? "0" : "g.i", closed ? ts(from) : "null")
             .arg(ac)
             .arg(c)
             .arg(count - 1));
  }
  void run(const QString& sql) { exec(sql); }

 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    // A fatal assertion in the base only leaves the base's SetUp, so without this check the
    // inserts would run on a database that is not ready.
    if (HasFatalFailure()) return;
    atm(1, "Alpha");
    atm(2, "Beta");
    atm(3, "Gamma");
    // Object 3 has a name but is ignored, so the journal of all objects must leave its alarms out.
    exec("insert into atm_ignore (ai_ac_id) values (3)");
  }

  // The two halves point at each other: alarms is built over *ref, and ref's GetExtWhere calls
  // back into alarms. Being declared last, alarms is destroyed first.
  struct TJournal {
    std::unique_ptr<TRefLogic> ref;
    std::unique_ptr<TAlarmLogic> alarms;
  };
  // A journal as the window builds it, before its first open.
  static TJournal journal(TdmBase& dm) {
    TJournal j;
    j.ref = std::make_unique<TRefLogic>(dm, "fAlarm", "Alarms", true);
    j.alarms = std::make_unique<TAlarmLogic>(dm, *j.ref);
    TAlarmLogic* a = j.alarms.get();
    // Captures the raw pointer, not j: the logic lives on the heap, so the pointer stays good when
    // j is returned by value. It must be set before Init, since the very first open already has to
    // carry the restriction to alarms not yet accepted.
    j.ref->GetExtWhere = [a] { return a->GetExtWhere(); };
    return j;
  }
  // The assertions here leave only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop as well. Init's result and its openError are checked separately.
  static void open(TJournal& j) {
    QString openError, lookUpError;
    ASSERT_TRUE(j.ref->Init(&openError, &lookUpError));
    ASSERT_TRUE(openError.isEmpty()) << openError.toStdString();
    // As the window does after its start-up: on the newest alarm.
    j.alarms->GoLast();
  }
  // Reads the data set by record number, not the grid model, so a sort the operator sets on the
  // grid is not what is being read.
  static std::vector<QDateTime> dates(TJournal& j) {
    std::vector<QDateTime> out;
    auto& q = j.ref->qRef();
    for (int r = 0; r < q.recordCount(); ++r) out.push_back(q.originalValue(r, "date").toDateTime());
    return out;
  }
  // One alarm of object 1, cause 16, ten minutes before the load time and not accepted. Returns
  // its faa_id, the key that Accept and locate take.
  int openAlarm() {
    return scalar("insert into fail_atm_alarm (date, ac_id, c_id, fc_id) values (" + ts(-10) +
                  ", 1, 16, 7) returning faa_id")
        .toInt();
  }
};

// One way of opening or paging the journal and what it then shows.
struct TModeCase {
  const char* name;
  // Runs before the journal is built, so its alarms are there at the first open.
  std::function<void(AlarmLogicTest&)> fixture;
  std::function<void(TAlarmLogic&)> act;  // after the first open
  int rows;
  // Minutes relative to kLoad of the first and last row shown; both ends are included and they are
  // compared only when there are rows.
  double firstMinute, lastMinute;
  bool next, prev;
};

// Makes a failing case print its name; without it the test library would dump the struct's bytes.
void PrintTo(const TModeCase& c, std::ostream* os) { *os << c.name; }

class AlarmModes : public AlarmLogicTest, public ::testing::WithParamInterface<TModeCase> {};

TEST_P(AlarmModes, ShowTheirAlarmsInDateOrder) {
  const TModeCase& c = GetParam();
  c.fixture(*this);
  TJournal j = journal(dm_);
  ASSERT_NO_FATAL_FAILURE(open(j));
  // Stands in for the window being activated. For the cases with an empty act, this and the open
  // are all that happens before NextVisible and PrevVisible are read.
  j.alarms->Activated();
  // An ASSERT inside act ends only the lambda; the test is then marked failed, but the checks
  // below still run.
  c.act(*j.alarms);
  const std::vector<QDateTime> got = dates(j);
  ASSERT_EQ(int(got.size()), c.rows);
  if (!got.empty()) {
    EXPECT_EQ(got.front(), at(c.firstMinute));
    EXPECT_EQ(got.back(), at(c.lastMinute));
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    // The journal stands on the last alarm.
    EXPECT_EQ(j.ref->qRef().current(), c.rows - 1);
  }
  EXPECT_EQ(j.alarms->NextVisible, c.next);
  EXPECT_EQ(j.alarms->PrevVisible, c.prev);
}

// At namespace level because the tables' lambdas capture nothing, yet need somewhere for Reopen
// and the paging calls to put their error text.
QString err;

// A page holds 1000 alarms. 1003 alarms from minute -2000 end at -998: the first page is -2000 to
// -1001 and the next holds the three from -1000 to -998.
const TModeCase kModes[] = {
    // Opened by name: the oldest alarms not yet accepted, by date.
    {"ByNameShowsTheOpenAlarmsOldestFirst",
     [](AlarmLogicTest& t) { t.alarms(1, 16, -100, 5, true); t.alarms(2, 3, -50, 4); },
     [](TAlarmLogic&) {}, 4, -50, -47, false, false},
    {"ForObjectShowsItsCategoryFromTheStartAcceptedOrNot",
     [](AlarmLogicTest& t) { t.alarms(1, 16, -100, 5, true); t.alarms(1, 16, -50, 3);
          // Another cause of the same object, and below the same cause of another object: neither
          // may pass the filter for object 1 with c_id=16.
          t.alarms(1, 3, -40, 3);
          t.alarms(2, 16, -40, 3); },
     [](TAlarmLogic& a) {
       // The start minute is included: of the accepted alarms at -100 to -96 the last three
       // remain, and with the open ones at -50 to -48 that makes six.
       a.SetupForObject(1, ViewDatabase::kLoad.addSecs(-98 * 60), "c_id=16");
       ASSERT_TRUE(a.Reopen(&err)) << err.toStdString();
       // The shared check wants the current row to be the last one, so a case that reopens the
       // journal moves there itself.
       a.GoLast();
     },
     6, -98, -48, false, false},
    {"JournalShowsEveryObjectNotIgnoredFromTheDay",
     [](AlarmLogicTest& t) { t.alarms(1, 16, -3000, 2); t.alarms(2, 3, -30, 2, true);
          t.alarms(3, 3, -20, 2); },
     [](TAlarmLogic& a) {
       // Minute -3000 is 50 hours before the load time and so before this day; object 3 is
       // ignored. Only object 2's two alarms remain, shown although they are accepted.
       a.SetupJournal(ViewDatabase::kLoad.date());
       ASSERT_TRUE(a.Reopen(&err)) << err.toStdString();
       a.GoLast();
       a.Activated();
     },
     2, -30, -29, false, false},
    {"AFullPageOffersTheNext",
     [](AlarmLogicTest& t) { t.alarms(1, 16, -2000, 1003); }, [](TAlarmLogic&) {}, 1000, -2000, -1001, true, false},
    {"TheNextPageFollowsTheLastDate",
     [](AlarmLogicTest& t) { t.alarms(1, 16, -2000, 1003); },
     [](TAlarmLogic& a) { ASSERT_TRUE(a.NextPage(&err)) << err.toStdString(); }, 3, -1000, -998,
     false, true},
    {"FiveAlarmsOfTheBorderDateAreNotShownTwice",
     [](AlarmLogicTest& t) { t.alarms(1, 16, -2000, 995); t.alarms(1, 16, -1000, 5, false, true);
          // 995 alarms and the five at minute -1000 fill the first page exactly, so five rows
          // share its last date. The next page has to begin after that date, with the ten from
          // -900 to -891, and repeat none of the five.
          t.alarms(1, 16, -900, 10); },
     [](TAlarmLogic& a) { ASSERT_TRUE(a.NextPage(&err)) << err.toStdString(); }, 10, -900, -891,
     false, true},
    {"ThePreviousPageComesBackInDateOrder",
     [](AlarmLogicTest& t) { t.alarms(1, 16, -3000, 2500); },
     [](TAlarmLogic& a) {
       // 2500 alarms make pages starting at -3000, -2000 and -1000, the last with 500 rows. Two
       // steps forward and one back end on the middle page, which has a neighbour on each side.
       ASSERT_TRUE(a.NextPage(&err)) << err.toStdString();
       ASSERT_TRUE(a.NextPage(&err)) << err.toStdString();
       ASSERT_TRUE(a.PrevPage(&err)) << err.toStdString();
     },
     1000, -2000, -1001, true, true},
    {"BackAtTheFirstPageNoPreviousIsOffered",
     [](AlarmLogicTest& t) { t.alarms(1, 16, -3000, 1500); },
     [](TAlarmLogic& a) {
       // 1500 alarms make two pages. Going back from the second, which is only half full, must
       // give the full first page again and offer the next one.
       ASSERT_TRUE(a.NextPage(&err)) << err.toStdString();
       ASSERT_TRUE(a.PrevPage(&err)) << err.toStdString();
     },
     1000, -3000, -2001, true, false},
};

// The case name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Journal, AlarmModes, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<TModeCase>& p) { return std::string(p.param.name); });

// One way of opening or paging the journal over the alarms of an object that
// atm_list holds twice, and how many alarms it then shows.
struct TListedTwiceCase {
  const char* name;
  std::function<void(TAlarmLogic&)> act;  // after the first open
  // Expected both as the number of records and as the number of different faa_id values; the two
  // differ as soon as one alarm appears twice.
  int rows;
  bool next;
};

void PrintTo(const TListedTwiceCase& c, std::ostream* os) { *os << c.name; }

class AlarmsOfAnObjectListedTwice : public AlarmLogicTest,
                                    public ::testing::WithParamInterface<TListedTwiceCase> {};

TEST_P(AlarmsOfAnObjectListedTwice, AreOneRowEachWithTheNameOfTheLowestId) {
  const TListedTwiceCase& c = GetParam();
  listedTwice(7, "Low", "High", "T-low", "T-high");
  // Minutes -1000 to 0, one alarm more than a page. Were each alarm joined to both atm_list rows,
  // the page would fill with pairs and hold fewer different alarms than records.
  alarms(7, 16, -1000, 1001);
  TJournal j = journal(dm_);
  ASSERT_NO_FATAL_FAILURE(open(j));
  j.alarms->Activated();
  c.act(*j.alarms);
  const platform::grid::DataSet& q = j.ref->qRef();
  std::set<qlonglong> ids;
  std::set<std::string> objects;
  for (int r = 0; r < q.recordCount(); ++r) {
    ids.insert(q.originalValue(r, "faa_id").toLongLong());
    objects.insert((q.originalValue(r, "atm_name").toString() + " " +
                    q.originalValue(r, "Terminal_id").toString())
                       .toStdString());
  }
  EXPECT_EQ(q.recordCount(), c.rows);
  EXPECT_EQ(int(ids.size()), c.rows);
  // A set with this single entry means that every row shows the name and the terminal of the same
  // atm_list row, never a mixture of the two.
  EXPECT_EQ(objects, std::set<std::string>{"Low T-low"});
  EXPECT_EQ(j.alarms->NextVisible, c.next);
}

const TListedTwiceCase kListedTwice[] = {
    {"ByNameAFullPageIsAThousandAlarms", [](TAlarmLogic&) {}, 1000, true},
    {"TheNextPageHoldsTheRest",
     [](TAlarmLogic& a) { ASSERT_TRUE(a.NextPage(&err)) << err.toStdString(); }, 1, false},
    {"ForTheObject",
     [](TAlarmLogic& a) {
       // Minutes -5 to 0, both included, give six alarms.
       a.SetupForObject(7, ViewDatabase::kLoad.addSecs(-5 * 60), "c_id=16");
       ASSERT_TRUE(a.Reopen(&err)) << err.toStdString();
     },
     6, false},
    {"AsTheJournalOfTheDay",
     [](TAlarmLogic& a) {
       // The load time is noon, so the day begins at minute -720, and -720 to 0 are 721 alarms.
       a.SetupJournal(ViewDatabase::kLoad.date());
       ASSERT_TRUE(a.Reopen(&err)) << err.toStdString();
     },
     721, false},
};

INSTANTIATE_TEST_SUITE_P(Journal, AlarmsOfAnObjectListedTwice, ::testing::ValuesIn(kListedTwice),
                         [](const ::testing::TestParamInfo<TListedTwiceCase>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(AlarmLogicTest, ThePageBorderComesFromTheDatesNotFromTheGridsSort) {
  alarms(1, 16, -2000, 1003);
  TJournal j = journal(dm_);
  ASSERT_NO_FATAL_FAILURE(open(j));
  // The operator sorts the grid by date, newest first.
  j.ref->gv().addColumn([] {
    platform::grid::Column c;
    c.fieldName = "date";
    return c;
  }());
  // The column just added is the last one. Sorted newest first, the bottom row of the page is
  // minute -2000; a border taken from there would start the next page at -1999 instead of -1000.
  j.ref->gv().setSort(j.ref->gv().columnCount() - 1, false);
  QString error;
  ASSERT_TRUE(j.alarms->NextPage(&error)) << error.toStdString();
  ASSERT_EQ(dates(j).size(), 3u);
  EXPECT_EQ(dates(j).front(), at(-1000));
}

TEST_F(AlarmLogicTest, ARefreshDropsTheObjectAndRestoresTheRestriction) {
  alarms(1, 16, -50, 3, true);
  alarms(2, 16, -40, 2);
  TJournal j = journal(dm_);
  ASSERT_NO_FATAL_FAILURE(open(j));
  j.alarms->SetupForObject(1, at(-60), "c_id=16");
  QString error;
  ASSERT_TRUE(j.alarms->Reopen(&error));
  EXPECT_EQ(dates(j).size(), 3u);
  // Object 1's three accepted alarms were visible only because a journal for an object shows
  // accepted ones too. Once the object is forgotten, NotAccepted is on again and object 2's two
  // open alarms are what remains.
  j.alarms->ForgetObject();
  ASSERT_TRUE(j.alarms->Reopen(&error));
  EXPECT_TRUE(j.alarms->NotAccepted);
  EXPECT_EQ(dates(j).size(), 2u);
}

TEST_F(AlarmLogicTest, TheAlarmMessageShowsTheOpenAlarmsOnTheLast) {
  alarms(1, 16, -50, 3, true);
  alarms(2, 16, -40, 2);
  TJournal j = journal(dm_);
  QString error;
  // Before the journal's query is open the message is not heard.
  EXPECT_FALSE(j.alarms->ShowNotAccepted(&error));
  ASSERT_NO_FATAL_FAILURE(open(j));
  // Widened to all five alarms first, so that the fall to two below can only come from
  // ShowNotAccepted.
  j.alarms->NotAccepted = false;
  ASSERT_TRUE(j.alarms->Reopen(&error));
  EXPECT_EQ(dates(j).size(), 5u);
  ASSERT_TRUE(j.alarms->ShowNotAccepted(&error));
  EXPECT_EQ(dates(j).size(), 2u);
  EXPECT_EQ(j.ref->qRef().current(), 1);
}

// The cause filter of each alarm category finds the alarms of its causes.
TEST_F(AlarmLogicTest, EachCategoryFindsTheAlarmsOfItsCauses) {
  // One alarm for each cause, at minutes -99 to -79. Cause 19 belongs to no category in the table
  // below, so its alarm must not turn up under any of them.
  for (int c = 1; c <= 21; ++c) alarms(1, c, -100 + c, 1);
  const std::map<int, std::set<int>> want = {
      {1, {2, 20}}, {2, {12, 15, 21}}, {3, {3}}, {4, {4}}, {5, {1}},
      {6, {16}},    {7, {7, 8, 9, 10, 13, 14, 17}}, {8, {18}}, {9, {5, 6, 11}}};
  for (const auto& [k, causes] : want) {
    TJournal j = journal(dm_);
    ASSERT_NO_FATAL_FAILURE(open(j));
    const auto category = view2::AlarmCategory(TATMParam{}, k);
    ASSERT_TRUE(category.has_value()) << k;
    j.alarms->SetupForObject(1, at(-200), category->causeFilter);
    QString error;
    ASSERT_TRUE(j.alarms->Reopen(&error)) << k << ": " << error.toStdString();
    std::set<int> got;
    // The journal's rows are traced back to their cause through faa_id in the table itself.
    // Comparing whole sets catches a cause too many as well as one missing.
    QSqlQuery q(dm_.cBase().database());
    for (int r = 0; r < j.ref->qRef().recordCount(); ++r) {
      q.exec("select c_id from fail_atm_alarm where faa_id = " +
             j.ref->qRef().originalValue(r, "faa_id").toString());
      if (q.next()) got.insert(q.value(0).toInt());
    }
    EXPECT_EQ(got, causes) << "category " << k;
  }
  // Categories run from 1 to 9; a number beyond them gives an empty optional, not a filter that
  // matches everything.
  EXPECT_FALSE(view2::AlarmCategory(TATMParam{}, 10).has_value());
  EXPECT_FALSE(view2::AlarmCategory(TATMParam{}, 100).has_value());
}

TEST_F(AlarmLogicTest, TheEarliestBeginOfTheLitFailuresOrNone) {
  const int fa = failure(1, -100, kOpen);
  const int first = cause(fa, 1, 16, -90, kOpen);
  const int second = cause(fa, 1, 16, -30, kOpen);
  // A negated id and a zero may stand in the list. The result is the begin of `first`, -90, which
  // is earlier than -30.
  EXPECT_EQ(view2::EarliestBegin(dm_, {-second, first, 0}), at(-90));
  // With the causes gone the ids match nothing, and the answer is an invalid date.
  exec("delete from fail_cause");
  EXPECT_FALSE(view2::EarliestBegin(dm_, {first, second}).isValid());
}

// One acceptance and what it leaves.
struct TAcceptCase {
  const char* name;
  // Only a truly empty comment is refused when this is set; blanks pass here. The window is
  // stricter for its accept-selected button, which stays off for a blank comment.
  bool commentRequired;
  QString comment;
  std::function<void(AlarmLogicTest&, int faa)> between;  // after loading, before accepting
  TAlarmLogic::TAccept result;
  // Whether the database row must carry this acceptance afterwards. If not, only the user name is
  // checked to be someone else's or empty.
  bool written;
};

void PrintTo(const TAcceptCase& c, std::ostream* os) { *os << c.name; }

class AlarmAccept : public AlarmLogicTest, public ::testing::WithParamInterface<TAcceptCase> {};

TEST_P(AlarmAccept, StampsTheAlarmOnlyWhenItMay) {
  const TAcceptCase& c = GetParam();
  const int faa = openAlarm();
  TJournal j = journal(dm_);
  // Set before the first open, so that the alarm stays among the rows once accepted and can be
  // located below. With the default restriction it would leave the journal.
  j.alarms->NotAccepted = false;
  ASSERT_NO_FATAL_FAILURE(open(j));
  // Runs after loading, so whatever it changes in the database is unknown to the rows the journal
  // holds.
  c.between(*this, faa);
  QString error;
  EXPECT_EQ(j.alarms->Accept(faa, c.comment, c.commentRequired, "Петров И.И.", &error), c.result)
      << error.toStdString();
  QSqlQuery q(dm_.cBase().database());
  ASSERT_TRUE(q.exec("select closedate, comment, username from fail_atm_alarm where faa_id = " +
                     QString::number(faa)));
  ASSERT_TRUE(q.next());
  if (c.written) {
    // The stamp is the load time kept in sys_constant, not the clock of the console or the server.
    EXPECT_EQ(q.value(0).toDateTime(), kLoad);
    EXPECT_EQ(q.value(1).toString(), c.comment);
    EXPECT_EQ(q.value(2).toString(), "Петров И.И.");
    // The row stays and shows what was written.
    const int row = j.ref->qRef().locate({faa});
    ASSERT_GE(row, 0);
    EXPECT_EQ(j.ref->qRef().originalValue(row, "isClose").toBool(), true);
  } else {
    EXPECT_NE(q.value(2).toString(), "Петров И.И.");
  }
}

const TAcceptCase kAccepts[] = {
    {"WithAComment", true, "checked on camera 2", [](AlarmLogicTest&, int) {},
     TAlarmLogic::TAccept::Accepted, true},
    {"EmptyCommentWhenRequiredIsRefused", true, "", [](AlarmLogicTest&, int) {},
     TAlarmLogic::TAccept::CommentMissing, false},
    {"EmptyCommentWhenNotRequired", false, "", [](AlarmLogicTest&, int) {},
     TAlarmLogic::TAccept::Accepted, true},
    {"BlanksCountAsAComment", true, "   ", [](AlarmLogicTest&, int) {},
     TAlarmLogic::TAccept::Accepted, true},
    {"AnApostropheIsStoredAsTyped", true, "it's the door's sensor", [](AlarmLogicTest&, int) {},
     TAlarmLogic::TAccept::Accepted, true},
    {"AcceptedElsewhereAfterLoading", true, "late",
     [](AlarmLogicTest& t, int faa) {
       // The loaded row still says open, so the acceptance passes the check on the rows and must
       // be stopped by what the database holds. That sets AcceptedElsewhere apart from
       // AlreadyLoaded.
       t.run("update fail_atm_alarm set closedate = localtimestamp, username = 'Other'"
             " where faa_id = " + QString::number(faa));
     },
     TAlarmLogic::TAccept::AcceptedElsewhere, false},
};

INSTANTIATE_TEST_SUITE_P(Journal, AlarmAccept, ::testing::ValuesIn(kAccepts),
                         [](const ::testing::TestParamInfo<TAcceptCase>& p) { return std::string(p.param.name); });

TEST_F(AlarmLogicTest, AnAlarmNotAmongTheLoadedRowsIsNotWritten) {
  TJournal j = journal(dm_);
  ASSERT_NO_FATAL_FAILURE(open(j));
  // Inserted after the open, so the alarm exists in the database but not in the loaded rows;
  // Accept answers NotFound without writing.
  const int faa = openAlarm();
  QString error;
  EXPECT_EQ(j.alarms->Accept(faa, "x", false, "P", &error), TAlarmLogic::TAccept::NotFound);
  EXPECT_TRUE(scalar("select closedate is null from fail_atm_alarm").toBool());
}

TEST_F(AlarmLogicTest, AnAlarmAcceptedInTheLoadedRowsIsLeftAlone) {
  const int faa = scalar("insert into fail_atm_alarm (date, closedate, ac_id, c_id, username)"
                         " values (" + ts(-10) + ", " + ts(-5) + ", 1, 16, 'First') returning faa_id")
                      .toInt();
  TJournal j = journal(dm_);
  // Without this the accepted alarm would not be loaded at all, and the test would not reach the
  // AlreadyLoaded answer.
  j.alarms->NotAccepted = false;
  ASSERT_NO_FATAL_FAILURE(open(j));
  QString error;
  EXPECT_EQ(j.alarms->Accept(faa, "again", false, "Second", &error),
            TAlarmLogic::TAccept::AlreadyLoaded);
  EXPECT_EQ(scalar("select username from fail_atm_alarm").toString(), "First");
}

TEST_F(AlarmLogicTest, WithoutALoadTimeTheStampIsTheZeroDate) {
  // A missing load time does not refuse the acceptance; the stamp falls back to a fixed date, so
  // closedate is still not null and the alarm counts as accepted.
  exec("update sys_constant set lastload = null");
  const int faa = openAlarm();
  TJournal j = journal(dm_);
  ASSERT_NO_FATAL_FAILURE(open(j));
  QString error;
  ASSERT_EQ(j.alarms->Accept(faa, "x", false, "P", &error), TAlarmLogic::TAccept::Accepted);
  EXPECT_EQ(scalar("select closedate from fail_atm_alarm").toDateTime(),
            QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

// The console in another zone than its login's on the server: the stamp
// keeps the load time's digits, one in the console's own spring gap too.
TEST_F(AlarmLogicTest, TheStampIsTheLoadTimesDigitsWhateverTheZones) {
  TTestRole role(database_->connectionString());
  ASSERT_TRUE(role.ok());
  QString error;
  // A role's time zone setting applies to sessions started afterwards, so it has to be in place
  // before op connects below.
  ASSERT_TRUE(platform::testing::execOnServer(
      "alter role " + role.name() + " set timezone = 'Asia/Tokyo'", &error))
      << error.toStdString();
  const platform::testing::TClientZone zone("Europe/Berlin");
  // The second time does not exist in Berlin: on that night the clocks go from 02:00 straight to
  // 03:00. A stamp that passed through local time would come out with other digits.
  for (const char* load : {"2026-06-30 12:00:00", "2026-03-29 02:30:00"}) {
    SCOPED_TRACE(load);
    exec(QString("update sys_constant set lastload = '%1'").arg(load));
    const int faa = openAlarm();
    TdmBase op;
    ASSERT_TRUE(op.Open(role.connectionString(), &error)) << error.toStdString();
    TJournal j = journal(op);
    ASSERT_NO_FATAL_FAILURE(open(j));
    ASSERT_EQ(j.alarms->Accept(faa, "x", false, "P", &error), TAlarmLogic::TAccept::Accepted)
        << error.toStdString();
    // Compared as text made by the server, so no date conversion on the client takes part in the
    // check.
    EXPECT_EQ(scalar("select closedate::text from fail_atm_alarm where faa_id = " +
                     QString::number(faa))
                  .toString()
                  .toStdString(),
              load);
  }
}

TEST_F(AlarmLogicTest, WhileNotAcceptedOnlyIsShownTheAcceptedAlarmLeaves) {
  const int faa = openAlarm();
  // A second open alarm shows that only the accepted one leaves, without the journal being
  // reopened.
  openAlarm();
  TJournal j = journal(dm_);
  ASSERT_NO_FATAL_FAILURE(open(j));
  ASSERT_EQ(j.ref->qRef().recordCount(), 2);
  QString error;
  ASSERT_EQ(j.alarms->Accept(faa, "x", false, "P", &error), TAlarmLogic::TAccept::Accepted);
  EXPECT_EQ(j.ref->qRef().recordCount(), 1);
  EXPECT_LT(j.ref->qRef().locate({faa}), 0);
}

TEST_F(AlarmLogicTest, OfTwoConsolesAcceptingAtOnceOneWinsTheOtherIsTold) {
  const int faa = openAlarm();
  TdmBase other;
  QString error;
  ASSERT_TRUE(other.Open(database_->connectionString(), &error)) << error.toStdString();
  TJournal mine = journal(dm_);
  TJournal theirs = journal(other);
  ASSERT_NO_FATAL_FAILURE(open(mine));
  ASSERT_NO_FATAL_FAILURE(open(theirs));
  // Both have read the alarm as open when the other console writes first.
  TAlarmLogic::TAccept theirResult = TAlarmLogic::TAccept::Failed;
  // The hook runs inside my Accept, after the loaded row was found open and before the write. The
  // other console's whole acceptance fits into that gap, which gives the race a fixed order
  // without threads.
  mine.alarms->BeforeWrite = [&] {
    theirResult = theirs.alarms->Accept(faa, "theirs", false, "Other", &error);
  };
  EXPECT_EQ(mine.alarms->Accept(faa, "mine", false, "Me", &error),
            TAlarmLogic::TAccept::AcceptedElsewhere);
  EXPECT_EQ(theirResult, TAlarmLogic::TAccept::Accepted);
  // The one who comes second must leave both the winner's name and the winner's comment as they
  // are.
  EXPECT_EQ(scalar("select username from fail_atm_alarm").toString(), "Other");
  EXPECT_EQ(scalar("select comment from fail_atm_alarm").toString(), "theirs");
}

TEST_F(AlarmLogicTest, TheTileGoesFromActiveToAnsweredToNone) {
  const int faa = openAlarm();
  TView2Logic panel(dm_);
  ASSERT_EQ(panel.LoadObj(), TView2Logic::TLoad::Loaded);
  // Searches the tiles anew at each call, so it shows the state after the latest LoadObj. The sign
  // of SKD carries the state: positive for an active alarm, negative for an answered one, zero for
  // none.
  const auto skd = [&] {
    for (const TATMParam& t : panel.Tiles())
      if (t.AcId == 1) return t.SKD;
    return -12345;
  };
  EXPECT_GT(skd(), 0);
  TJournal j = journal(dm_);
  ASSERT_NO_FATAL_FAILURE(open(j));
  QString error;
  ASSERT_EQ(j.alarms->Accept(faa, "seen", false, "P", &error), TAlarmLogic::TAccept::Accepted);
  ASSERT_EQ(panel.LoadObj(), TView2Logic::TLoad::Loaded);
  EXPECT_LT(skd(), 0);
  // An answered alarm stays on the tile for five minutes after its stamp, which is minute 0 here:
  // at 4.9 it is still shown, at 5.1 it is gone. Age is measured against lastload, so moving that
  // value replaces waiting.
  exec("update sys_constant set lastload = " + ts(4.9));
  ASSERT_EQ(panel.LoadObj(), TView2Logic::TLoad::Loaded);
  EXPECT_LT(skd(), 0);
  exec("update sys_constant set lastload = " + ts(5.1));
  ASSERT_EQ(panel.LoadObj(), TView2Logic::TLoad::Loaded);
  EXPECT_EQ(skd(), 0);
}

}  // namespace

namespace {

struct TPlaceCase {
  const char* name;
  bool stayOnTop;
  bool maximised;
  QPoint topLeft;
  QPoint kept;
};

void PrintTo(const TPlaceCase& c, std::ostream* os) { *os << c.name; }

// Needs no database or window: KeptTopLeft is static and works on the values it is given.
class AlarmPlace : public ::testing::TestWithParam<TPlaceCase> {};

TEST_P(AlarmPlace, AMaximisedStayOnTopWindowStartsOnTheScreen) {
  const TPlaceCase& c = GetParam();
  EXPECT_EQ(TAlarmLogic::KeptTopLeft(c.stayOnTop, c.maximised, c.topLeft), c.kept);
}

// A coordinate is raised to zero only if it is negative, and each one by itself: (-4, 30) becomes
// (0, 30). Both flags must be set; with either one off, (-8, -8) is kept.
const TPlaceCase kPlaces[] = {
    {"MaximisedStayOnTopOffTheScreenComesToZero", true, true, {-8, -8}, {0, 0}},
    {"OnlyTheCoordinateOffTheScreenMoves", true, true, {-4, 30}, {0, 30}},
    {"MaximisedStayOnTopOnTheScreenStays", true, true, {10, 20}, {10, 20}},
    {"ANormalStayOnTopWindowMayStandOffTheScreen", true, false, {-8, -8}, {-8, -8}},
    {"AMaximisedMdiChildIsLeftAlone", false, true, {-8, -8}, {-8, -8}},
};

INSTANTIATE_TEST_SUITE_P(Journal, AlarmPlace, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<TPlaceCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
