// The history panel's time columns: layout, shifting within the window, the
// lazy loading of runs of cells and the overflow rule, against the database.
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "ViewDatabase.h"
#include "uAppData.h"
#include "uDraw.h"
#include "uViewLogic.h"

namespace {

class DrawTest : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    if (HasFatalFailure()) return;
    prm_ = TCellPrm::Build(21, {});
  }
  void TearDown() override {
    ViewSettings() = TViewSettings();
    ViewDatabase::TearDown();
  }
  // Ten hour columns from 10 hours before the load time, two rows.
  void layout(int columns = 10, int span = 2, int shift = 3) {
    draw_.Layout(columns, 100, &prm_, 1, {1, 2}, span, 2, shift, at(-600), 1.0 / 24);
  }
  std::vector<int> loadedPositions(int row) const {
    std::vector<int> out;
    for (size_t k = 0; k < draw_.Order().size(); ++k) {
      const TCell* c = draw_.Cell(row, draw_.Order()[k]);
      if (c != nullptr && !c->NeedsLoading()) out.push_back(int(k));
    }
    return out;
  }

  TCellPrm prm_;
  int focusedPosts_ = 0;
  TDraw draw_{dm_, [this] { ++focusedPosts_; }};
};

TEST_F(DrawTest, LayoutCoversConsecutiveSteps) {
  layout();
  ASSERT_EQ(draw_.Headers().size(), 10u);
  for (size_t k = 0; k + 1 < draw_.Order().size(); ++k)
    EXPECT_EQ(draw_.Headers()[size_t(draw_.Order()[k])].End,
              draw_.Headers()[size_t(draw_.Order()[k + 1])].Begin);
  EXPECT_EQ(draw_.Headers()[0].BeginText, at(-600).toString("yyyyMMdd hh:mm:ss"));
  EXPECT_EQ(draw_.GetColDate(2), at(-600));
  EXPECT_EQ(draw_.GetColDate(11), at(-60));
  EXPECT_THROW(draw_.GetColDate(12), EConsoleError);
}

