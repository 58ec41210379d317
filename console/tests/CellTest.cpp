// Timeline cells: the pixel rules of a cell loaded from a query's rows, and
// what it paints on an image. The rows come from the test server as VALUES,
// so that the cursor is the driver's own.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "TestServer.h"
#include "ado/Connection.h"
#include "uCell.h"

namespace {

// The base of all times in this file. at() adds minutes to it and each column starts at at(0) or a
// multiple of 100 minutes later, so a row's minute can be read directly as a position in the
// column.
const QDateTime kBase(QDate(2026, 3, 1), QTime(12, 0));
constexpr double kPixelsPerDay = 1440;  // one pixel a minute
// A marker, not an offset: at() turns this value and anything above it into the year 3000, where
// plain addition would give a date less than two years after the base.
constexpr int kOpen = 1'000'000;        // minutes: the open-end date

QDateTime at(double minutes) {
  return minutes >= kOpen ? QDateTime(QDate(3000, 1, 1), QTime(0, 0))
                          : kBase.addMSecs(static_cast<qint64>(minutes * 60000));
}

// One row of the query: failure id, its begin and end, cause id, its begin
// and end, c_id; times in minutes from the base.
struct TRow {
  int fa;
  double bd, ed;
  int fc;
  double cbd, ced;
  int cId;
};

// Holds the connection that the test queries run on and the palette that cells are loaded with.
// Each test makes its cursor with rows() and passes it to TCell::Load.
class CellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString error;
    // A fatal failure in SetUp keeps the test body from running, so no test queries a connection
    // that did not open.
    ASSERT_TRUE(c_.open(platform::testing::testServerConnection(), &error)) << error.toStdString();
    palette_ = TCellPrm::Build(21, {});
  }
  // A query over the rows, sorted as the timeline model sorts them.
  QSqlQuery rows(const std::vector<TRow>& rows) {
    QStringList values;
    // The milliseconds are written out so that parts of a minute reach the server: the pixel rules
    // depend on values such as 10.5.
    auto ts = [](double m) {
      return "timestamp '" + at(m).toString("yyyy-MM-dd hh:mm:ss.zzz") + "'";
    };
    for (const auto& r : rows)
      values << QString("(%1,%2,%3,%4,%5,%6,%7)")
                    .arg(r.fa)
                    .arg(ts(r.bd), ts(r.ed))
                    .arg(r.fc)
                    .arg(ts(r.cbd), ts(r.ced))
                    .arg(r.cId);
    // The rows are written into the statement itself, so no table is needed. VALUES without a row
    // is not valid SQL, hence the separate statement for an empty list. The order keeps the causes
    // of one failure together and sorted by their begin.
    QSqlQuery q(c_.database());
    const QString sql = values.isEmpty()
                            ? "select 1 where false"
                            : "select * from (values " + values.join(',') +
                                  ") as v(fa_id,bd,ed,fc_id,cbd,ced,c_id) order by bd, fa_id, cbd";
    // An ASSERT cannot be used here, because it needs a function that returns void.
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    return q;
  }

  // Must outlive the queries made on it; they are locals of the test bodies and so are gone before
  // the fixture is destroyed.
  platform::ado::Connection c_;
  TCellPrm palette_;
};

// Needs no server, so it does without the fixture. Halves are tried on both sides of zero: 1.5 and
// 2.5 both give 2, and -0.5 gives 0 where rounding away from zero would give -1.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, int> cases[] = {{0.5, 0},   {1.5, 2}, {2.5, 2}, {-0.5, 0},
                                          {-1.5, -2}, {2.4, 2}, {2.6, 3}, {3.0, 3}};
  for (auto [v, r] : cases) EXPECT_EQ(RoundHalfEven(v), r) << v;
}

