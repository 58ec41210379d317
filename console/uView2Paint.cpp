#include "uView2Paint.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "uFormat.h"
#include "uProc.h"
#include "uView2Logic.h"
#include "ui18n.h"

QColor WinColor(TColor value) {
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

namespace view2 {

namespace {

constexpr std::array<double, 5> kIconColumnsAt{11, 44, 78, 112, 146};
const QColor kFuchsia(255, 0, 255);

int multiState(std::initializer_list<qint32> fields) {
  bool any = false;
  for (qint32 v : fields) {
    if (v > 0) return 1;
    any = any || v != 0;
  }
  return any ? 3 : 0;
}

int oneState(qint32 v, int positive = 1) { return v > 0 ? positive : v < 0 ? 3 : 0; }

// Fuchsia is the mask colour of the active pictures.
QImage masked(QImage image) {
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (kFuchsia.rgb() & 0xFFFFFF)) line[x] = 0;
  }
  return image;
}

QImage fitted(const QImage& image, int size, bool active) {
  if (image.width() == size && image.height() == size) return image;
  QImage out(size, size, QImage::Format_ARGB32);
  out.fill(active ? kFuchsia : QColor(Qt::white));
  QPainter p(&out);
  p.drawImage(QRect(0, 0, size, size), image);
  return out;
}

// Built-in pictures: a letter on a coloured disc (active) or a grey one
// (inactive), so each category stays recognisable without the files.
struct TGlyph {
  const char* letter;
  QColor color;
};
const std::array<TGlyph, kBuiltInActive>& glyphs() {
  static const std::array<TGlyph, kBuiltInActive> g{{
      {"C", QColor(40, 90, 200)},    // 0 cam
      {"D", QColor(120, 60, 160)},   // 1 skd
      {"S", QColor(20, 130, 120)},   // 2 software
      {"A", QColor(160, 110, 20)},   // 3 arch
      {"T", QColor(200, 120, 0)},    // 4 temper
      {"O", QColor(180, 30, 30)},    // 5 ops
      {"T", QColor(220, 20, 20)},    // 6 temper alarm
      {"T", QColor(230, 180, 0)},    // 7 temper warn
      {"N", QColor(0, 110, 200)},    // 8 net
      {"H", QColor(90, 90, 90)},     // 9 hardware
      {"Z", QColor(0, 140, 60)},     // 10 sensor
      {"?", QColor(100, 100, 160)},  // 11
      {"!", QColor(160, 100, 100)},  // 12
  }};
  return g;
}

QImage glyphPicture(int size, const char* letter, QColor disc, QColor text, bool transparent) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(transparent ? QColor(Qt::transparent) : QColor(212, 208, 200));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(disc);
  p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
  QFont f;
  f.setPixelSize(size - 5);
  f.setBold(true);
  p.setFont(f);
  p.setPen(text);
  p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letter);
  return image;
}

QImage background(QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, QColor(246, 248, 252));
  g.setColorAt(1, QColor(206, 216, 232));
  p.fillRect(image.rect(), g);
  p.setPen(QColor(120, 140, 170));
  p.drawRect(image.rect().adjusted(1, 1, -2, -2));
  return image;
}

QImage statePicture(QColor fill) {
  QImage image(28, kIconHeight, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(fill.darker(140));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(0.5, 0.5, 27, kIconHeight - 1), 4, 4);
  return image;
}

}  // namespace

TIconSlots InitialSlots() {
  TIconSlots iconSlots{};
  for (int i = 0; i < 4; ++i) iconSlots[i] = {true, i + 1, 1, i + 1};
  return iconSlots;
}

TIconGrid IconGrid(const TIconSlots& iconSlots) {
  int shown = 0;
  for (size_t i = 4; i < iconSlots.size(); ++i) shown += iconSlots[i].visible ? 1 : 0;
  if (shown == 0) return {4, 1};
  return {shown >= 5 ? 5 : 4, 2};
}

QSize BackgroundSize(int background) {
  return background == 2 ? QSize(185, 88) : background == 1 ? QSize(151, 88) : QSize(151, 64);
}

TTileGeometry Geometry(int screenWidth, int iconColumns, int iconRows) {
  TTileGeometry g;
  g.background = iconColumns == 5 ? 2 : iconRows == 1 ? 0 : 1;
  const QSize picture = BackgroundSize(g.background);
  const int n = std::max(1, (screenWidth - 20) / picture.width());
  const double t = double(screenWidth - 20) / n;
  const double f = t / picture.width();
  g.columnWidth = int(std::floor(t));
  g.rowHeight = picture.height();
  for (size_t i = 0; i < g.iconX.size(); ++i) g.iconX[i] = int(std::trunc(kIconColumnsAt[i] * f));
  g.iconWidth = int(std::trunc(28 * f));
  g.textMargin = int(std::trunc(8 * f));
  return g;
}

