/*
 * Holds two dialogs that treat their input differently. SyncDialog works over a logic object: its
 * check boxes update the logic at once to decide which fields are enabled, and OK closes only if
 * the logic agrees. JournalDialog has no rules of its own; it copies plain values into its
 * controls and back again on OK.
 */
#include "SyncDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace relaycfg {

SyncDialog::SyncDialog(SyncDialogLogic& logic, QWidget* parent)
    : ColoredDialog(parent), logic_(logic) {
  sync_ = new QCheckBox(text(23));
  sync_->setChecked(logic_.syncOn);
  // Length 0 sets no limit of its own, so the logic has to cope with long digit strings as well as
  // an empty one.
  threshold_ = digitsEdit(0, QString::fromStdString(logic_.thresholdText));
  ownField(threshold_);
  source_ = new QComboBox;
  // Each entry keeps its device's id: two devices may share a name.
  for (const SyncDevice& d : logic_.devices())
    source_->addItem(QString::fromStdString(d.name), d.id);
  // selected() is a position in the device list, which is the combo's order because the entries
  // are added unsorted.
  source_->setCurrentIndex(logic_.selected());
  control_ = new QCheckBox(text(23));
  control_->setChecked(logic_.linkControlOn);
  restart_ = new QCheckBox(text(26));
  restart_->setChecked(logic_.linkRestart);
  const std::pair<QWidget*, int> named[] = {{sync_, kSyncCheck},
                                            {threshold_, kSyncThresholdEdit},
                                            {source_, kSyncSourceCombo},
                                            {control_, kLinkControlCheck},
                                            {restart_, kLinkRestartCheck}};
  for (const auto& [widget, id] : named) name(widget, id);
  auto* form = new QFormLayout(this);
  form->addRow(text(22), sync_);
  form->addRow(text(24), threshold_);
  form->addRow(text(25), source_);
  form->addRow(text(19), control_);
  form->addRow(restart_);
  form->addRow(okCancel());
  connect(sync_, &QCheckBox::toggled, this, &SyncDialog::applyEnabling);
  connect(control_, &QCheckBox::toggled, this, &SyncDialog::applyEnabling);
  // The boxes got their values before the signals were connected, so the first enabling has to be
  // done by hand.
  applyEnabling();
}

void SyncDialog::applyEnabling() {
  // Both states are stored first because enabling() answers from the logic. They are thus in the
  // logic before OK is pressed.
  logic_.syncOn = sync_->isChecked();
  logic_.linkControlOn = control_->isChecked();
  const SyncEnabling e = logic_.enabling();
  threshold_->setEnabled(e.threshold);
  source_->setEnabled(e.source);
  restart_->setEnabled(e.restart);
}

void SyncDialog::accept() {
  logic_.syncOn = sync_->isChecked();
  logic_.linkControlOn = control_->isChecked();
  logic_.linkRestart = restart_->isChecked();
  logic_.thresholdText = threshold_->text().toStdString();
  // The choice is passed as a position, which is -1 when the combo is empty.
  logic_.select(source_->currentIndex());
  const DialogVerdict v = logic_.accept();
  if (v.close) return QDialog::accept();
  refuse(v.focus, v.textId, 112, false);
}

JournalDialog::JournalDialog(JournalDialogValues& values, QWidget* parent)
    : ColoredDialog(parent), values_(values) {
  auto* form = new QFormLayout(this);
  // The two arrays run parallel to flags_: flag 0 has control 7042 and text 43. A further flag
  // needs an entry in both, or the loop reads past their end.
  constexpr int kFlagControls[] = {7042, 7043, 7044, 7045, 7046};
  constexpr int kFlagTexts[] = {43, 44, 45, 46, 47};
  for (size_t i = 0; i < flags_.size(); ++i) {
    flags_[i] = new QCheckBox(text(kFlagTexts[i]));
    flags_[i]->setChecked(values_.flags[i]);
    name(flags_[i], kFlagControls[i]);
    form->addRow(flags_[i]);
  }
  QStringList months;
  for (int m = 1; m <= 24; ++m) months << QString::number(m);
  months_ = combo(months);
  // The stored value is a position, one less than the months shown: 0 is 1 month and 11 is 12
  // months.
  months_->setCurrentIndex(values_.monthsIndex);
  name(months_, 7066);
  period_ = digitsEdit(3, QString::fromStdString(values_.periodText));
  name(period_, 7141);
  size_ = digitsEdit(3, QString::fromStdString(values_.sizeText));
  name(size_, 7016);
  form->addRow(text(48), period_);
  form->addRow(text(50), size_);
  form->addRow(text(49), months_);
  form->addRow(okCancel());
}

// The values are written only here, so Cancel leaves the caller's copy as it was. Nothing is
// checked, and the texts may be empty.
void JournalDialog::accept() {
  for (size_t i = 0; i < flags_.size(); ++i) values_.flags[i] = flags_[i]->isChecked();
  values_.monthsIndex = months_->currentIndex();
  values_.periodText = period_->text().toStdString();
  values_.sizeText = size_->text().toStdString();
  QDialog::accept();
}

}  // namespace relaycfg
