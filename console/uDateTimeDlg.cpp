#include "uDateTimeDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "uAppData.h"
#include "uClock.h"
#include "uGlobal.h"
#include "uPanelWidgets.h"
#include "ui18n.h"

TDateTimeEdit::TDateTimeEdit(QWidget* parent, bool shortYear)
    : QLineEdit(parent), format_(shortYear ? "dd.MM.yy HH:mm:ss" : "dd.MM.yyyy HH:mm:ss") {
  setInputMask(shortYear ? "99.99.99 99:99:99" : "99.99.9999 99:99:99");
}

void TDateTimeEdit::setValue(const QDateTime& value) {
  setText(value.isValid() ? value.toString(format_) : QString());
}

std::optional<QDateTime> TDateTimeEdit::value(QString* why) const {
  try {
    return AppData::ParseDateTime(text());
  } catch (const EConsoleError& e) {
    if (why != nullptr) *why = e.message();
    return std::nullopt;
  }
}

bool TDateTimeEdit::isBlank() const {
  for (const QChar c : text())
    if (c.isDigit()) return false;
  return true;
}

TfDateTime::TfDateTime(QWidget* parent) : QDialog(parent) {
  setObjectName("fDateTime");
  auto* layout = new QVBoxLayout(this);
  mainLabel_ = new QLabel(this);
  mainLabel_->setObjectName("MainLabel");
  layout->addWidget(mainLabel_);
  auto* row = new QHBoxLayout;
  edit_ = new TDateTimeEdit(this);
  edit_->setObjectName("cxDateEdit");
  row->addWidget(edit_, 1);
  // The editor's "now" and "today" buttons.
  auto* now = new QToolButton(this);
  now->setObjectName("btNow");
  now->setIcon(PanelPicture(TPanelPicture::Clock));
  now->setToolTip(Txt(669));
  auto* today = new QToolButton(this);
  today->setObjectName("btToday");
  today->setIcon(PanelPicture(TPanelPicture::Calendar));
  today->setToolTip(Txt(670));
  row->addWidget(now);
  row->addWidget(today);
  layout->addLayout(row);
  connect(now, &QToolButton::clicked, this, [this] { setValue(consoleClock().now()); });
  connect(today, &QToolButton::clicked, this,
          [this] { setValue(QDateTime(consoleClock().now().date(), QTime(0, 0))); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ok_ = new QPushButton(Txt(175), this);
  ok_->setObjectName("btnOK");
  ok_->setDefault(true);
  cancel_ = new QPushButton(Txt(176), this);
  cancel_->setObjectName("btnCancel");
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  resize(292, 109);
}

void TfDateTime::Prepare(const QString& caption, const QString& prompt, const QDateTime& start) {
  setWindowTitle(caption);
  mainLabel_->setText(prompt);
  setValue(start);
}

void TfDateTime::setValue(const QDateTime& value) { edit_->setValue(value); }

// An entry that does not read as a date and time is no value.
std::optional<QDateTime> TfDateTime::Value() const { return edit_->value(); }

void TfDateTime::done(int result) {
  if (result == QDialog::Accepted && !Value()) return;
  QDialog::done(result);
}
