// The control panel's tiles without a window: icon grid, places, geometry,
// state pictures, hit test, picture files and the painting of one tile.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "testing/TempRoot.h"
#include "uView2Logic.h"
#include "uView2Paint.h"
#include "ui18n.h"

using namespace view2;

namespace {

// The starting slots with some optional ones switched on. Flags 1 to 6 stand for slots 4 to 9, so
// {2} switches on slot 5; slots 0 to 3 are left as they start.
TIconSlots slotsWithFlags(std::initializer_list<int> flags) {
  TIconSlots s = InitialSlots();
  for (int f : flags) s[size_t(3 + f)] = {true, 1, 1, 0};
  return s;
}

}  // namespace

// Four icons are always there. With no flag they fill one row; any flag asks for a second row. Two
// rows of four hold eight icons, so the fifth flag, making nine, widens the grid to five columns.
TEST(View2Paint, IconGridFollowsTheFlags) {
  struct Case {
    std::initializer_list<int> flags;
    int columns, rows;
  } cases[] = {{{}, 4, 1},
               {{1, 2}, 4, 2},
               {{1, 2, 3, 4}, 4, 2},
               {{1, 2, 3, 4, 5}, 5, 2},
               {{1, 2, 3, 4, 5, 6}, 5, 2}};
  for (const Case& c : cases) {
    const TIconGrid g = IconGrid(slotsWithFlags(c.flags));
    EXPECT_EQ(g.columns, c.columns) << c.flags.size();
    EXPECT_EQ(g.rows, c.rows) << c.flags.size();
  }
}

