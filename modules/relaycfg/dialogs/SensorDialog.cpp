/*
 * Edits one sensor entry through the caller's SensorDialogLogic, which holds the values and the
 * rules. Choices that affect other controls go to the logic at once, and applyEnabling() then
 * enables, shows and labels the controls by its answer. On OK, readControls() passes on the
 * remaining fields and the logic decides whether the dialog may close.
 */
#include "SensorDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "TesqCamRelayDevice.h"

namespace relaycfg {
namespace {

// "%s [%s]" entries sorted by their text; the item data is the entry's index.
void fillObjects(QComboBox* box, const std::vector<PlatformEntry>& entries, int selected) {
  std::vector<std::pair<QString, int>> items;
  for (size_t i = 0; i < entries.size(); ++i)
    items.emplace_back(QStringLiteral("%1 [%2]").arg(QString::fromStdString(entries[i].name),
                                                     QString::fromStdString(entries[i].id)),
                       static_cast<int>(i));
  // Pairs sort by label and then by index, so entries with equal labels keep their original order.
  std::sort(items.begin(), items.end());
  for (const auto& [label, index] : items) box->addItem(label, index);
  // The position after sorting differs from the index: with entries B and A, selected 0 means B,
  // which is now at position 1. An index that is not in the list gives -1 and leaves nothing
  // selected.
  box->setCurrentIndex(box->findData(selected));
}

// Without this test an empty choice would read as 0, because an invalid item value converts to 0,
// and would pass for the first entry.
int selectedIndex(const QComboBox* box) {
  return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

// Both ends are included, so numbers(1, 5) gives five entries and position 0 stands for 1.
QStringList numbers(int from, int to) {
  QStringList out;
  for (int i = from; i <= to; ++i) out << QString::number(i);
  return out;
}

}  // namespace

SensorDialog::SensorDialog(SensorDialogLogic& logic, QWidget* parent)
    : ColoredDialog(parent), logic_(logic) {
  buildUi();
  showValues();
  applyEnabling();
}

void SensorDialog::buildUi() {
  kind_ = new QComboBox;
  for (int slot : logic_.kinds()) kind_->addItem(QString::fromStdString(sensorKindName(slot)));
  // The kind can be chosen only while no edited slot is set.
  kind_->setEnabled(!logic_.input().editedSlot);
  name_ = new QLineEdit;
  name_->setMaxLength(15);
  sensor_ = new QComboBox;
  fillObjects(sensor_, logic_.input().sensors, logic_.sensorIndex);
  camera_ = new QComboBox;
  fillObjects(camera_, logic_.input().cameras, logic_.cameraIndex);
  frames_ = new QCheckBox(text(58));
  clip_ = new QCheckBox(text(59));
  delay_ = digitsEdit(2);
  rewind_ = digitsEdit(2);
  interval_ = digitsEdit(2);
  count_ = combo(numbers(1, 10));
  length_ = combo(numbers(1, 5));
  speed_ = combo({"10", "20", "30", "40", "50", "80", "100", "300", "500", "800", "1024", "Макс."});
  captions_ = new QCheckBox(text(62));
  captionTime_ = combo(numbers(1, 5));
  const std::pair<QWidget*, int> named[] = {
      {kind_, 7091},    {name_, kSensorNameEdit},      {sensor_, kSensorCombo},
      {camera_, kSensorCameraCombo}, {frames_, 7092}, {clip_, 7097},
      {delay_, kSensorDelayEdit},    {rewind_, kSensorRewindEdit}, {count_, 7095},
      {interval_, kSensorIntervalEdit}, {length_, 7101}, {speed_, 7102},
      {captions_, 7099}, {captionTime_, 7100}};
  for (const auto& [widget, id] : named) name(widget, id);
  countLabel_ = new QLabel;
  intervalLabel_ = new QLabel;
  auto* form = new QFormLayout(this);
  form->addRow(text(51), kind_);
  form->addRow(text(63), name_);
  form->addRow(text(61), sensor_);
  form->addRow(text(60), camera_);
  // The frames box takes the label column, so the two choices stand side by side in one row.
  form->addRow(frames_, clip_);
  form->addRow(text(52), delay_);
  form->addRow(text(53), rewind_);
  form->addRow(countLabel_, count_);
  form->addRow(new QLabel, length_);
  form->addRow(intervalLabel_, interval_);
  form->addRow(new QLabel, speed_);
  form->addRow(captions_);
  form->addRow(text(64), captionTime_);
  form->addRow(okCancel());
  connect(kind_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The combo reports -1 when nothing is selected; it is raised to 0 because as an unsigned
    // position it would become a huge number. The logic may change the name with the kind, so the
    // field is filled again.
    logic_.chooseKind(static_cast<size_t>(std::max(index, 0)));
    name_->setText(QString::fromStdString(logic_.name));
  });
  // The signal is clicked, not toggled, because setChecked() on the other box does not emit
  // clicked. The two handlers can therefore correct each other's box without calling each other in
  // a loop.
  connect(frames_, &QCheckBox::clicked, this, [this](bool on) {
    logic_.setFrames(on);
    clip_->setChecked(logic_.clip);
    applyEnabling();
  });
  connect(clip_, &QCheckBox::clicked, this, [this](bool on) {
    logic_.setClip(on);
    frames_->setChecked(logic_.frames);
    applyEnabling();
  });
  connect(captions_, &QCheckBox::toggled, this, &SensorDialog::applyEnabling);
  connect(count_, &QComboBox::currentIndexChanged, this, &SensorDialog::applyEnabling);
}

void SensorDialog::showValues() {
  name_->setText(QString::fromStdString(logic_.name));
  frames_->setChecked(logic_.frames);
  clip_->setChecked(logic_.clip);
  delay_->setText(QString::fromStdString(logic_.delay));
  rewind_->setText(QString::fromStdString(logic_.rewind));
  interval_->setText(QString::fromStdString(logic_.interval));
  count_->setCurrentIndex(logic_.countPic);
  length_->setCurrentIndex(logic_.lengthAVI);
  speed_->setCurrentIndex(logic_.speedAVI);
  captions_->setChecked(logic_.captions);
  captionTime_->setCurrentIndex(logic_.sleepTitle);
}

void SensorDialog::applyEnabling() {
  logic_.captions = captions_->isChecked();
  logic_.countPic = count_->currentIndex();
  const SensorEnabling e = logic_.enabling();
  camera_->setEnabled(e.camera);
  delay_->setEnabled(e.delay);
  // The rewind field has no flag of its own and follows the delay field.
  rewind_->setEnabled(e.delay);
  count_->setEnabled(e.frameCount);
  interval_->setEnabled(e.interval);
  length_->setEnabled(e.clipLength);
  speed_->setEnabled(e.speed);
  captionTime_->setEnabled(e.captionTime);
  // The count and interval fields and the length and speed fields are shown in turn, never both
  // pairs. The two labels belong to the rows of the first pair and change their text with
  // logic_.clip, since the second pair has blank labels.
  count_->setVisible(e.frameControlsShown);
  interval_->setVisible(e.frameControlsShown);
  length_->setVisible(!e.frameControlsShown);
  speed_->setVisible(!e.frameControlsShown);
  countLabel_->setText(text(logic_.clip ? 54 : 55));
  intervalLabel_->setText(text(logic_.clip ? 56 : 57));
}

void SensorDialog::readControls() {
  logic_.name = name_->text().toStdString();
  // Sensor and camera are read as indexes into the platform's lists, because their combos are
  // sorted; the other combos are read by position. Kind, frames and clip are absent here because
  // their handlers have already passed them to the logic.
  logic_.sensorIndex = selectedIndex(sensor_);
  logic_.cameraIndex = selectedIndex(camera_);
  logic_.delay = delay_->text().toStdString();
  logic_.rewind = rewind_->text().toStdString();
  logic_.interval = interval_->text().toStdString();
  logic_.countPic = count_->currentIndex();
  logic_.lengthAVI = length_->currentIndex();
  logic_.speedAVI = speed_->currentIndex();
  logic_.captions = captions_->isChecked();
  logic_.sleepTitle = captionTime_->currentIndex();
}

void SensorDialog::accept() {
  readControls();
  const DialogVerdict v = logic_.accept();
  if (v.close) return QDialog::accept();
  // The logic names both the message and the control to focus; the message appears as an error
  // under caption text 65.
  refuse(v.focus, v.textId, 65, true);
}

}  // namespace relaycfg
