// The failure decoding window's rows, bars and paging over a real database.
#include <set>

#include "ViewDatabase.h"
#include "uAtmFailLogic.h"

namespace {

// Fixture whose tests either insert failures, causes and devices into the database and load them
// through cell_, or hand SetData a TvFailAtm built by hand. Times are offsets in minutes, negative
// for the past, and kOpen marks something that has not ended.
class AtmFailLogicTest : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so without this check the
    // statements below would run on a database that was not set up.
    if (HasFatalFailure()) return;
    // Hardware types from 9000 up belong to this fixture; leftovers are cleared first so the fixed
    // ids start with known names and no ray names.
    exec("delete from atm_ray_name where ht_id>=9000; delete from hardware_type where ht_id>=9000;"
         "insert into hardware_type (ht_id, name) values (9001, 'Reader'), (9002, 'Printer'),"
         " (9003, 'Camera')");
    std::vector<std::pair<int, QString>> names;
    // The spaces around each name are deliberate: rows lose the leading one and keep the trailing
    // one, so " cause 1 " is expected as "cause 1 ".
    for (int c = 1; c <= 21; ++c) names.emplace_back(c, QString(" cause %1 ").arg(c));
    palette_ = TCellPrm::Build(21, names);
  }
  // fc is the id returned by cause(), which ties the device to one cause rather than to the whole
  // failure.
  void device(int fc, int ac, int ht, double bd, double ed) {
    exec(QString("insert into fail_device (fc_id, ac_id, ht_id, bd, ed) values (%1,%2,%3,%4,%5)")
             .arg(fc)
             .arg(ac)
             .arg(ht)
             .arg(ts(bd), ts(ed)));
  }
  // The failures as the control panel's cell model gives them.
  TvFailAtm load(int ac, double from, double to) {
    // LoadPage leaves its result in cell_, so GetFails must come after it and gives the page
    // loaded last.
    logic_.LoadPage(cell_, palette_, ac, at(from), at(to), {});
    return cell_.GetFails();
  }
  void fill(int ac, double from, double to) {
    // The window goes in as its end, its length in milliseconds and its start; fill(1, -400, 0)
    // passes a length of 24,000,000.
    logic_.SetData(ac, palette_, at(to), at(from).msecsTo(at(to)), at(from), load(ac, from, to));
  }

  TCellPrm palette_;
  TCell cell_;
  TAtmFailLogic logic_{dm_};
};

TEST_F(AtmFailLogicTest, OneCauseIsOneRowAndThreeCausesAreChildren) {
  const int f1 = failure(1, -300, -200);
  // The cause lies strictly inside its failure, so the merged row shows whose times it uses: -290
  // to -210 is 80 minutes, hence "0 01:20:00".
  const int c1 = cause(f1, 1, 3, -290, -210);
  device(c1, 1, 9001, -290, -210);
  const int f2 = failure(1, -100, kOpen);
  cause(f2, 1, 1, -100, -50);
  const int c22 = cause(f2, 1, 2, -90, kOpen);
  device(c22, 1, 9001, -90, -60);  // ended: not listed on an open cause
  device(c22, 1, 9002, -85, kOpen);
  device(c22, 1, 9003, -80, kOpen);
  // Only the camera gets a name for this ATM, so "Cam #1" replaces "Camera" while the printer
  // keeps its type's name.
  exec("insert into atm_ray_name (ac_id, ht_id, rayname) values (1, 9003, 'Cam #1')");
  cause(f2, 1, 4, -80, -70);
  fill(1, -400, 0);

  const auto& rows = logic_.Rows();
  // One merged row for the first failure, then the second failure's row and its three causes.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].parent, -1);
  EXPECT_EQ(rows[0].kind, TFailRow::Cause) << "a lone cause is written into its failure's row";
  EXPECT_EQ(rows[0].cause, "cause 3  (Reader)");
  EXPECT_EQ(rows[0].bd, at(-290));
  EXPECT_EQ(rows[0].dd, "0 01:20:00");
  EXPECT_EQ(rows[1].kind, TFailRow::Fail);
  EXPECT_EQ(rows[1].fa_id, f2);
  EXPECT_FALSE(rows[1].ed_checkend.isValid()) << "still open at the display time";
  // The parent field holds the failure row's id, not its index in the list.
  for (int i = 2; i < 5; ++i) EXPECT_EQ(rows[size_t(i)].parent, rows[1].id);
  EXPECT_EQ(rows[2].cause, "cause 1 ");
  EXPECT_EQ(rows[2].ed_checkend, at(-50));
  EXPECT_EQ(rows[3].cause, "cause 2  (>1:Cam #1,Printer)");
  EXPECT_EQ(logic_.FailCount(), 2);
  // The caption starts at the earliest failure, -300, not at the window's start, -400.
  EXPECT_EQ(logic_.BarCaption(), at(-300).toString("dd.MM.yyyy hh:mm:ss") + " - " +
                                     at(0).toString("dd.MM.yyyy hh:mm:ss") + ", сбоев: 2");
}

