#include "uLegend2.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "ui18n.h"

namespace {

// Owner drawing of one line: the picture at (4, 4), the text from 30.
class TLegendDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QRect r = option.rect;
    p->fillRect(r, option.palette.base());
    const QImage picture = index.data(Qt::DecorationRole).value<QImage>();
    if (!picture.isNull()) {
      p->setRenderHint(QPainter::SmoothPixmapTransform);
      p->drawImage(TfLegend2::PictureRect(r, picture.size()), picture);
    }
    p->setPen(option.palette.text().color());
    p->drawText(QRect(r.left() + TfLegend2::kTextLeft, r.top() + 4,
                      r.width() - TfLegend2::kTextLeft, r.height() - 4),
                Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize s = QStyledItemDelegate::sizeHint(option, index);
    return {s.width() + TfLegend2::kTextLeft, std::max(s.height(), 26)};
  }
};

QListWidget* list(QWidget* parent, const char* name) {
  auto* l = new QListWidget(parent);
  l->setObjectName(name);
  l->setItemDelegate(new TLegendDelegate(l));
  l->setSelectionMode(QAbstractItemView::NoSelection);
  return l;
}

void add(QListWidget* l, int text, const QImage& picture) {
  auto* item = new QListWidgetItem(Txt(text), l);
  if (!picture.isNull()) item->setData(Qt::DecorationRole, picture);
}

}  // namespace

QRect TfLegend2::PictureRect(const QRect& line, const QSize& picture) {
  QSize drawn = picture;
  if (drawn.width() > kPictureWidth)
    drawn = QSize(kPictureWidth, (picture.height() * kPictureWidth + picture.width() / 2) /
                                     picture.width());
  return {QPoint(line.left() + kPictureLeft, line.top() + 4), drawn};
}

TfLegend2::TfLegend2(const view2::TIconPictures& pictures, QWidget* parent) : QDialog(parent) {
  setObjectName("fLegend2");
  setWindowTitle(Txt(154));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Txt(155), this));
  lbLegend_ = list(this, "lbLegend");
  static const std::pair<int, int> kLines[] = {{143, 8}, {144, 9}, {145, 2}, {146, 3},
                                               {147, 0}, {148, 1}, {149, 5}, {150, 10},
                                               {151, 7}, {152, 6}, {153, 4}};
  for (const auto& [text, picture] : kLines)
    add(lbLegend_, text,
        picture < int(pictures.active.size()) ? pictures.active[size_t(picture)] : QImage());
  layout->addWidget(lbLegend_);
  layout->addWidget(new QLabel(Txt(156), this));
  lbColors_ = list(this, "lbColors");
  for (int i = 0; i < 4; ++i) add(lbColors_, 157 + i, pictures.states[size_t(i)]);
  layout->addWidget(lbColors_);
  resize(320, 480);
}
