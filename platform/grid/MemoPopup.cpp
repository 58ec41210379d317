#include "grid/MemoPopup.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace platform::grid {

namespace {
constexpr int kMinWidth = 250;
constexpr int kHeight = 120;
}  // namespace

MemoPopup::MemoPopup(QWidget* parent) : QFrame(parent, Qt::Popup) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("memoPopupText");
  layout->addWidget(memo_);
}

void MemoPopup::setText(const QString& text) {
  shown_ = text;
  memo_->setPlainText(text);
}

QString MemoPopup::text() const { return memo_->toPlainText(); }

void MemoPopup::setReadOnly(bool on) { memo_->setReadOnly(on); }

bool MemoPopup::isReadOnly() const { return memo_->isReadOnly(); }

void MemoPopup::popup(const QRect& cellGlobal) {
  resize(std::max(cellGlobal.width(), kMinWidth), kHeight);
  move(cellGlobal.bottomLeft() + QPoint(0, 1));
  show();
  memo_->setFocus();
}

void MemoPopup::hideEvent(QHideEvent* e) {
  QFrame::hideEvent(e);
  if (!memo_->isReadOnly() && commit_ && text() != shown_) commit_(text());
  shown_ = text();
}

}  // namespace platform::grid