TGridSize GridSize(int panelWidth, int columnWidth, int tiles) {
  TGridSize s;
  s.columns = columnWidth > 0 ? std::max(1, (panelWidth - 15) / columnWidth) : 1;
  s.rows = (tiles + s.columns - 1) / s.columns;
  return s;
}

std::vector<TPlace> AssignPlaces(TIconSlots& iconSlots, int columns, int rows, int inactiveCount) {
  std::vector<TPlace> places;
  for (TIconSlot& s : iconSlots) s.position = 0;
  size_t next = 0;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      while (next < iconSlots.size() && !(iconSlots[next].visible && int(next) < inactiveCount))
        ++next;
      if (next >= iconSlots.size()) return places;
      TIconSlot& s = iconSlots[next];
      s.column = c;
      s.row = r;
      s.position = int(places.size()) + 1;
      places.push_back({int(next), c, r});
      ++next;
    }
  }
  return places;
}

std::vector<TIconDraw> SlotIcons(int slot, const TATMParam& t) {
  std::vector<TIconDraw> out;
  auto add = [&out](int state, int active) {
    if (state != 0) out.push_back({state, active});
  };
  switch (slot) {
    case 0:
      add(multiState({t.Cause2, t.Cause20}), 8);
      break;
    case 1:
      add(multiState({t.Cause21, t.UPS, t.UPSFail, t.Hdwr}), 9);
      break;
    case 2:
      add(oneState(t.Cause3), 2);
      break;
    case 3:
      add(oneState(t.Cause4), 3);
      break;
    case 4:
      add(oneState(t.Cause1), 0);
      break;
    case 5:
      add(oneState(t.SKD), 1);
      break;
    case 6:
      add(multiState({t.IsSensor, t.OPS}), 5);
      break;
    case 7:
      add(oneState(t.Sensors), 10);
      break;
    case 8:
      add(oneState(t.TermWrn, 2), 7);
      add(oneState(t.Cause6), 6);
      add(oneState(t.Cause5), 4);
      break;
    default:
      break;
  }
  return out;
}

int HitIcon(const TTileGeometry& g, int columns, int rows, const QRect& tile, int x, int y) {
  if (x == 0 || y == 0) return 0;
  int hit = 0;
  for (int c = 1; c <= std::min(columns, 5); ++c) {
    for (int r = 1; r <= std::min(rows, 2); ++r) {
      const int left = tile.left() + g.iconX[c - 1];
      const int top = tile.top() + g.iconY[r - 1];
      if (x > left && x < left + g.iconWidth && y > top && y < top + kIconHeight)
        hit = (r - 1) * columns + c;
    }
  }
  return hit;
}

int GetTypeGrAlarm(const TIconSlots& iconSlots, int hitPosition) {
  if (hitPosition <= 0) return 100;
  for (size_t i = 0; i < iconSlots.size(); ++i)
    if (iconSlots[i].visible && iconSlots[i].position == hitPosition) return int(i) + 1;
  return 100;
}

const std::array<const char*, kActiveCount>& ActiveFiles() {
  static const std::array<const char*, kActiveCount> files{
      "Bmp\\Active\\05_cam_active.bmp",          "Bmp\\Active\\06_skd_active.bmp",
      "Bmp\\Active\\03_software_active.bmp",     "Bmp\\Active\\04_arch_active.bmp",
      "Bmp\\Active\\09_temper_active.bmp",       "Bmp\\Active\\07_ops_active.bmp",
      "Bmp\\Active\\11_temper_alarm_active.bmp", "Bmp\\Active\\10_temper_warn_active.bmp",
      "Bmp\\Active\\01_net_active.bmp",          "Bmp\\Active\\02_hardware_active.bmp",
      "Bmp\\Active\\08_sensor_active.bmp"};
  return files;
}

const std::array<const char*, kInactiveCount>& InactiveFiles() {
  static const std::array<const char*, kInactiveCount> files{
      "Bmp\\InActive\\01_net_inactive.bmp",      "Bmp\\InActive\\02_hardware_inactive.bmp",
      "Bmp\\InActive\\03_software_inactive.bmp", "Bmp\\InActive\\04_arch_inactive.bmp",
      "Bmp\\InActive\\05_cam_inactive.bmp",      "Bmp\\InActive\\06_skd_inactive.bmp",
      "Bmp\\InActive\\07_ops_inactive.bmp",      "Bmp\\InActive\\08_sensor_inactive.bmp",
      "Bmp\\InActive\\09_temper_inactive.bmp"};
  return files;
}

