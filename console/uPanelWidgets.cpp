#include "uPanelWidgets.h"

#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QToolButton>

#include "uView2Bar.h"
#include "ui18n.h"

QToolButton* PanelButton(QWidget* parent, const char* name, const QString& text, bool check) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setCheckable(check);
  b->setAutoRaise(true);
  return b;
}

namespace {

void drawClock(QPainter& p, const QRectF& r) {
  p.drawEllipse(r.adjusted(1, 1, -1, -1));
  const QPointF c = r.center();
  p.drawLine(c, QPointF(c.x(), r.top() + r.height() * 0.25));
  p.drawLine(c, QPointF(r.left() + r.width() * 0.72, c.y()));
}

void drawCalendar(QPainter& p, const QRectF& r) {
  const QRectF sheet = r.adjusted(1, 2, -1, -1);
  p.drawRect(sheet);
  p.fillRect(QRectF(sheet.left(), sheet.top(), sheet.width(), sheet.height() * 0.28),
             p.pen().color());
  // The days: a grid of dots under the band.
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col)
      p.drawPoint(QPointF(sheet.left() + sheet.width() * (col + 1) / 4,
                          sheet.top() + sheet.height() * (0.55 + 0.25 * row)));
  p.drawLine(QPointF(sheet.left() + sheet.width() * 0.3, r.top()),
             QPointF(sheet.left() + sheet.width() * 0.3, sheet.top() + 2));
  p.drawLine(QPointF(sheet.right() - sheet.width() * 0.3, r.top()),
             QPointF(sheet.right() - sheet.width() * 0.3, sheet.top() + 2));
}

}  // namespace

QIcon PanelPicture(TPanelPicture picture) {
  QIcon icon;
  for (const int side : {16, 32}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), side / 16.0 * 1.5));
    const QRectF r(0, 0, side, side);
    if (picture == TPanelPicture::Clock)
      drawClock(p, r);
    else
      drawCalendar(p, r);
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

QToolButton* PanelButton(QWidget* parent, const char* name, TPanelPicture picture) {
  QToolButton* b = PanelButton(parent, name, QString());
  b->setIcon(PanelPicture(picture));
  return b;
}

void FillFilterList(QComboBox& list, TdmBase& dm) {
  const int remembered = list.currentIndex();
  const QSignalBlocker block(&list);
  list.clear();
  for (int text = 127; text <= 135; ++text) list.addItem(Txt(text), 0);
  for (const auto& item : view2::CompoundFilters(dm)) list.addItem(item.name, item.cfId);
  list.setMaxVisibleItems(list.count());
  list.setCurrentIndex(remembered >= 0 && remembered < list.count() ? remembered : 0);
}
