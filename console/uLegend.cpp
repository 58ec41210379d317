#include "uLegend.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "uView2Paint.h"
#include "ui18n.h"

namespace {

// An item: its rectangle in its colour, the text 5 pixels in, white.
class TClientDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    p->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
    p->setPen(Qt::white);
    p->drawText(option.rect.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                index.data(Qt::DisplayRole).toString());
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 16};
  }
};

// A status row: the code's cell in its background, the value on the window's.
class TStatusDelegate : public QStyledItemDelegate {
 public:
  TStatusDelegate(QColor window, QObject* parent) : QStyledItemDelegate(parent), window_(window) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QString code = index.siblingAtColumn(0).data().toString();
    const std::optional<QColor> back = TfLegend::StatusBackground(code, window_);
    if (!back) return;
    p->fillRect(option.rect, index.column() == 0 ? *back : window_);
    p->setPen(option.palette.text().color());
    p->drawText(option.rect.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                index.data().toString());
  }

 private:
  QColor window_;
};

}  // namespace

std::optional<QColor> TfLegend::StatusBackground(const QString& code, const QColor& window) {
  if (code.startsWith('-')) return window;
  if (code.startsWith('?')) return QColor(Qt::red);
  return std::nullopt;
}

TfLegend::TfLegend(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint) {
  setObjectName("fLegend");
  setWindowTitle(Txt(154));
  const QColor window = WinColor(view2::kPanelColor);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, window);
  setPalette(palette);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  lbClient_ = new QListWidget(this);
  lbClient_->setObjectName("lbClient");
  lbClient_->setSelectionMode(QAbstractItemView::NoSelection);
  lbClient_->setItemDelegate(new TClientDelegate(lbClient_));
  layout->addWidget(lbClient_, 1);
  auto* caption = new QLabel(Txt(374), this);
  caption->setObjectName("Panel2");
  layout->addWidget(caption);
  lvStatus_ = new QTreeWidget(this);
  lvStatus_->setObjectName("lvStatus");
  lvStatus_->setColumnCount(2);
  lvStatus_->setHeaderHidden(true);
  lvStatus_->setRootIsDecorated(false);
  lvStatus_->setColumnWidth(0, 40);
  lvStatus_->setItemDelegate(new TStatusDelegate(window, lvStatus_));
  for (const auto& [code, text] : {std::pair{"?", 863}, std::pair{"-", 864}})
    new QTreeWidgetItem(lvStatus_, {QString(code), Txt(text)});
  lvStatus_->setFixedHeight(60);
  layout->addWidget(lvStatus_);
  resize(300, 400);
}

void TfLegend::showEvent(QShowEvent* event) {
  // A dialog shows over its parent by default; the legend belongs in the
  // middle of the screen, and stays where the operator moves it afterwards.
  if (!placed_) {
    placed_ = true;
    QScreen* on = parentWidget() != nullptr ? parentWidget()->screen() : screen();
    QRect frame = frameGeometry();
    frame.moveCenter(on->geometry().center());
    move(frame.topLeft());
  }
  QDialog::showEvent(event);
}

void TfLegend::AddItem(const QString& text, const QColor& colour) {
  auto* item = new QListWidgetItem(text, lbClient_);
  item->setData(Qt::BackgroundRole, colour);
}
