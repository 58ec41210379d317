#pragma once
// The user-command editor ("fEditPopUpMenu"): a small modal window that
// lists the operator's commands of the tile menu (caption, program,
// parameters) and adds, edits and deletes them; every change is written to
// the registry at once. Made by the control panel, which owns it and closes
// it when it hides. GUI thread.

#include <QDialog>
#include <memory>

class QAction;
class QLineEdit;
class QTableWidget;
class QToolButton;
class TEditPopUpMenuLogic;

class TfEditPopUpMenu : public QDialog {
 public:
  explicit TfEditPopUpMenu(QWidget* parent = nullptr);
  ~TfEditPopUpMenu() override;

  TEditPopUpMenuLogic& Logic() { return *logic_; }
  QTableWidget* tvMenu() const { return tvMenu_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void buildUi();
  QWidget* buildNavigator();
  QWidget* buildEditPanel();
  void Localize();
  void LoadCommands();
  void showRows();
  void showEditor(bool on);
  void updateActions();
  void actAddRecordExecute();
  void actEditRecordExecute();
  void actDeleteRecordExecute();
  void actApplyNewRecordExecute();
  void actCancelNewRecordExecute();
  void edPathButtonClick();

  std::unique_ptr<TEditPopUpMenuLogic> logic_;
  QTableWidget* tvMenu_ = nullptr;
  QWidget* NavigatorPanel_ = nullptr;
  QWidget* BottomPanel_ = nullptr;
  QLineEdit* edName_ = nullptr;
  QLineEdit* edPath_ = nullptr;
  QLineEdit* edParams_ = nullptr;
  QAction* actAddRecord_ = nullptr;
  QAction* actEditRecord_ = nullptr;
  QAction* actDeleteRecord_ = nullptr;
  QAction* actApplyNewRecord_ = nullptr;
  QAction* actCancelNewRecord_ = nullptr;
  QToolButton* edPathButton_ = nullptr;
};
