#pragma once
// The schema-update window "fUpdate": the countdown with its refuse button,
// then the step text and progress while the update runs. The data module
// makes it through its prompt factory and owns it while the update runs;
// it waits in a nested event loop so that the other windows stay alive.
// GUI thread.

#include <QWidget>

#include "uBase.h"

class QEventLoop;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

class TfUpdate : public QWidget, public TUpdatePrompt {
 public:
  static constexpr int kCountdown = 5;
  static constexpr int kTickMs = 1000;

  // centreOn: the main window, when there is one. countdown and tickMs are
  // for tests; the program uses the defaults.
  explicit TfUpdate(QWidget* centreOn = nullptr, int countdown = kCountdown, int tickMs = kTickMs);
  ~TfUpdate() override;

  int WaitForDecision(const QString& versions) override;
  void Step(const QString& text, int max) override;
  void Progress() override;
  void Close() override;

  int Countdown() const { return countdown_; }
  int State() const { return state_; }
  void StartCountdown();
  void btCancelClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildUi();
  void tmApplyTimer();
  void decided(int state);

  QWidget* centreOn_;
  int countdown_;
  int state_ = Waiting;
  QEventLoop* loop_ = nullptr;  // while WaitForDecision waits
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* lbVer = nullptr;
  QPushButton* btCancel = nullptr;
  QLineEdit* etCnt = nullptr;
  QWidget* plBot = nullptr;
  QLabel* plUpdate = nullptr;
  QProgressBar* pb = nullptr;
  QTimer* tmApply = nullptr;
};