TEST_F(AtmFailLogicTest, BarsFollowTheRangeAndAnInstantHasNoScale) {
  struct Case {
    const char* name;
    double fbd, fed, cbd, ced;  // one failure with one extra cause beside the first
    double from, to;            // the window
    TFailBar::State state;
    int x0, x1;  // of the failure row
  };
  const Case cases[] = {
      // The window reaches past the failure on both sides: it is the range.
      {"window", -60, -30, -60, -30, -120, 0, TFailBar::Draw, 50, 75},
      // The failure began before the window: its own range.
      {"own range", -200, -100, -200, -100, -150, 0, TFailBar::Draw, 0, 100},
      // Begins and ends at one instant, the window around it.
      {"instant in window", -60, -60, -60, -60, -120, 0, TFailBar::Draw, 50, 51},
      // Everything at one instant and no wider window: no scale, no bars.
      {"instant alone", -60, -60, -60, -60, -60, -60, TFailBar::None, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TvFailAtm fails(1);
    fails[0].Id = 7;
    fails[0].Begin = at(c.fbd);
    fails[0].End = at(c.fed);
    // Two causes keep the failure on a row of its own; a single one would be merged into it and
    // leave no separate cause bar to compare.
    fails[0].Causes = {{1, at(c.cbd), at(c.ced), 2, {}}, {2, at(c.cbd), at(c.ced), 3, {}}};
    logic_.SetData(1, palette_, at(c.to), at(c.from).msecsTo(at(c.to)), at(c.from), fails);
    ASSERT_EQ(logic_.Rows().size(), 3u);
    // A width of 102 gives a scale of 100 pixels. In the first case the range is 120 minutes, so a
    // failure from -60 to -30 runs from 60/120 to 90/120, which is 50 to 75. An instant still gets
    // one pixel, 50 to 51.
    const TFailBar f = logic_.Bar(0, 102);
    EXPECT_EQ(f.state, c.state);
    if (c.state == TFailBar::Draw) {
      EXPECT_EQ(f.x0, c.x0);
      EXPECT_EQ(f.x1, c.x1);
      EXPECT_TRUE(f.silver);
      EXPECT_EQ(f.topOffset, 5);
      const TFailBar k = logic_.Bar(1, 102);
      EXPECT_EQ(k.state, TFailBar::Draw);
      EXPECT_EQ(k.color, palette_.Color(2));
      EXPECT_EQ(k.topOffset, 0);
    }
  }
}

TEST_F(AtmFailLogicTest, ARecordThatNoLongerHoldsIsInvalid) {
  struct Case {
    const char* name;
    int failId, fcId, cId;
    double bd, ed;
  };
  const Case cases[] = {
      {"cause outside the palette", 1, 1, 40, -20, -10},
      {"no cause id", 1, 1, 0, -20, -10},
      {"cause ends before it begins", 1, 1, 2, -10, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TvFailAtm fails(1);
    fails[0].Id = c.failId;
    fails[0].Begin = at(-30);
    fails[0].End = at(-5);
    // With a single cause, row 0 carries the cause itself, so a bad cause shows up in Bar(0). The
    // palette was built for 21 causes, which puts 40 outside it.
    fails[0].Causes = {{c.fcId, at(c.bd), at(c.ed), c.cId, {}}};
    logic_.SetData(1, palette_, at(0), 60000, at(-1), fails);
    EXPECT_EQ(logic_.Bar(0, 200).state, TFailBar::Invalid);
  }
  EXPECT_EQ(logic_.Bar(5, 200).state, TFailBar::Invalid) << "no such row";
}

// Long open failures that all began before the first page and whose causes
// number more than two pages: the paging walks every row once and ends.
TEST_F(AtmFailLogicTest, PagesOverLongOpenFailuresNeitherRepeatNorStall) {
  constexpr int kFailures = 5, kCauses = 90;
  for (int f = 0; f < kFailures; ++f) {
    const int fa = failure(1, -100000 + f, kOpen);
    // Half the causes still open, half ended after the first page's start.
    exec(QString("insert into fail_cause (fa_id, ac_id, c_id, bd, ed)"
                 " select %1, 1, 1 + mod(g, 6), timestamp %2 + g * interval '1 minute',"
                 " case when mod(g, 2) = 0 then timestamp '30000101'"
                 " else timestamp %3 + g * interval '1 minute' end from generate_series(0, %4) as g")
             .arg(fa)
             .arg(ts(-100000 + f), ts(-1000))
             .arg(kCauses - 1));
  }
  const int total = kFailures * kCauses;
  const QDateTime first = at(-2000);
  TAtmFailLogic::TPage page = logic_.LoadPage(cell_, palette_, 1, first, at(0), {});
  ASSERT_EQ(page.rows, TAtmFailLogic::kPageRows);
  // A multiset keeps duplicates, so comparing its size with that of a plain set later reveals a
  // row delivered twice.
  std::multiset<int> seen;
  auto collect = [&] {
    for (const auto& f : cell_.GetFails())
      for (const auto& c : f.Causes) seen.insert(c.fc_id);
  };
  // The first page must be collected now, because each Forward replaces the contents of cell_.
  collect();
  logic_.SetData(1, palette_, at(0), first.msecsTo(at(0)), first, cell_.GetFails());
  logic_.StartPaging(cell_, page.last, first);
  std::vector<bool> forwardShown;
  // The limit of ten stops a stalled paging from looping forever; two steps are expected for 450
  // rows.
  for (int step = 0; step < 10; ++step) {
    const TAtmFailLogic::TStep s = logic_.Forward();
    ASSERT_TRUE(s.done);
    collect();
    ASSERT_TRUE(s.showBack.value_or(false));
    // An unset value means the button stays as it is, so it counts as still shown; only an
    // explicit false ends the loop.
    forwardShown.push_back(s.showForward.value_or(true));
    if (!forwardShown.back()) break;
  }
  EXPECT_EQ(forwardShown, std::vector<bool>({true, false})) << "pages of 200, 200 and 50";
  EXPECT_EQ(int(seen.size()), total);
  EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), seen.size()) << "a row came twice";
  EXPECT_EQ(logic_.PageDepth(), 3);

  // Back to the second page and then the first; once more does nothing.
  auto pageIds = [&] {
    std::vector<int> ids;
    for (const auto& f : cell_.GetFails())
      for (const auto& c : f.Causes) ids.push_back(c.fc_id);
    return ids;
  };
  TAtmFailLogic::TStep back = logic_.Backward();
  ASSERT_TRUE(back.done);
  EXPECT_EQ(pageIds().size(), 200u);
  EXPECT_FALSE(back.showBack.has_value()) << "200 rows with two pages left keeps \"<<\"";
  back = logic_.Backward();
  ASSERT_TRUE(back.done);
  EXPECT_EQ(back.showBack, false);
  EXPECT_EQ(back.pageStart, first);
  const std::vector<int> firstPage = pageIds();
  back = logic_.Backward();
  // At the first page Backward reports nothing done and must leave the loaded rows untouched.
  EXPECT_FALSE(back.done);
  EXPECT_EQ(pageIds(), firstPage);
  // And forward again gives the second page, not the first again.
  const TAtmFailLogic::TStep again = logic_.Forward();
  ASSERT_TRUE(again.done);
  for (int id : pageIds())
    EXPECT_EQ(std::count(firstPage.begin(), firstPage.end(), id), 0) << id;
}

