#pragma once
// The link settings dialog (LightDlg) over its rules class. Modal, on the
// caller's stack; Thread: the GUI thread.

#include <array>

#include "ColoredDialog.h"
#include "LinkDialogLogic.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace relaycfg {

class LinkDialog final : public ColoredDialog {
 public:
  explicit LinkDialog(LinkDialogLogic& logic, QWidget* parent = nullptr);
  void accept() override;

 private:
  void buildUi();
  void readControls();
  void applyEnabling();

  LinkDialogLogic& logic_;
  QComboBox *mode_ = nullptr, *transport_ = nullptr, *com_ = nullptr, *baud_ = nullptr,
            *buffer_ = nullptr;
  QLineEdit *format_ = nullptr, *port_ = nullptr, *poll_ = nullptr;
  std::array<QSpinBox*, 4> address_{};
};

}  // namespace relaycfg
