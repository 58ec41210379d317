#pragma once
// The sensor dialog (RayDlg) over its rules. Sensor and camera entries keep
// the index of their platform object as item data. Modal, on the caller's
// stack; Thread: the GUI thread.

#include "ColoredDialog.h"
#include "SensorDialogLogic.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace relaycfg {

class SensorDialog final : public ColoredDialog {
 public:
  explicit SensorDialog(SensorDialogLogic& logic, QWidget* parent = nullptr);
  void accept() override;

 private:
  void buildUi();
  void showValues();
  void readControls();
  void applyEnabling();

  SensorDialogLogic& logic_;
  QComboBox *kind_ = nullptr, *sensor_ = nullptr, *camera_ = nullptr, *count_ = nullptr,
            *length_ = nullptr, *speed_ = nullptr, *captionTime_ = nullptr;
  QLineEdit *name_ = nullptr, *delay_ = nullptr, *rewind_ = nullptr, *interval_ = nullptr;
  QCheckBox *frames_ = nullptr, *clip_ = nullptr, *captions_ = nullptr;
  QLabel *countLabel_ = nullptr, *intervalLabel_ = nullptr;
};

}  // namespace relaycfg
