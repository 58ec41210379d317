#pragma once
// The installer's one window "fMain": the database name, the database list
// and the two buttons, over TMainLogic which holds its rules. Built in code;
// the close timer replaces the window for "STR_DROP" without the relay
// program. The program owns it. GUI thread.

#include <QDialog>
#include <memory>

#include "uMainLogic.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace schemaprep {

class TfMain : public QDialog {
 public:
  // dialog: the data-link dialog (nullptr: the window's own connection
  // dialog). Runs FormCreate.
  TfMain(const TCommandLine& line, QString scriptFolder, TConnectionDialog* dialog = nullptr,
         QWidget* parent = nullptr);
  ~TfMain() override;

  // Shows the window unless the close timer was started instead.
  void showUnlessTimed();
  int ExitCode() const { return logic_->ExitCode(); }
  TMainLogic& Logic() { return *logic_; }

 private:
  void buildUi();
  // initial: also the name edit's text (later it keeps what was typed).
  void showState(bool initial);
  void btInstallClick();

  std::unique_ptr<TMainLogic> logic_;
  QGroupBox* gbBase = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* etBaseName = nullptr;
  QLabel* Label2 = nullptr;
  QListWidget* lbDB = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label4 = nullptr;
  QPushButton* btCancel = nullptr;
  QPushButton* btInstall = nullptr;
  QTimer* CloseTimer = nullptr;
};

}  // namespace schemaprep
