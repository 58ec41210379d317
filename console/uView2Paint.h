#pragma once
// The control panel's tiles without the window: the icon slot table, the
// geometry of tiles and icons for a screen width, the place assignment, the
// choice of state pictures, the hit test, the pictures (from the video
// host's folder or built in) and the painting of one tile. Plain functions
// and values; painting needs a QGuiApplication, the rest nothing. GUI thread.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <array>
#include <vector>

#include "uCell.h"
#include "uGlobal.h"

struct TATMParam;

using TIconSlots = std::array<TIconSlot, 10>;

// A Windows colour value (red in the low byte) as a Qt colour.
QColor WinColor(TColor value);

namespace view2 {

inline constexpr int kIconHeight = 18;
inline constexpr int kActiveCount = 11;      // pictures from files
inline constexpr int kInactiveCount = 9;     // pictures from files
inline constexpr int kBuiltInActive = 13;    // il2
inline constexpr int kBuiltInInactive = 10;  // il3
inline constexpr int kActiveSize = 16;
inline constexpr int kInactiveSize = 17;
inline constexpr TColor kHasToWatchColor = 0x0040D2FF;
inline constexpr TColor kMarkColor = 0x00800000;  // navy
inline constexpr TColor kPanelColor = 14069404;

// The icon grid's size for the iconSlots that are visible.
struct TIconGrid {
  int columns = 4;
  int rows = 1;
};
TIconGrid IconGrid(const TIconSlots& iconSlots);

// The initial slot table: iconSlots 0 to 3 in the first row.
TIconSlots InitialSlots();

// Tile and icon geometry for one screen width and icon grid.
struct TTileGeometry {
  int background = 0;  // 0: im0 151x64, 1: im1 151x88, 2: im2 185x88
  int columnWidth = 0;
  int rowHeight = 0;
  std::array<int, 5> iconX{};
  std::array<int, 2> iconY{37, 61};
  int iconWidth = 0;
  int textMargin = 0;
};
TTileGeometry Geometry(int screenWidth, int iconColumns, int iconRows);
QSize BackgroundSize(int background);

// Grid size for panelWidth and tiles; columns at least 1.
struct TGridSize {
  int columns = 1;
  int rows = 0;
};
TGridSize GridSize(int panelWidth, int columnWidth, int tiles);

// One place of the icon grid given to a slot.
struct TPlace {
  int slot = 0;
  int column = 0;  // 1-based
  int row = 0;     // 1-based
};
// Gives the places row by row to the visible iconSlots, in index order, whose
// index is below inactiveCount, and writes Col, Row and Pos into iconSlots.
// Slots left without a place get Pos 0, so no hit reaches them.
std::vector<TPlace> AssignPlaces(TIconSlots& iconSlots, int columns, int rows, int inactiveCount);

// One picture drawn in a lit slot's place: state picture (il1) and active
// picture; several are drawn over one another in order.
struct TIconDraw {
  int state = 0;
  int active = 0;
};
std::vector<TIconDraw> SlotIcons(int slot, const TATMParam& tile);

// The place under (x, y) in the tile rect, 0 for none; a point with x or
// y 0 hits nothing.
int HitIcon(const TTileGeometry& g, int columns, int rows, const QRect& tile, int x, int y);
// Index + 1 of the visible slot at place hitPosition, 100 for none.
int GetTypeGrAlarm(const TIconSlots& iconSlots, int hitPosition);

// The panel's pictures.
struct TIconPictures {
  std::array<QImage, 3> backgrounds;
  std::array<QImage, 4> states;  // il1
  std::vector<QImage> active;    // il_active, 16x16, transparent where fuchsia
  std::vector<QImage> inactive;  // il_inactive, 17x17
  bool fromFiles = false;
};
TIconPictures BuiltInPictures();
// The file pictures under hostFolder (Windows form with a trailing "\")
// when all twenty exist and load, else the built-in ones. A file that is no
// picture is logged with text 232.
TIconPictures LoadIcons(const QString& hostFolder);
const std::array<const char*, kActiveCount>& ActiveFiles();
const std::array<const char*, kInactiveCount>& InactiveFiles();

// Paints one tile into rect; assigns the places in iconSlots as it goes.
void DrawCell(QPainter& p, const QRect& rect, const TATMParam& tile, const TTileGeometry& g,
              TIconSlots& iconSlots, int columns, int rows, const TIconPictures& pictures,
              const QFont& font);

}  // namespace view2
