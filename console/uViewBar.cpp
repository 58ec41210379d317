#include "uViewBar.h"

#include <QPainter>

namespace {

const QColor kValueBack(244, 247, 251);
const QColor kCaptionBack(156, 174, 214);
constexpr int kTextMargin = 2;
constexpr int kBoxPadding = 5;

bool isValuePanel(int panel) {
  return panel == 1 || panel == 3 || panel == 6 || panel == 8 || panel == 10;
}

// Panels that stay on one row: a caption with its value (and the load
// indicator after the last load).
constexpr int kGroups[][2] = {{0, 1}, {2, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 11}};

}  // namespace

TViewStatusBar::TViewStatusBar(QWidget* parent) : QWidget(parent) {
  setObjectName("sbStatus");
  texts_[4] = "false";
  // Not Fixed: a fixed height would hold the bar to one row.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void TViewStatusBar::SetText(int panel, const QString& text) {
  if (panel < 0 || panel >= kPanels) return;
  texts_[size_t(panel)] = text;
  updateGeometry();
  update();
}

void TViewStatusBar::SetIndicator(bool on) {
  indicator_ = on;
  texts_[4] = on ? "true" : "false";
  update();
}

void TViewStatusBar::SetCauseBoxes(std::vector<TCauseBox> boxes) {
  boxes_ = std::move(boxes);
  updateGeometry();
  update();
}

int TViewStatusBar::rowHeight() const { return fontMetrics().height() + 6; }

int TViewStatusBar::paneWidth(int panel) const {
  const int least = kWidths[size_t(panel)];
  if (panel == 4) return least;
  return std::max(least, fontMetrics().horizontalAdvance(texts_[size_t(panel)]) + 2 * kTextMargin);
}

TViewStatusBar::TPlaces TViewStatusBar::Places(int width) const {
  TPlaces places;
  const int h = rowHeight();
  int x = 0, y = 0;
  // A run of panes that goes to the next row when it does not fit this one.
  auto place = [&](const std::vector<int>& widths) {
    int run = 0;
    for (int w : widths) run += w;
    if (x > 0 && x + run > width) {
      x = 0;
      y += h;
      ++places.rows;
    }
    for (int w : widths) {
      places.rects.emplace_back(x, y, w, h);
      x += w;
    }
  };
  for (const auto& [first, last] : kGroups) {
    std::vector<int> widths;
    for (int i = first; i <= last; ++i) widths.push_back(paneWidth(i));
    place(widths);
  }
  if (boxes_.empty()) {
    place({std::max(kWidths[kPanels - 1], width - x)});
  } else {
    for (const TCauseBox& b : boxes_)
      place({fontMetrics().horizontalAdvance(b.text) + 2 * kBoxPadding});
  }
  return places;
}

QString TViewStatusBar::PlaceText(size_t place) const {
  if (place < size_t(kPanels - 1)) return place == 4 ? QString() : texts_[place];
  const size_t box = place - size_t(kPanels - 1);
  return box < boxes_.size() ? boxes_[box].text : QString();
}

QSize TViewStatusBar::sizeHint() const {
  int width = 0;
  for (int w : kWidths) width += w;
  return {width, rowHeight()};
}

int TViewStatusBar::heightForWidth(int width) const { return Places(width).rows * rowHeight(); }

void TViewStatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.fillRect(rect(), kValueBack);
  const TPlaces places = Places(width());
  const int textTop = std::max(0, (rowHeight() - p.fontMetrics().height()) / 2);
  for (size_t i = 0; i < places.rects.size(); ++i) {
    const QRect& r = places.rects[i];
    const int baseline = r.top() + textTop + p.fontMetrics().ascent();
    if (i == 4) {
      // The indicator's two pictures: a new load waits, or none does.
      p.fillRect(r, kCaptionBack);
      p.setBrush(indicator_ ? QColor(0, 170, 0) : QColor(128, 128, 128));
      p.setPen(Qt::NoPen);
      p.drawEllipse(r.center(), 6, 6);
      continue;
    }
    if (i >= size_t(kPanels - 1)) {
      const size_t box = i - size_t(kPanels - 1);
      if (box >= boxes_.size()) continue;
      p.fillRect(r, boxes_[box].colour);
      p.setPen(Qt::white);
      p.drawText(QPoint(r.left() + kBoxPadding, baseline), boxes_[box].text);
      continue;
    }
    p.fillRect(r, isValuePanel(int(i)) ? kValueBack : kCaptionBack);
    p.setPen(Qt::black);
    p.drawText(QPoint(r.left() + kTextMargin, baseline), texts_[i]);
  }
}