TEST_F(CellTest, PixelRulesOfOneCell) {
  struct Case {
    const char* name;
    std::vector<TRow> rows;
    double windowStart, windowEnd;
    std::vector<TCellRect> rects;  // of the causes, in order
    int edge;                      // x of the edge line, -100 = none
  };
  // Every case loads the column from minute 0 to 100. Rectangles exclude their right and bottom
  // pixel. In "halves round to even", 10.5 to 12.5 becomes 10 to 12, while 21.5 to 22.5 gives 22
  // at both ends and is then widened to 22 to 23. A cause outside the column still has an entry,
  // but of zero width: the one-pixel minimum does not apply to it. An edge lies one pixel left of
  // the window bound, so an end at 80 gives 79 and a start at 20 gives 19.
  const Case cases[] = {
      {"open failure reaching the window end",
       {{1, -30, kOpen, 1, -30, kOpen, 2}},
       -1000,
       80,
       {{0, 4, 80, 6}},
       79},
      {"a cause shorter than a pixel is one pixel wide",
       {{1, 10, 11, 1, 10.2, 10.4, 1}},
       -1000,
       1000,
       {{10, 1, 11, 3}},
       -100},
      {"halves round to even",
       {{1, 10, 13, 1, 10.5, 12.5, 3}, {2, 20, 23, 2, 21.5, 22.5, 3}},
       -1000,
       1000,
       {{10, 10, 12, 12}, {22, 10, 23, 12}},
       -100},
      {"causes 5 and 6 split their band",
       {{1, 10, 40, 1, 10, 20, 5}, {1, 10, 40, 2, 15, 30, 6}},
       -1000,
       1000,
       {{10, 16, 20, 17}, {15, 17, 30, 18}},
       -100},
      {"causes 4 and 21 split their band",
       {{1, 10, 40, 1, 10, 20, 4}, {1, 10, 40, 2, 15, 30, 21}},
       -1000,
       1000,
       {{10, 13, 20, 14}, {15, 14, 30, 15}},
       -100},
      {"causes 7 to 18 cover every band",
       {{1, 10, 40, 1, 10, 20, 9}, {1, 10, 40, 2, 30, 35, 18}},
       -1000,
       1000,
       {{10, 1, 20, 18}, {30, 1, 35, 18}},
       -100},
      {"clipped to the column",
       {{1, -50, 150, 1, -50, 150, 1}},
       -1000,
       1000,
       {{0, 1, 100, 3}},
       -100},
      {"a cause outside the column is not drawn and splits nothing",
       {{1, -50, 40, 1, -50, -10, 5}, {1, -50, 40, 2, 10, 20, 6}},
       -1000,
       1000,
       {{0, 16, 0, 18}, {10, 16, 20, 18}},
       -100},
      {"a cause id beyond the palette takes entry 0",
       {{1, 10, 40, 1, 10, 20, 30}},
       -1000,
       1000,
       {{10, 0, 20, 2}},
       -100},
      {"window start inside the column",
       {{1, 30, 40, 1, 30, 40, 2}},
       20,
       1000,
       {{30, 4, 40, 6}},
       19},
      {"ends cut at the window end",
       {{1, 10, kOpen, 1, 10, kOpen, 20}},
       -1000,
       50,
       {{10, 7, 50, 9}},
       49},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QSqlQuery q = rows(c.rows);
    TCell cell;
    cell.Load(q, 20, false, palette_, at(c.windowEnd), at(c.windowStart), at(0), at(100),
              kPixelsPerDay);
    std::vector<TCellRect> rects;
    int edge = -100;
    for (const auto& f : cell.GetFails()) {
      // A window edge comes as an entry among the failures, with its x in Id. It brings no causes,
      // or the count of rectangles below would not match.
      if (f.IsEdge()) edge = f.Id;
      for (const auto& cause : f.Causes) rects.push_back(cause.Rect);
    }
    // Fatal, because the loop below indexes both lists by the same position.
    ASSERT_EQ(rects.size(), c.rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_EQ(rects[i], c.rects[i])
          << "cause " << i << ": " << rects[i].Left << "," << rects[i].Top << "," << rects[i].Right
          << "," << rects[i].Bottom;
    }
    EXPECT_EQ(edge, c.edge);
    ASSERT_EQ(cell.Marks().size(), 1u);
    // The mark is the same in all cases: the full column width, ending at 19 though Load was given
    // 20. The parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(cell.Marks()[0].Rect, (TCellRect{0, 0, 100, 19}));
  }
}

