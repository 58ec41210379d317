#include "uMainMessages.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <utility>

#include "uGlobal.h"

namespace {

constexpr int kMinDisplayFields = 18;
constexpr int kMaxDisplayFields = 20;
constexpr int kFirstCategorySlot = 4;
constexpr int kCategoryCount = 6;

// PanelPositions holds the history panel's left and top, then the control
// panel's.
constexpr int kHistoryPos = 0;
constexpr int kControlPos = 2;

// Fields converted one at a time, in the order the steps use them, so that
// a field that is not a number leaves the earlier steps in effect.
class TFields {
 public:
  explicit TFields(QStringList fields) : fields_(std::move(fields)) {}

  int count() const { return static_cast<int>(fields_.size()); }
  const QString& text(int i) const { return fields_[i]; }

  // The field as a decimal whole number; unset, with error() set, when it
  // is not one. Surrounding spaces are not accepted.
  std::optional<int> number(int i) {
    const QString& f = fields_[i];
    bool ok = false;
    const int value = f.toInt(&ok, 10);
    if (ok && f.trimmed() == f && !f.startsWith('+')) return value;
    error_ = QStringLiteral("'%1' is not a valid integer value").arg(f);
    return std::nullopt;
  }
  const QString& error() const { return error_; }

 private:
  QStringList fields_;
  QString error_;
};

// Trunc(percent × size ÷ 100), kept within int.
int toPixels(int percent, int size) {
  const qint64 value = qint64(percent) * size / 100;  // truncates toward zero
  return int(
      std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Left, top, width and height from four fields (percent of the screen),
// stored as they are reached; false when a field stopped it.
bool placePanel(TFields& f, int first, QSize screen, TPanelPlacement& panel) {
  std::optional<int> v;
  if (!(v = f.number(first))) return false;
  panel.left = toPixels(*v, screen.width());
  if (!(v = f.number(first + 1))) return false;
  panel.top = toPixels(*v, screen.height());
  if (!(v = f.number(first + 2))) return false;
  panel.width = toPixels(*v, screen.width());
  if (!(v = f.number(first + 3))) return false;
  panel.height = toPixels(*v, screen.height());
  return true;
}

// Slots 4 to 9 from the six category flags, then the icon grid; false when
// a flag stopped it (the grid is then left as it was).
bool placeCategorySlots(TFields& f, int first, TConsoleGlobals& g) {
  int shown = 0;
  for (int j = 0; j < kCategoryCount; ++j) {
    const std::optional<int> flag = f.number(first + j);
    if (!flag) return false;
    TIconSlot& slot = g.IconSlots[kFirstCategorySlot + j];
    slot.visible = *flag == 1;
    slot.column = 1;
    slot.row = 1;
    if (slot.visible) ++shown;
  }
  g.IconColumns = shown >= 5 ? 5 : 4;
  g.IconRows = shown == 0 ? 1 : 2;
  return true;
}

}  // namespace

QString TMainMessages::DecodeText(const QByteArray& data) {
  const qsizetype zero = data.indexOf('\0');
  QString text = QString::fromUtf8(zero < 0 ? data : data.left(zero));
  if (text.size() > kMaxTextLength) {
    text.truncate(kMaxTextLength);
    // Never leave half of a surrogate pair at the cut.
    if (text.back().isHighSurrogate()) text.chop(1);
  }
  return text;
}

TDisplaySettings TMainMessages::Apply48(const QByteArray& data, QSize screen) {
  return Apply48(DecodeText(data), screen);
}

TDisplaySettings TMainMessages::Apply48(const QString& text, QSize screen) {
  TDisplaySettings r;
  TFields f(text.split(';'));
  if (f.count() < kMinDisplayFields || f.count() > kMaxDisplayFields) return r;
  r.handled = true;
  TConsoleGlobals& g = Globals();
  const auto stop = [&r, &f]() {
    r.error = f.error();
    return r;
  };

  std::optional<int> v;
  if (!(v = f.number(0))) return stop();
  displayId_ = *v;
  if (!(v = f.number(1))) return stop();
  g.CommentRequired = *v == 1;

  r.getControlPanel = true;
  if (!placePanel(f, 3, screen, r.controlPanel)) return stop();
  g.PanelPositions[kControlPos] = *r.controlPanel.left;
  g.PanelPositions[kControlPos + 1] = *r.controlPanel.top;

  if (!placeCategorySlots(f, 12, g)) return stop();

  // The control panel exists from here on (it is created when first got).
  r.relayoutControlPanel = true;
  if (f.count() >= 19) {
    if (!(v = f.number(18))) return stop();
    r.frameRate = *v;
  }
  if (f.count() == 20) {
    if (!(v = f.number(19))) return stop();
    r.warnLive = *v > 0;
  }
  if (!(v = f.number(2))) return stop();
  r.controlPanel.visible = *v == 1;

  r.getHistoryPanel = true;
  if (!placePanel(f, 8, screen, r.historyPanel)) return stop();
  g.PanelPositions[kHistoryPos] = *r.historyPanel.left;
  g.PanelPositions[kHistoryPos + 1] = *r.historyPanel.top;

  if (!(v = f.number(7))) return stop();
  r.historyPanel.visible = *v == 1;
  r.refreshHistoryPanel = *v == 1;
  r.linkPanels = true;
  return r;
}

TRights TMainMessages::Apply49(const QByteArray& data) { return Apply49(DecodeText(data)); }

TRights TMainMessages::Apply49(const QString& text) {
  TRights r;
  const qsizetype split = text.indexOf(';');
  if (split < 0) return r;
  r.handled = true;
  TFields f(QStringList{text.left(split)});
  const std::optional<int> flag = f.number(0);
  if (!flag) {
    r.error = f.error();
    return r;
  }
  TConsoleGlobals& g = Globals();
  g.ArchiveForbidden = *flag == 1;
  g.PersonName = text.mid(split + 1);
  return r;
}