TEST(View2Paint, PlacesGoRowByRowToVisibleSlotsWithAPicture) {
  struct Case {
    std::initializer_list<int> flags;
    int inactive;  // 9 from files, 10 built in
    std::array<int, 10> positions;
  } cases[] = {
      {{}, kBuiltInInactive, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0}},
      {{1, 2}, kInactiveCount, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0}},
      {{1, 2, 3, 4, 5, 6}, kBuiltInInactive, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{1, 2, 3, 4, 5, 6}, kInactiveCount, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
      {{3, 6}, kBuiltInInactive, {1, 2, 3, 4, 0, 0, 5, 0, 0, 6}},
      {{3, 6}, kInactiveCount, {1, 2, 3, 4, 0, 0, 5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TIconSlots s = slotsWithFlags(c.flags);
    // A place from an earlier paint must be overwritten. If it stayed, a slot without an icon
    // would still answer to clicks.
    s[9].position = 10;  // left from an earlier paint
    const TIconGrid g = IconGrid(s);
    AssignPlaces(s, g.columns, g.rows, c.inactive);
    for (size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(s[i].position, c.positions[i]) << "slot " << i << " inactive " << c.inactive;
      if (s[i].position > 0) {
        // Places count from 1, row by row: with 5 columns, row 2 and column 2 give (2 - 1) * 5 + 2
        // = 7.
        EXPECT_EQ((s[i].row - 1) * g.columns + s[i].column, s[i].position);
      }
    }
  }
  // With file pictures slot 9 has no place, so no click reaches it.
  TIconSlots s = slotsWithFlags({1, 2, 3, 4, 5, 6});
  s[9].position = 10;
  AssignPlaces(s, 5, 2, kInactiveCount);
  // 100 is the answer for a place that no slot holds. Slot 9 has lost its old place 10, because
  // the file set has pictures only for slots 0 to 8.
  EXPECT_EQ(GetTypeGrAlarm(s, 10), 100);
  EXPECT_EQ(GetTypeGrAlarm(s, 9), 9);
}

// The expected numbers are exact pixels. A second icon row adds 24 to the tile height, 64 to 88,
// which is the distance between the icon rows at 37 and 61. Five x positions are given even when
// the grid uses four.
TEST(View2Paint, GeometryForScreenWidths) {
  struct Case {
    int width, columns, rows;
    int background, columnWidth, rowHeight;
    std::array<int, 5> x;
    int iconWidth, margin;
  } cases[] = {
      {1024, 4, 1, 0, 167, 64, {12, 48, 86, 124, 161}, 31, 8},
      {1024, 5, 2, 2, 200, 88, {11, 47, 84, 121, 158}, 30, 8},
      {1366, 4, 2, 1, 168, 88, {12, 49, 86, 124, 162}, 31, 8},
      {1366, 5, 2, 2, 192, 88, {11, 45, 81, 116, 151}, 29, 8},
      {1920, 4, 1, 0, 158, 64, {11, 46, 81, 117, 153}, 29, 8},
      {1920, 5, 2, 2, 190, 88, {11, 45, 80, 115, 149}, 28, 8},
  };
  for (const Case& c : cases) {
    const TTileGeometry g = Geometry(c.width, c.columns, c.rows);
    EXPECT_EQ(g.background, c.background) << c.width;
    EXPECT_EQ(g.columnWidth, c.columnWidth) << c.width;
    EXPECT_EQ(g.rowHeight, c.rowHeight) << c.width;
    EXPECT_EQ(g.iconX, c.x) << c.width;
    EXPECT_EQ(g.iconWidth, c.iconWidth) << c.width;
    EXPECT_EQ(g.textMargin, c.margin) << c.width;
    EXPECT_EQ(g.iconY, (std::array<int, 2>{37, 61}));
  }
  // Six tiles of 167 take 1002 of the 1024 pixels, and 13 tiles then need three rows: 6, 6 and 1.
  EXPECT_EQ(GridSize(1024, 167, 13).columns, 6);
  EXPECT_EQ(GridSize(1024, 167, 13).rows, 3);
  // A screen narrower than one tile still gets one column, so there is always a column to divide
  // by.
  EXPECT_EQ(GridSize(100, 167, 3).columns, 1);
}

// The sign of a cause picks the state picture: above zero gives 1, below zero gives 3, and a
// positive cause wins when a slot has both. TermWrn differs with 2 for a positive value, and slot
// 8 can draw a second icon after it. Slots 3 and 9 draw no state icon here even when causes are
// lit.
TEST(View2Paint, StatePictureChoice) {
  struct Case {
    int slot;
    std::function<void(TATMParam&)> set;
    std::vector<std::pair<int, int>> icons;  // state, active
  } cases[] = {
      {0, [](TATMParam& t) { t.Cause2 = -5; }, {{3, 8}}},
      {0, [](TATMParam& t) { t.Cause2 = -5, t.Cause20 = 7; }, {{1, 8}}},
      {1, [](TATMParam& t) { t.UPS = 4; }, {{1, 9}}},
      {1, [](TATMParam& t) { t.Hdwr = -4, t.UPSFail = -2; }, {{3, 9}}},
      {2, [](TATMParam& t) { t.Cause3 = -1; }, {{3, 2}}},
      {5, [](TATMParam& t) { t.SKD = 6; }, {{1, 1}}},
      {6, [](TATMParam& t) { t.OPS = 2; }, {{1, 5}}},
      {7, [](TATMParam& t) { t.Sensors = 2; }, {{1, 10}}},
      {8, [](TATMParam& t) { t.TermWrn = 3, t.Cause5 = 2; }, {{2, 7}, {1, 4}}},
      {8, [](TATMParam& t) { t.TermWrn = -3, t.Cause6 = 1; }, {{3, 7}, {1, 6}}},
      {3, [](TATMParam& t) { t.Cause3 = 1; }, {}},
      {9, [](TATMParam& t) { t.Cause1 = 1, t.SKD = 1; }, {}},
  };
  for (const Case& c : cases) {
    TATMParam tile;
    c.set(tile);
    std::vector<std::pair<int, int>> got;
    for (const TIconDraw& d : SlotIcons(c.slot, tile)) got.emplace_back(d.state, d.active);
    EXPECT_EQ(got, c.icons) << "slot " << c.slot;
  }
}

// The edges of an icon do not count. The first one starts at x 12 and is 31 wide, so 13 and 42 hit
// while 12 and 43 miss. The point is in grid coordinates: for the tile at 167,88 the point 180,126
// is 13,38 inside it and hits icon 1.
TEST(View2Paint, HitTest) {
  const TTileGeometry one = Geometry(1024, 4, 1);
  const TTileGeometry two = Geometry(1024, 4, 2);
  const QRect first(0, 0, 167, 64), next(167, 88, 167, 88);
  struct Case {
    const TTileGeometry& g;
    int rows;
    QRect tile;
    int x, y, hit;
  } cases[] = {
      {one, 1, first, 13, 38, 1},  {one, 1, first, 12, 38, 0},  {one, 1, first, 42, 54, 1},
      {one, 1, first, 43, 40, 0},  {one, 1, first, 50, 40, 2},  {one, 1, first, 150, 40, 4},
      {one, 1, first, 0, 40, 0},   {one, 1, first, 13, 0, 0},   {two, 2, first, 50, 62, 6},
      {two, 2, next, 180, 126, 1}, {two, 2, next, 180, 150, 5}, {two, 2, next, 13, 38, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitIcon(c.g, 4, c.rows, c.tile, c.x, c.y), c.hit) << c.x << "," << c.y;
  TIconSlots s = slotsWithFlags({1, 2});
  AssignPlaces(s, 4, 2, kBuiltInInactive);
  EXPECT_EQ(GetTypeGrAlarm(s, 1), 1);
  EXPECT_EQ(GetTypeGrAlarm(s, 6), 6);
  // Six slots are visible, so place 7 is empty, and 0, the hit test's answer for a miss, belongs
  // to no slot either.
  EXPECT_EQ(GetTypeGrAlarm(s, 7), 100);
  EXPECT_EQ(GetTypeGrAlarm(s, 0), 100);
}

TEST(View2Paint, WindowsColoursHaveRedInTheLowByte) {
  EXPECT_EQ(WinColor(kHasToWatchColor), QColor(0xFF, 0xD2, 0x40));
  EXPECT_EQ(WinColor(kPanelColor), QColor(0x9C, 0xAE, 0xD6));
  // Blue is in the high byte: navy is stored as 0x800000, which would be a dark red if read the
  // usual way.
  EXPECT_EQ(WinColor(kMarkColor), QColor(0, 0, 0x80));
}

// Writes a complete set of picture files where the host folder leads, so each test starts from the
// good case and spoils at most one file.
class View2Icons : public ::testing::Test {
 protected:
  void SetUp() override {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/en-US", true));
    folder_ = QString::fromStdString((root_.path() / "c" / "Halvo").string());
    ASSERT_TRUE(QDir().mkpath(folder_ + "/Bmp/Active"));
    ASSERT_TRUE(QDir().mkpath(folder_ + "/Bmp/InActive"));
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    // One fuchsia pixel in the corner. The format has no transparency of its own, so a clear pixel
    // after loading can only come from the mask.
    red.setPixel(0, 0, qRgb(255, 0, 255));
    QImage grey(20, 20, QImage::Format_RGB32);  // stretched to 17 x 17
    grey.fill(Qt::gray);
    for (const char* f : ActiveFiles()) ASSERT_TRUE(red.save(file(f), "BMP"));
    for (const char* f : InactiveFiles()) ASSERT_TRUE(grey.save(file(f), "BMP"));
  }
  void TearDown() override { setI18n(nullptr); }
  // The listed names use backslashes, which are turned into slashes to reach the real file.
  QString file(const char* name) const { return folder_ + "/" + QString(name).replace('\\', '/'); }

  platform::testing::TempRoot root_;
  QString folder_;
  // The Windows form of folder_. The loader gets this one, and the lookup leads it to the
  // temporary root.
  const QString host_ = "C:\\Halvo\\";
};

TEST_F(View2Icons, AllFilesGiveTheFileLists) {
  const TIconPictures p = LoadIcons(host_);
  EXPECT_TRUE(p.fromFiles);
  ASSERT_EQ(p.active.size(), size_t(kActiveCount));
  ASSERT_EQ(p.inactive.size(), size_t(kInactiveCount));
  EXPECT_EQ(p.inactive[0].size(), QSize(17, 17));
  EXPECT_EQ(qAlpha(p.active[3].pixel(0, 0)), 0) << "fuchsia is the mask";
  EXPECT_EQ(p.active[3].pixelColor(5, 5), QColor(Qt::red));
}

// One missing file is enough to drop the whole set, so pictures from files and built-in ones are
// never mixed.
TEST_F(View2Icons, OneMissingFileGivesTheBuiltInLists) {
  ASSERT_TRUE(QFile::remove(file(InactiveFiles()[4])));
  const TIconPictures p = LoadIcons(host_);
  EXPECT_FALSE(p.fromFiles);
  EXPECT_EQ(p.active.size(), size_t(kBuiltInActive));
  EXPECT_EQ(p.inactive.size(), size_t(kBuiltInInactive));
}

TEST_F(View2Icons, AFileThatIsNoPictureGivesTheBuiltInLists) {
  QFile bad(file(ActiveFiles()[7]));
  // Opening for writing empties the good file, so it is still there under its name but cannot be
  // decoded.
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a bitmap");
  bad.close();
  const TIconPictures p = LoadIcons(host_);
  EXPECT_FALSE(p.fromFiles);
  EXPECT_EQ(p.active.size(), size_t(kBuiltInActive));
  EXPECT_EQ(p.inactive.size(), size_t(kBuiltInInactive));
}

// Paints single tiles into an image and compares pixels, with no window and no grid widget.
class View2Tile : public ::testing::Test {
 protected:
  // Goes the way from slots to grid to geometry to painting. The slots come by value, so the
  // caller's copy stays as it was and can be painted again. The geometry is kept in g_, so tests
  // must paint before they work out pixel places from it.
  QImage paint(const TATMParam& tile, TIconSlots iconSlots) {
    const TIconGrid grid = IconGrid(iconSlots);
    g_ = Geometry(1024, grid.columns, grid.rows);
    QImage image(g_.columnWidth, g_.rowHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawCell(p, image.rect(), tile, g_, iconSlots, grid.columns, grid.rows, pictures_, QFont());
    return image;
  }
  TTileGeometry g_;
  TIconPictures pictures_ = BuiltInPictures();
};

// One pixel is checked on each side of the frame. The starting slots give a tile of 167 by 64, so
// the right one is at x 162 and the lower one at y 61.
TEST_F(View2Tile, MarkFrame) {
  TATMParam tile;
  const QImage plain = paint(tile, InitialSlots());
  tile.Marked = true;
  const QImage marked = paint(tile, InitialSlots());
  const QColor navy = WinColor(kMarkColor);
  EXPECT_EQ(marked.pixelColor(80, 2), navy);
  EXPECT_EQ(marked.pixelColor(4, 30), navy);
  EXPECT_EQ(marked.pixelColor(g_.columnWidth - 5, 30), navy);
  EXPECT_EQ(marked.pixelColor(80, g_.rowHeight - 3), navy);
  EXPECT_NE(plain.pixelColor(80, 2), navy);
}

TEST_F(View2Tile, HasToWatchFrameBehindTheName) {
  TATMParam tile;
  const QImage plain = paint(tile, InitialSlots());
  tile.HasToWatch = 1;
  const QImage watch = paint(tile, InitialSlots());
  const QColor frame = WinColor(kHasToWatchColor);
  // With a margin of 8 the left edge is at x 22 and the right edge, measured from the other side,
  // at 167 - 8 - 14 = 145.
  const int left = g_.textMargin + 14;  // the frame's left edge
  EXPECT_EQ(watch.pixelColor(left, 20), frame);
  EXPECT_EQ(watch.pixelColor(g_.columnWidth - g_.textMargin - 14, 20), frame);
  EXPECT_NE(plain.pixelColor(left, 20), frame);
}

TEST_F(View2Tile, LitSlotThatIsSwitchedOffDrawsNothing) {
  TIconSlots iconSlots = slotsWithFlags({2});  // slot 5 on, slot 4 (Cause1) off
  TATMParam tile;
  const QImage plain = paint(tile, iconSlots);
  tile.Cause1 = 3;
  // The whole images are compared, so a trace of the hidden slot anywhere in the tile would fail.
  EXPECT_EQ(paint(tile, iconSlots), plain);
  tile.SKD = 3;  // slot 5 takes the first place of row 2
  const QImage lit = paint(tile, iconSlots);
  EXPECT_NE(lit, plain);
  // Slots 0 to 3 fill the first row, so slot 5 gets place 5, the start of the second. A positive
  // cause takes state picture 1, and its pixel 4,9 must appear at that offset from the icon's
  // corner.
  EXPECT_EQ(lit.pixelColor(g_.iconX[0] + 4, g_.iconY[1] + 9), pictures_.states[1].pixelColor(4, 9));
}