TEST_F(CellTest, CellsOfARunShareTheCursor) {
  // Failure 2 runs from 90 to 130 and so belongs to both columns: the second cell must get it
  // although the first has already met it on the shared cursor. Failure 4 begins after both
  // columns and must appear in neither.
  QSqlQuery q = rows({{1, 10, 20, 1, 10, 20, 2},
                      {2, 90, 130, 2, 90, 130, 3},
                      {3, 150, 160, 3, 150, 160, 1},
                      {4, 250, 260, 4, 250, 260, 1}});
  TCell first, second;
  // The cells are loaded from left to right, the order in which the query sorts its rows.
  first.Load(q, 20, false, palette_, at(1000), at(-1000), at(0), at(100), kPixelsPerDay);
  second.Load(q, 20, false, palette_, at(1000), at(-1000), at(100), at(200), kPixelsPerDay);
  // Edge entries would put their x into this list; the window from -1000 to 1000 lies far outside
  // both columns, so there are none.
  auto ids = [](const TCell& cell) {
    std::vector<int> out;
    for (const auto& f : cell.GetFails()) out.push_back(f.Id);
    return out;
  };
  EXPECT_EQ(ids(first), (std::vector<int>{1, 2}));
  EXPECT_EQ(ids(second), (std::vector<int>{2, 3}));
  // Positions count from the cell's own start: 90 to 130 in the column 100 to 200 is cut to 100 to
  // 130, which gives 0 to 30.
  EXPECT_EQ(second.GetFails()[0].Causes[0].Rect, (TCellRect{0, 10, 30, 12}));
  // Loaded once: a second load changes nothing until the cell is cleared.
  second.Load(q, 20, false, palette_, at(1000), at(-1000), at(0), at(100), kPixelsPerDay);
  EXPECT_EQ(ids(second), (std::vector<int>{2, 3}));
  second.Clear();
  EXPECT_TRUE(second.NeedsLoading());
  EXPECT_TRUE(second.GetFails().empty());
}

TEST_F(CellTest, Painting) {
  // Cause 30 lies beyond the palette and is painted with entry 0, so this colour shows at (50, 0)
  // that the fallback was used.
  palette_.Colors[0] = RGBColor(10, 20, 30);
  const QColor silver(192, 192, 192), white(Qt::white), tint(255, 210, 210), black(Qt::black);
  struct Case {
    const char* name;
    bool overflow, focused;
    // Pixels (relative to the cell) and their colours.
    std::vector<std::pair<QPoint, QColor>> pixels;
  };
  // Blue at 39 and white at 40 show that the right end is not painted. The window end at 80 gives
  // a black line two pixels wide, at 79 and 80, which also covers row 19, while the rest of that
  // row keeps the silver of the image. With focus the inside stays silver too, and only the frame
  // is white.
  const Case cases[] = {
      {"plain",
       false,
       false,
       {{{0, 0}, white},
        {{5, 10}, white},
        {{10, 4}, QColor(0, 0, 255)},
        {{39, 5}, QColor(0, 0, 255)},
        {{40, 4}, white},
        {{50, 0}, QColor(10, 20, 30)},
        {{79, 0}, black},
        {{80, 19}, black},
        {{81, 5}, white},
        {{99, 18}, white},
        {{5, 19}, silver}}},
      {"focused: a frame in the background colour",
       false,
       true,
       {{{0, 0}, white},
        {{99, 5}, white},
        {{5, 18}, white},
        {{5, 10}, silver},
        {{10, 4}, QColor(0, 0, 255)}}},
      {"overflowed: only the tint and the edge",
       true,
       false,
       {{{5, 10}, tint}, {{10, 4}, tint}, {{50, 0}, tint}, {{79, 3}, black}, {{80, 3}, black}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QSqlQuery q = rows({{1, 10, 40, 1, 10, 40, 2}, {2, 50, 60, 2, 50, 60, 30}});
    TCell cell;
    cell.Load(q, 20, c.overflow, palette_, at(80), at(-1000), at(0), at(100), kPixelsPerDay);
    // Larger than the cell, which is painted at (20, 10), so that the offset of the target
    // rectangle is tested as well.
    QImage image(140, 40, QImage::Format_RGB32);
    image.fill(silver);
    {
      // The inner block ends the painter before the pixels are read.
      QPainter p(&image);
      cell.Paint(p, QRect(20, 10, 100, 20), c.focused);
    }
    for (const auto& [point, colour] : c.pixels)
      EXPECT_EQ(image.pixelColor(point + QPoint(20, 10)), colour)
          << point.x() << "," << point.y() << " is "
          << image.pixelColor(point + QPoint(20, 10)).name().toStdString();
  }
}

}  // namespace