TIconPictures BuiltInPictures() {
  TIconPictures p;
  for (int i = 0; i < 3; ++i) p.backgrounds[i] = background(BackgroundSize(i));
  p.states[0] = statePicture(QColor(120, 190, 120));
  p.states[1] = statePicture(QColor(230, 60, 50));
  p.states[2] = statePicture(QColor(250, 200, 40));
  p.states[3] = statePicture(QColor(90, 150, 230));
  for (const TGlyph& g : glyphs())
    p.active.push_back(glyphPicture(kActiveSize, g.letter, g.color, Qt::white, true));
  // The inactive order differs from the active one: net, hardware,
  // software, arch, cam, skd, ops, sensor, temper, and the unnamed tenth.
  static const std::array<int, kBuiltInInactive> order{8, 9, 2, 3, 0, 1, 5, 10, 4, 11};
  for (int i : order)
    p.inactive.push_back(glyphPicture(kInactiveSize, glyphs()[i].letter, QColor(170, 170, 170),
                                      QColor(235, 235, 235), false));
  return p;
}

TIconPictures LoadIcons(const QString& hostFolder) {
  auto path = [&hostFolder](const char* name) { return CPr::NativePath(hostFolder + name); };
  for (const char* f : InactiveFiles())
    if (!QFileInfo::exists(path(f))) return BuiltInPictures();
  for (const char* f : ActiveFiles())
    if (!QFileInfo::exists(path(f))) return BuiltInPictures();
  auto load = [&path](const char* name, QImage& out) {
    QImageReader reader(path(name));
    out = reader.read();
    if (out.isNull()) Glb::WriteLog(FormatText(Txt(232), {reader.errorString() + ": " + name}));
    return !out.isNull();
  };
  TIconPictures p = BuiltInPictures();
  p.inactive.clear();
  p.active.clear();
  QImage image;
  for (const char* f : InactiveFiles())
    if (load(f, image)) p.inactive.push_back(fitted(image, kInactiveSize, false));
  for (const char* f : ActiveFiles())
    if (load(f, image)) p.active.push_back(masked(fitted(image, kActiveSize, true)));
  if (int(p.inactive.size()) < kInactiveCount || int(p.active.size()) < kActiveCount)
    return BuiltInPictures();
  p.fromFiles = true;
  return p;
}

void DrawCell(QPainter& p, const QRect& rect, const TATMParam& tile, const TTileGeometry& g,
              TIconSlots& iconSlots, int columns, int rows, const TIconPictures& pictures,
              const QFont& font) {
  p.save();
  p.drawImage(rect, pictures.backgrounds[size_t(g.background)]);
  const int left = rect.left();
  const int top = rect.top();
  const int right = rect.left() + rect.width();
  const int bottom = rect.top() + rect.height();
  const int inactive = int(pictures.inactive.size());
  for (const TPlace& place : AssignPlaces(iconSlots, columns, rows, inactive)) {
    const QImage& grey = pictures.inactive[size_t(place.slot)];
    p.drawImage(QPoint(left + g.iconX[size_t(place.column - 1)] + (g.iconWidth - 17) / 2,
                       top + g.iconY[size_t(place.row - 1)] + 1),
                grey);
  }
  const QRect text(QPoint(left + g.textMargin, top + 6),
                   QPoint(right - g.textMargin - 1, top + 32 - 1));
  if (tile.HasToWatch > 0) {
    QPen pen(WinColor(kHasToWatchColor));
    pen.setWidth(14);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(WinColor(kPanelColor));
    const int x0 = text.left() + 14, y0 = text.top() + 10;
    const int x1 = text.right() + 1 - 14, y1 = text.bottom() + 1 - 7;
    p.drawRect(QRectF(x0, y0, x1 - x0, y1 - y0));
  }
  p.setFont(font);
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  const bool fits = QFontMetrics(font).horizontalAdvance(tile.ObjectName) <= text.width();
  p.drawText(text, Qt::AlignCenter | (fits ? Qt::TextSingleLine : Qt::TextWordWrap),
             tile.ObjectName);
  for (size_t i = 0; i < iconSlots.size(); ++i) {
    const TIconSlot& s = iconSlots[i];
    if (!s.visible || s.position == 0) continue;
    const int x = left + g.iconX[size_t(s.column - 1)];
    const int y = top + g.iconY[size_t(s.row - 1)];
    for (const TIconDraw& d : SlotIcons(int(i), tile)) {
      p.drawImage(QRect(x, y, g.iconWidth, kIconHeight), pictures.states[size_t(d.state)]);
      if (d.active < int(pictures.active.size())) {
        const QImage& a = pictures.active[size_t(d.active)];
        p.drawImage(QPoint(x + (g.iconWidth - a.width()) / 2, y + 1), a);
      }
    }
  }
  if (tile.Marked) {
    QPen pen(WinColor(kMarkColor));
    pen.setWidth(5);
    p.setPen(pen);
    const QPoint points[] = {{left + 4, top + 2},
                             {right - 5, top + 2},
                             {right - 5, bottom - 3},
                             {left + 4, bottom - 3},
                             {left + 4, top + 2}};
    p.drawPolyline(points, 5);
  }
  p.restore();
}

}  // namespace view2