TEST_F(DrawTest, ShiftsStopAtTheWindowAndReuseColumns) {
  layout();
  // The last column begins at -60 minutes: forward up to the window end.
  struct Case {
    const char* name;
    bool forward;
    double limit;  // minutes from the load time
    int added;
  } cases[] = {
      {"forward, room for two", true, 120, 2},
      {"forward, the step caps it", true, 600, 3},
      {"forward, none begins before the end", true, 0, 0},
      {"back, the step caps it", false, -2000, 3},
      {"back, one ends after the start", false, -630, 1},
      {"back, none ends after the start", false, -600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layout();
    draw_.EnsureLoaded(0, 9, at(600), at(-2000), 20);
    const int added = c.forward ? draw_.ShiftForward(at(c.limit)) : draw_.ShiftBack(at(c.limit));
    EXPECT_EQ(added, c.added);
    for (size_t k = 0; k + 1 < draw_.Order().size(); ++k)
      EXPECT_EQ(draw_.Headers()[size_t(draw_.Order()[k])].End,
                draw_.Headers()[size_t(draw_.Order()[k + 1])].Begin);
    const int moved = c.forward ? 9 : 0;
    if (added > 0) {
      const TCell* reused = draw_.Cell(0, draw_.Order()[size_t(moved)]);
      EXPECT_TRUE(reused == nullptr || reused->NeedsLoading()) << "loads again when painted";
    }
  }
}

// Shifts one after the other with a shift step of 1 or 3: (direction, limit)
// -> columns added and the first visible begin; the visible columns always
// meet, and only the reused columns' cells load again.
struct Shift {
  bool forward;
  double limit;  // minutes from the load time
  int added;
  double first;  // the first visible column's begin
};
struct ShiftRun {
  const char* name;
  int step;
  std::vector<Shift> shifts;
};
void PrintTo(const ShiftRun& r, std::ostream* os) { *os << r.name; }

class DrawShifts : public DrawTest, public ::testing::WithParamInterface<ShiftRun> {};

TEST_P(DrawShifts, ColumnBegins) {
  // Hour columns from -600 minutes: the last one begins at -60.
  layout(10, 2, GetParam().step);
  int n = 0;
  for (const Shift& s : GetParam().shifts) {
    SCOPED_TRACE(::testing::Message() << "shift " << ++n);
    for (int k = 0; k < 10; ++k) draw_.EnsureLoaded(0, k, at(6000), at(-6000), 20);
    ASSERT_TRUE(loadedPositions(0).size() == 10u);
    const int added = s.forward ? draw_.ShiftForward(at(s.limit)) : draw_.ShiftBack(at(s.limit));
    EXPECT_EQ(added, s.added);
    ASSERT_EQ(draw_.Order().size(), 10u);
    for (int k = 0; k < 10; ++k) {
      const TColHdr& h = draw_.Headers()[size_t(draw_.Order()[size_t(k)])];
      EXPECT_EQ(h.Begin, at(s.first + 60 * k)) << "column " << k;
      EXPECT_EQ(h.End, at(s.first + 60 * (k + 1))) << "column " << k;
      EXPECT_EQ(draw_.GetColDate(2 + k), h.Begin);
      const bool reused = s.forward ? k >= 10 - added : k < added;
      const TCell* cell = draw_.Cell(0, draw_.Order()[size_t(k)]);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->NeedsLoading(), reused) << "column " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DrawShifts,
    ::testing::Values(
        ShiftRun{"OneForwardTwiceThenBackThrice",
                 1,
                 {{true, 6000, 1, -540},
                  {true, 6000, 1, -480},
                  {false, -6000, 1, -540},
                  {false, -6000, 1, -600},
                  {false, -6000, 1, -660}}},
        ShiftRun{"OneUpToTheWindow",
                 1,
                 {{true, 30, 1, -540}, {true, 30, 0, -540}, {false, -600, 1, -600},
                  {false, -600, 0, -600}}},
        ShiftRun{"ThreeForwardThenBackTwiceThenForward",
                 3,
                 {{true, 6000, 3, -420},
                  {false, -6000, 3, -600},
                  {false, -6000, 3, -780},
                  {true, 6000, 3, -600}}},
        // Forward: 0 begins before the end at +60, +60 does not; back: -600
        // ends after the start at -600, -660 does not.
        ShiftRun{"ThreeCutShortByTheWindow",
                 3,
                 {{true, 60, 1, -540}, {false, -600, 1, -600}, {false, -600, 0, -600}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(DrawTest, APaintLoadsARunOfNeighboursWithOneQuery) {
  atm(1, "a");
  const int fa = failure(1, -500, -430);
  cause(fa, 1, 2, -500, -430);
  layout(10, 2);
  draw_.EnsureLoaded(0, 0, at(600), at(-600), 20);
  EXPECT_EQ(draw_.Queries(), 1);
  // From position 0 rightwards, as far as the query span reaches.
  EXPECT_EQ(loadedPositions(0), (std::vector<int>{0, 1, 2}));
  // Position 1 holds the failure from -500 to -430 minutes.
  const TCell* cell = draw_.Cell(0, draw_.Order()[1]);
  ASSERT_EQ(cell->GetFails().size(), 1u);
  EXPECT_EQ(cell->GetFails()[0].Id, fa);
  draw_.EnsureLoaded(0, 2, at(600), at(-600), 20);
  EXPECT_EQ(draw_.Queries(), 1) << "already loaded";
  draw_.EnsureLoaded(0, 6, at(600), at(-600), 20);
  EXPECT_EQ(draw_.Queries(), 2);
  EXPECT_EQ(loadedPositions(0), (std::vector<int>{0, 1, 2, 4, 5, 6, 7}));
  EXPECT_TRUE(loadedPositions(1).empty()) << "other rows load when they are painted";
}

TEST_F(DrawTest, TooManyFailuresPaintTheRangeAsOverflowed) {
  ViewSettings().MAXCAUSEFAILS = 3;
  atm(2, "b");
  for (int i = 0; i < 4; ++i) {
    const int fa = failure(2, -590 + i * 10, -585 + i * 10);
    cause(fa, 2, 2, -590 + i * 10, -585 + i * 10);
  }
  layout(10, 2);
  draw_.EnsureLoaded(1, 0, at(600), at(-600), 20);
  ASSERT_FALSE(loadedPositions(1).empty());
  for (int k : loadedPositions(1)) {
    const TCell* c = draw_.Cell(1, draw_.Order()[size_t(k)]);
    EXPECT_TRUE(c->Overflow()) << k;
    EXPECT_TRUE(c->GetFails().empty() || c->GetFails()[0].IsEdge()) << k;
  }
}

TEST_F(DrawTest, DrawingFocusedRemembersTheCellAndTellsThePanel) {
  atm(1, "a");
  const int fa = failure(1, -500, -430);
  cause(fa, 1, 2, -500, -430);
  layout();
  QImage image(100, 20, QImage::Format_ARGB32);
  QPainter p(&image);
  draw_.Draw(p, QRect(0, 0, 100, 20), at(600), at(-600), 20, 3, 0, true);
  EXPECT_EQ(focusedPosts_, 1);
  EXPECT_EQ(draw_.GetFocusedColBegin(), at(-540));
  ASSERT_EQ(draw_.GetFocusedFails().size(), 1u);
  draw_.Draw(p, QRect(0, 0, 100, 20), at(600), at(-600), 20, 4, 0, false);
  EXPECT_EQ(focusedPosts_, 1);
  EXPECT_THROW(draw_.Draw(p, QRect(), at(600), at(-600), 20, 12, 0, false), EConsoleError);
  EXPECT_THROW(draw_.Draw(p, QRect(), at(600), at(-600), 20, 2, 2, false), EConsoleError);
}

// The local time zone of one test, put back when it ends.
class TLocalZone {
 public:
  explicit TLocalZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
      had_ = true;
      old_ = old;
    }
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TLocalZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  TLocalZone(const TLocalZone&) = delete;
  TLocalZone& operator=(const TLocalZone&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

constexpr qint64 kDayMs = 86'400'000;

// Columns of a day or more where the clock changes (Berlin: 29 March 2026
// forward, 25 October back): (first day, days per column) -> every column,
// also those a shift adds on either side, begins at local midnight, ends
// where the next begins and is captioned with the day it begins.
struct DayColumnsCase {
  const char* name;
  QDate first;
  int days;
};
void PrintTo(const DayColumnsCase& c, std::ostream* os) { *os << c.name; }

class DrawDayColumns : public ::testing::TestWithParam<DayColumnsCase> {
 protected:
  TLocalZone zone_{"Europe/Berlin"};
  TdmBase dm_;
  TDraw draw_{dm_, [] {}};
};

TEST_P(DrawDayColumns, BeginAtLocalMidnight) {
  const DayColumnsCase& c = GetParam();
  const qint64 step = c.days * kDayMs;
  const QDateTime start = view::GridPoint(QDateTime(c.first, QTime(12, 0)), step);
  draw_.Layout(10, 100, nullptr, 0, {1}, 2, 2, 3, start, c.days);
  ASSERT_EQ(draw_.ShiftForward(QDateTime(c.first.addYears(1), QTime(0, 0))), 3);
  ASSERT_EQ(draw_.ShiftBack(QDateTime(c.first.addYears(-1), QTime(0, 0))), 3);
  ASSERT_EQ(draw_.ShiftBack(QDateTime(c.first.addYears(-1), QTime(0, 0))), 3);
  const QDate firstDay = start.date().addDays(-3 * c.days);
  QStringList captions;
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    const TColHdr& h = draw_.Headers()[size_t(draw_.Order()[size_t(k)])];
    EXPECT_EQ(h.Begin, QDateTime(firstDay.addDays(k * c.days), QTime(0, 0)));
    EXPECT_EQ(h.End, QDateTime(firstDay.addDays((k + 1) * c.days), QTime(0, 0)));
    captions << view::ColumnCaption(h.Begin, step);
    EXPECT_EQ(captions.last(), firstDay.addDays(k * c.days).toString("dd.MM.yyyy"));
  }
  EXPECT_EQ(captions.removeDuplicates(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Berlin, DrawDayColumns,
    ::testing::Values(DayColumnsCase{"DaysOverTheAutumnChange", QDate(2026, 10, 22), 1},
                      DayColumnsCase{"DaysOverTheSpringChange", QDate(2026, 3, 26), 1},
                      DayColumnsCase{"WeeksOverTheAutumnChange", QDate(2026, 10, 1), 7},
                      DayColumnsCase{"TwoDaysOverTheSpringChange", QDate(2026, 3, 20), 2}),
    [](const auto& p) { return std::string(p.param.name); });

// Where the clock changes (a zone and a local time near the change) and a
// scale: the columns the panel shows, laid out, shifted forward through the
// change and back again, and laid out anew from any of them (a reload keeping
// the focused column, or at the end). Each begins on the scale's grid of the
// local clock: the first instant showing a multiple of the step counted from
// midnight (a day: the day's first instant), so none in a skipped interval
// and a repeated reading once; none is left out; and a reload gives the same
// columns as the shifts. The grid is found by reading the clock at every
// quarter hour, which every offset here keeps to.
struct ClockChange {
  const char* name;
  const char* zone;
  QDate day;
  QTime near;
};
struct ScaleStep {
  const char* name;
  qint64 ms;
};
void PrintTo(const ClockChange& c, std::ostream* os) { *os << c.name; }
void PrintTo(const ScaleStep& s, std::ostream* os) { *os << s.name; }
using ChangeAndScale = std::tuple<ClockChange, ScaleStep>;

class DrawColumnsOverAClockChange : public ::testing::TestWithParam<ChangeAndScale> {
 protected:
  static constexpr int kColumns = 8;
  static constexpr int kShiftStep = 3;
  // The grid by the clock's readings from `from` until `to`.
  static std::vector<QDateTime> gridByReadings(const QDateTime& from, const QDateTime& to,
                                               qint64 step) {
    std::vector<QDateTime> out;
    std::set<qint64> shown;
    QDate latestDay;
    constexpr qint64 kQuarter = 900'000;
    const qint64 first = from.toMSecsSinceEpoch() / kQuarter * kQuarter - kDayMs;
    for (qint64 ms = first; ms < to.toMSecsSinceEpoch(); ms += kQuarter) {
      const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
      const qint64 reading = view::WallMs(t);
      const bool fresh = shown.insert(reading).second;
      const bool begins = step % kDayMs == 0 ? latestDay.isValid() && t.date() > latestDay
                                             : fresh && reading % step == 0;
      if (!latestDay.isValid() || t.date() > latestDay) latestDay = t.date();
      if (begins && t >= from) out.push_back(t);
    }
    return out;
  }
  static std::vector<TColHdr> shown(const TDraw& d) {
    std::vector<TColHdr> out;
    for (int header : d.Order()) out.push_back(d.Headers()[size_t(header)]);
    return out;
  }
};

TEST_P(DrawColumnsOverAClockChange, BeginOnTheLocalGridAndAReloadKeepsThem) {
  const auto& [change, scale] = GetParam();
  TLocalZone zone(change.zone);
  const qint64 step = scale.ms;
  const QDateTime near(change.day, change.near);
  ASSERT_TRUE(near.isValid());
  const view::TTimeWindow w{near.addDays(-60), near.addDays(60)};
  TdmBase dm;
  TDraw draw(dm, [] {});
  auto layout = [&](const QDateTime& start) {
    draw.Layout(kColumns, 100, nullptr, 0, {1}, 2, 2, kShiftStep, start, double(step) / kDayMs);
  };
  // Every column the operator meets, by its begin.
  std::map<QDateTime, QDateTime> seen;
  auto collect = [&] {
    for (const TColHdr& h : shown(draw)) {
      const auto added = seen.emplace(h.Begin, h.End);
      EXPECT_EQ(added.first->second, h.End) << "a column that came back other: "
                                   << h.Begin.toString(Qt::ISODate).toStdString();
    }
  };
  layout(view::GridPoint(near.addMSecs(-4 * step), step));
  collect();
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(draw.ShiftForward(w.End), kShiftStep);
    collect();
  }
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(draw.ShiftBack(w.Start), kShiftStep);
    collect();
  }
  std::vector<QDateTime> begins;
  QStringList text;
  for (const auto& [begin, end] : seen) {
    begins.push_back(begin);
    text << begin.toString(Qt::ISODateWithMs);
  }
  SCOPED_TRACE(text.join(" ").toStdString());
  ASSERT_GT(begins.size(), size_t(kColumns + 4 * kShiftStep));
  const std::vector<QDateTime> grid = gridByReadings(begins.front(), seen.rbegin()->second, step);
  EXPECT_EQ(begins, grid)
      << "the grid: " << [&] {
           QStringList g;
           for (const QDateTime& t : grid) g << t.toString(Qt::ISODateWithMs);
           return g.join(" ").toStdString();
         }();
  for (size_t k = 0; k + 1 < begins.size(); ++k)
    EXPECT_EQ(seen[begins[k]], begins[k + 1]) << "columns meet at " << k;

  for (size_t k = 0; k < begins.size(); ++k) {
    SCOPED_TRACE("from column " + std::to_string(k));
    const QDateTime& begin = begins[k];
    // Gone to any time of a column: that column.
    EXPECT_EQ(view::GridPoint(begin.addMSecs(begin.msecsTo(seen[begin]) / 2), step), begin);
    // A reload keeping the focused column lays out from it, the same columns.
    bool toEnd = false;
    const QDateTime start = view::ClampViewStart(
        view::ViewStartOf(w, step, kColumns, toEnd, begin), w, step, toEnd);
    EXPECT_EQ(start, begin);
    layout(start);
    for (size_t j = 0; j < size_t(kColumns) && k + j < begins.size(); ++j)
      EXPECT_EQ(shown(draw)[j].Begin, begins[k + j]) << j;
    // At the end: the end in the last column, the same columns before it.
    if (k + 1 < size_t(kColumns)) continue;
    const view::TTimeWindow ending{w.Start, begin.addSecs(60)};
    toEnd = true;
    layout(view::ClampViewStart(view::ViewStartOf(ending, step, kColumns, toEnd, {}), ending, step,
                                toEnd));
    for (size_t j = 0; j < size_t(kColumns); ++j)
      EXPECT_EQ(shown(draw)[j].Begin, begins[k + 1 - kColumns + j]) << "to the end, " << j;
  }
}

constexpr qint64 kHourMs = 3'600'000;
INSTANTIATE_TEST_SUITE_P(
    Zones, DrawColumnsOverAClockChange,
    ::testing::Combine(
        ::testing::Values(
            ClockChange{"BerlinSpring", "Europe/Berlin", QDate(2026, 3, 29), QTime(1, 0)},
            ClockChange{"BerlinAutumn", "Europe/Berlin", QDate(2026, 10, 25), QTime(1, 0)},
            // Midnight is skipped, and the hour before it repeated.
            ClockChange{"SaoPauloSpring", "America/Sao_Paulo", QDate(2018, 11, 3), QTime(22, 0)},
            ClockChange{"SaoPauloAutumn", "America/Sao_Paulo", QDate(2018, 2, 17), QTime(21, 0)},
            // Half an hour forward at 02:00, back at 02:00.
            ClockChange{"LordHoweSpring", "Australia/Lord_Howe", QDate(2026, 10, 4), QTime(1, 0)},
            ClockChange{"LordHoweAutumn", "Australia/Lord_Howe", QDate(2026, 4, 5), QTime(1, 0)},
            // No change, half an hour off the hours of UTC.
            ClockChange{"Kolkata", "Asia/Kolkata", QDate(2026, 3, 29), QTime(1, 0)}),
        ::testing::Values(ScaleStep{"Hour", kHourMs}, ScaleStep{"TwoHours", 2 * kHourMs},
                          ScaleStep{"FourHours", 4 * kHourMs}, ScaleStep{"SixHours", 6 * kHourMs},
                          ScaleStep{"TwelveHours", 12 * kHourMs}, ScaleStep{"Day", kDayMs})),
    [](const auto& p) {
      return std::string(std::get<0>(p.param).name) + std::get<1>(p.param).name;
    });

// The hour the clock skips holds no grid point and no column; columns
// shorter than a day run from the last grid point before it to the first
// after it, each after the one before; at the end of a window the last day
// column holds the end.
TEST(DrawDaylightSaving, NoColumnOrGridPointInTheSkippedHour) {
  TLocalZone zone("Europe/Berlin");
  const QDate spring(2026, 3, 29);
  // 02:00 is skipped, and 03:00 is no multiple of two hours.
  const QDateTime twoHours = view::GridPoint(QDateTime(spring, QTime(3, 30)), 2 * 3'600'000);
  EXPECT_TRUE(twoHours.isValid());
  EXPECT_EQ(twoHours, QDateTime(spring, QTime(0, 0)));
  EXPECT_TRUE(view::FromWallMs(view::WallMs(QDateTime(spring, QTime(1, 0))) + 5'400'000).isValid())
      << "02:30 stands for 03:30";

  TdmBase dm;
  TDraw draw(dm, [] {});
  draw.Layout(8, 100, nullptr, 0, {1}, 2, 2, 3, QDateTime(spring, QTime(1, 30)), 1.0 / 96);
  QStringList captions;
  for (int k = 0; k < 8; ++k) {
    const TColHdr& h = draw.Headers()[size_t(k)];
    EXPECT_TRUE(h.Begin.isValid()) << k;
    EXPECT_EQ(h.Begin.msecsTo(h.End), 900'000) << k;
    if (k > 0) {
      EXPECT_EQ(draw.Headers()[size_t(k - 1)].End, h.Begin) << k;
    }
    captions << view::ColumnCaption(h.Begin, 900'000);
  }
  EXPECT_EQ(captions.removeDuplicates(), 0) << captions.join(" ").toStdString();

  const view::TTimeWindow w{QDateTime(QDate(2026, 10, 1), QTime(0, 0)),
                            QDateTime(QDate(2026, 10, 30), QTime(23, 30))};
  bool toEnd = true;
  const QDateTime start = view::ViewStartOf(w, kDayMs, 20, toEnd, {});
  EXPECT_EQ(start, QDateTime(QDate(2026, 10, 11), QTime(0, 0)));
  EXPECT_EQ(view::AddSteps(start, kDayMs, 19), QDateTime(QDate(2026, 10, 30), QTime(0, 0)));
}

}  // namespace
