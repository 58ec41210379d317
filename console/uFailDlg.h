#pragma once
// The last-problem dialog ("fFailDlg"): the object's last failure with its
// control time, type, operator action and comment, the operator log of that
// failure and the requests of the failure and the object; from it the
// operator posts edits, closes the open failure by hand or creates a
// service request. Made and owned by the history panel (its parent) and
// reused for every row: the panel calls Setup when the dialog is made
// visible and again whenever the focused row changes while it is visible.
// Stay-on-top, centred on the screen. GUI thread.

#include <QDialog>
#include <memory>

#include "uFailDlgLogic.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;
class TDateTimeEdit;
class TdmBase;

class TfFailDlg : public QDialog {
 public:
  explicit TfFailDlg(TdmBase& dm, QWidget* parent = nullptr);
  ~TfFailDlg() override;

  // title: the row's visible fixed-column values; host: the history panel;
  // state: the panel's row state of the object.
  void Setup(const QString& title, int acId, IFailDlgHost* host, const TFailRowState& state);
  // Opens the objects and requests window at a request and closes this one.
  void ShowRequest(int acId, int arId, bool writeFile);
  void ManualClose();
  void NewRequest();

  TFailDlgLogic& Logic() { return *logic_; }
  // The pause between two checks of the database's load state (1 s).
  void SetWaitInterval(int ms);
  bool Waiting() const;
  void Localize();

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  void buildUi();
  QWidget* buildInspector();
  void showRecord();
  void showComment(int faId, const QString& text);
  void showLists();
  void checkBaseState();
  void post();
  // The control time typed into its editor into the edit; false (after
  // text 462) when the text is no date.
  bool takeTypedSolveTime();
  int focusedRequest() const;

  std::unique_ptr<TFailDlgLogic> logic_;
  QString title_;
  bool showing_ = false;  // controls are being filled: their signals are not edits
  // The comment as the operator left it when another failure's took its
  // place (a reload follows the rows in between): shown again with the same
  // text, it gets its caret back.
  struct TCommentCaret {
    int faId = 0;
    QString text;
    int anchor = 0, position = 0;
  };
  TCommentCaret leftComment_;
  int commentFail_ = 0;        // the failure whose comment the memo shows
  bool commentTyped_ = false;  // typed into since it was filled
  TFailDlgLogic::TCloseAsk pendingClose_;
  int checks_ = 0;

  QLineEdit* ivbd_ = nullptr;
  QLineEdit* ived_ex_ = nullptr;
  TDateTimeEdit* ivSolveTime_ = nullptr;
  QToolButton* btSolveNow_ = nullptr;
  QComboBox* ivFailType_ = nullptr;
  QComboBox* ivAction_ = nullptr;
  QPlainTextEdit* mComment_ = nullptr;
  QTableWidget* gvOprLog_ = nullptr;
  QTableWidget* gvReq_ = nullptr;
  QPushButton* btClose_ = nullptr;
  QPushButton* btRequest_ = nullptr;
  QPushButton* btShowReq_ = nullptr;
  QPushButton* btCancel_ = nullptr;
  QPushButton* btOk_ = nullptr;
  QTimer* tmWait_ = nullptr;
};