// Begins with digits below the millisecond, all at one instant: (failures,
// causes of each) -> paging forward walks every row once and ends.
struct MicrosecondCase {
  // Also serves as the test name's suffix, so it may hold only letters, digits and underscores.
  const char* name;
  int failures, causes;
};
// GoogleTest finds this overload by the argument's type and prints the name instead of the
// struct's raw bytes.
void PrintTo(const MicrosecondCase& c, std::ostream* os) { *os << c.name; }

class AtmFailMicroseconds : public AtmFailLogicTest,
                            public ::testing::WithParamInterface<MicrosecondCase> {};

TEST_P(AtmFailMicroseconds, PagesNeitherRepeatNorStall) {
  const MicrosecondCase& c = GetParam();
  // The time is written as SQL text because QDateTime stops at milliseconds and would drop the
  // last three digits of .123456. With one shared literal, begin times cannot tell the rows apart.
  const QString begin = "timestamp '" + at(-600).toString("yyyy-MM-dd hh:mm:ss") + ".123456'";
  for (int f = 0; f < c.failures; ++f) {
    const int fa = scalar("insert into fail_atm (ac_id, bd, ed) values (1, " + begin +
                          ", '30000101') returning fa_id")
                       .toInt();
    exec(QString("insert into fail_cause (fa_id, ac_id, c_id, bd, ed) select %1, 1, 1, %2,"
                 " '30000101' from generate_series(1, %3)")
             .arg(fa)
             .arg(begin)
             .arg(c.causes));
  }
  const QDateTime first = at(-2000);
  const TAtmFailLogic::TPage page = logic_.LoadPage(cell_, palette_, 1, first, at(0), {});
  ASSERT_EQ(page.rows, TAtmFailLogic::kPageRows);
  std::multiset<int> seen;
  auto collect = [&] {
    for (const auto& f : cell_.GetFails())
      for (const auto& cause : f.Causes) seen.insert(cause.fc_id);
  };
  collect();
  logic_.SetData(1, palette_, at(0), first.msecsTo(at(0)), first, cell_.GetFails());
  logic_.StartPaging(cell_, page.last, first);
  // The 300 and 250 rows need one step past the first 200; the limit only guards against a stall.
  for (int step = 0; step < 5; ++step) {
    const TAtmFailLogic::TStep s = logic_.Forward();
    ASSERT_TRUE(s.done);
    collect();
    if (!s.showForward.value_or(true)) break;
  }
  // The total catches skipped rows, the next check repeated ones; a skip and a repeat could cancel
  // out in the total alone.
  EXPECT_EQ(int(seen.size()), c.failures * c.causes);
  EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), seen.size()) << "a row came twice";
}

INSTANTIATE_TEST_SUITE_P(Pages, AtmFailMicroseconds,
                         ::testing::Values(MicrosecondCase{"TwoFailuresOf150Causes", 2, 150},
                                           MicrosecondCase{"OneFailureOf250Causes", 1, 250}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
