#pragma once
// The synchronisation and link control dialog (SynDlg) and the journal
// options dialog (LogDlg) of the relay server, over their rules. Modal, on
// the caller's stack; Thread: the GUI thread.

#include <array>

#include "ColoredDialog.h"
#include "SyncDialogLogic.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace relaycfg {

class SyncDialog final : public ColoredDialog {
 public:
  explicit SyncDialog(SyncDialogLogic& logic, QWidget* parent = nullptr);
  void accept() override;

 private:
  void applyEnabling();

  SyncDialogLogic& logic_;
  QCheckBox *sync_ = nullptr, *control_ = nullptr, *restart_ = nullptr;
  QLineEdit* threshold_ = nullptr;
  QComboBox* source_ = nullptr;
};

class JournalDialog final : public ColoredDialog {
 public:
  explicit JournalDialog(JournalDialogValues& values, QWidget* parent = nullptr);
  void accept() override;

 private:
  JournalDialogValues& values_;
  std::array<QCheckBox*, 5> flags_{};
  QComboBox* months_ = nullptr;
  QLineEdit *period_ = nullptr, *size_ = nullptr;
};

}  // namespace relaycfg
