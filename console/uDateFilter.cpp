#include "uDateFilter.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "uProc.h"
#include "ui18n.h"

namespace {

QLineEdit* dateEditor(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setInputMask("99.99.9999");
  e->setFixedWidth(90);
  return e;
}

void paint(QLineEdit* e, bool red) {
  e->setStyleSheet(red ? QStringLiteral("QLineEdit { background: red; }") : QString());
}

}  // namespace

TfrDateFilter::TfrDateFilter(QWidget* parent)
    : QFrame(parent), logic_([this] {
        if (OnDblClick) OnDblClick();
      }) {
  setObjectName("frDateFilter");
  buildUi();
  showState(logic_);
}

void TfrDateFilter::buildUi() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  etOp_ = new QComboBox(this);
  etOp_->setObjectName("etOp");
  for (int op = 0; op < TDateFilterLogic::kOperations; ++op)
    etOp_->addItem(Txt(TDateFilterLogic::OperationText(op)));
  etOp_->setMaxVisibleItems(9);
  etFrom_ = dateEditor(this, "etFrom");
  dash_ = new QLabel("-", this);
  etTo_ = dateEditor(this, "etTo");
  row->addWidget(etOp_);
  row->addWidget(etFrom_);
  row->addWidget(dash_);
  row->addWidget(etTo_);
  connect(etOp_, &QComboBox::currentIndexChanged, this, &TfrDateFilter::etOpPropertiesChange);
  // editingFinished stays silent for a text the mask does not accept, so a
  // half-typed or emptied date would never be checked: leaving the editor or
  // Return hands over whatever it holds.
  etFrom_->installEventFilter(this);
  etTo_->installEventFilter(this);
}

bool TfrDateFilter::eventFilter(QObject* watched, QEvent* event) {
  const bool done =
      event->type() == QEvent::FocusOut ||
      (event->type() == QEvent::KeyPress &&
       (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter));
  if (done && watched == etFrom_) etFromPropertiesEditValueChanged();
  if (done && watched == etTo_) etToPropertiesEditValueChanged();
  return QFrame::eventFilter(watched, event);
}

void TfrDateFilter::showState(const TDateFilterLogic& state) {
  showing_ = true;
  etOp_->setCurrentIndex(state.Operation());
  if (etFrom_->text() != state.From().text) etFrom_->setText(state.From().text);
  if (etTo_->text() != state.To().text) etTo_->setText(state.To().text);
  paint(etFrom_, state.FromRed());
  paint(etTo_, state.ToRed());
  etTo_->setVisible(state.ToShown());
  dash_->setVisible(state.ToShown());
  showing_ = false;
}

QString TfrDateFilter::GetWhere(const QString& fieldName) { return logic_.GetWhere(fieldName); }

void TfrDateFilter::SetInit(const QString& operationText, const QDate& from, const QDate& to) {
  QString message;
  if (!logic_.SetInit(operationText, from, to, message)) CPr::ShowError(message);
  showState(logic_);
}

void TfrDateFilter::etOpPropertiesChange(int index) {
  if (showing_) return;
  logic_.ChooseOperation(index);
  showState(logic_);
}

void TfrDateFilter::etFromPropertiesEditValueChanged() {
  if (showing_) return;
  logic_.EditFrom(etFrom_->text());
  showState(logic_);
}

void TfrDateFilter::etToPropertiesEditValueChanged() {
  if (showing_) return;
  logic_.EditTo(etTo_->text());
  showState(logic_);
}
