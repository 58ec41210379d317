#include "uViewBar.h"

#include <QPainter>

namespace {

const QColor kValueBack(244, 247, 251);
const QColor kCaptionBack(156, 174, 214);

bool isValuePanel(int panel) {
  return panel == 1 || panel == 3 || panel == 6 || panel == 8 || panel == 10;
}

}  // namespace

TViewStatusBar::TViewStatusBar(QWidget* parent) : QWidget(parent) {
  setObjectName("sbStatus");
  texts_[4] = "false";
}

void TViewStatusBar::SetText(int panel, const QString& text) {
  if (panel < 0 || panel >= kPanels) return;
  texts_[size_t(panel)] = text;
  update();
}

void TViewStatusBar::SetIndicator(bool on) {
  indicator_ = on;
  texts_[4] = on ? "true" : "false";
  update();
}

void TViewStatusBar::SetCauseBoxes(std::vector<TCauseBox> boxes) {
  boxes_ = std::move(boxes);
  update();
}

QSize TViewStatusBar::sizeHint() const {
  int width = 0;
  for (int w : kWidths) width += w;
  return {width, fontMetrics().height() + 6};
}

void TViewStatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  const int textTop = std::max(0, (height() - p.fontMetrics().height()) / 2);
  int x = 0;
  for (int i = 0; i < kPanels; ++i) {
    const int w = i == kPanels - 1 ? std::max(kWidths[size_t(i)], width() - x) : kWidths[size_t(i)];
    const QRect r(x, 0, w, height());
    x += w;
    if (i == 4) {
      // The indicator's two pictures: a new load waits, or none does.
      p.fillRect(r, kCaptionBack);
      p.setBrush(indicator_ ? QColor(0, 170, 0) : QColor(128, 128, 128));
      p.setPen(Qt::NoPen);
      p.drawEllipse(r.center(), 6, 6);
      continue;
    }
    if (i == kPanels - 1) {
      p.fillRect(r, kValueBack);
      int left = r.left();
      for (const TCauseBox& b : boxes_) {
        const int bw = p.fontMetrics().horizontalAdvance(b.text) + 10;
        p.fillRect(QRect(left, 0, bw, height()), b.colour);
        p.setPen(Qt::white);
        p.drawText(QPoint(left + 5, textTop + p.fontMetrics().ascent()), b.text);
        left += bw;
      }
      continue;
    }
    p.fillRect(r, isValuePanel(i) ? kValueBack : kCaptionBack);
    p.setPen(Qt::black);
    p.drawText(QPoint(r.left() + 2, textTop + p.fontMetrics().ascent()), texts_[size_t(i)]);
  }
}
