#include "uDateDlgEx.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "uAppData.h"
#include "uGlobal.h"
#include "uProc.h"
#include "ui18n.h"

TfDateDlgEx::TfDateDlgEx(TdmBase& dm, QWidget* parent) : QDialog(parent) {
  setObjectName("fDateDlgEx");
  buildUi();
  QString error;
  causes_ = TDateDlgExLogic::LoadCauses(dm, &error);
  if (!error.isEmpty()) LogAndShowError(error);
  for (const auto& c : causes_) {
    auto* item = new QListWidgetItem(c.name, slCauses_);
    item->setData(Qt::UserRole, c.c_id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
}

void TfDateDlgEx::buildUi() {
  setWindowTitle(Txt(422));
  auto* layout = new QVBoxLayout(this);
  plCpt_ = new QLabel(this);
  plCpt_->setObjectName("plCpt");
  layout->addWidget(plCpt_);
  slCauses_ = new QListWidget(this);
  slCauses_->setObjectName("slCauses");
  layout->addWidget(slCauses_, 1);
  auto* dates = new QGridLayout;
  auto* label3 = new QLabel(Txt(423), this);
  label3->setObjectName("Label3");
  dates->addWidget(label3, 0, 0, 1, 4);
  auto* label1 = new QLabel(Txt(196), this);
  label1->setObjectName("Label1");
  etBd_ = new QLineEdit(this);
  etBd_->setObjectName("etBd");
  etBd_->setInputMask("99.99.9999");
  auto* label2 = new QLabel(Txt(424), this);
  label2->setObjectName("Label2");
  etEd_ = new QLineEdit(this);
  etEd_->setObjectName("etEd");
  etEd_->setInputMask("99.99.9999");
  dates->addWidget(label1, 1, 0);
  dates->addWidget(etBd_, 1, 1);
  dates->addWidget(label2, 1, 2);
  dates->addWidget(etEd_, 1, 3);
  layout->addLayout(dates);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btCancel_ = new QPushButton(Txt(176), this);
  btCancel_->setObjectName("btCancel");
  btOk_ = new QPushButton(Txt(175), this);
  btOk_->setObjectName("btOk");
  btOk_->setDefault(true);
  buttons->addWidget(btCancel_);
  buttons->addWidget(btOk_);
  layout->addLayout(buttons);
  connect(btOk_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel_, &QPushButton::clicked, this, &QDialog::reject);
  resize(320, 420);
}

void TfDateDlgEx::showEvent(QShowEvent* event) {
  QString from = etBd_->text();
  QString to = etEd_->text();
  TDateDlgExLogic::DefaultRange(from, to);
  etBd_->setText(from);
  etEd_->setText(to);
  plCpt_->setText(Caption);
  Caption.clear();
  QDialog::showEvent(event);
}

void TfDateDlgEx::done(int result) {
  // Cancel always closes; OK only with a valid range.
  if (result == QDialog::Accepted) {
    if (const int error = TDateDlgExLogic::CheckRange(etBd_->text(), etEd_->text())) {
      CPr::ShowError(Txt(error));
      return;
    }
  }
  QDialog::done(result);
}

QList<TDateDlgExLogic::TCause> TfDateDlgEx::Causes() const {
  QList<TDateDlgExLogic::TCause> out = causes_;
  for (int i = 0; i < out.size() && i < slCauses_->count(); ++i)
    out[i].ticked = slCauses_->item(i)->checkState() == Qt::Checked;
  return out;
}

QDate TfDateDlgEx::From() const { return AppData::ParseDateTime(etBd_->text()).date(); }

QDate TfDateDlgEx::To() const { return AppData::ParseDateTime(etEd_->text()).date(); }
