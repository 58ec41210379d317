#pragma once
// fFailCount: the failure-count report, a read-only list window over its
// global table: per monitored object the causes that began in a range of
// days, in total and per cause. The range and the causes come from the
// shared date-range dialog, asked once at the first set-up and again on
// "Повторить". Rules and SQL in TFailCountLogic. Made by the form factory;
// closing hides it. GUI thread.

#include <memory>

#include "uFailCountLogic.h"
#include "uRef.h"

class QLabel;
class QPushButton;
class TfDateDlgEx;

class TfFailCount : public TfRef {
 public:
  static constexpr int kMsgShowColumn = 0x414;

  explicit TfFailCount(TdmBase& dm, QWidget* parent = nullptr);
  ~TfFailCount() override;

  void LoadParams() override;
  QString GetExtWhere() override;
  void Localize() override;

  TFailCountLogic& Logic() { return *logic_; }
  QLabel* etPeriod() const { return etPeriod_; }
  QPushButton* btRepeat() const { return btRepeat_; }
  // Asks for a new range and counts it; a cancelled dialog is put back as
  // it was.
  void btRepeatClick();

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void buildStrip();
  void addColumns();
  void tickFromColumns(TfDateDlgEx& dialog);
  void WMShowColumn(int c_id, bool visible);

  std::unique_ptr<TFailCountLogic> logic_;
  QLabel* etPeriod_ = nullptr;
  QPushButton* btRepeat_ = nullptr;
  bool periodShown_ = false;  // etPeriod holds a filled range
};

// The date-range dialog the reports share: made once, with the main window
// as its parent when there is one. nullptr until made.
TfDateDlgEx& SharedDateDlg(TdmBase& dm);
TfDateDlgEx* SharedDateDlgIfMade();
// Deletes it (a tool without a main window).
void FreeSharedDateDlg();

void RegisterFailCountForm(TdmBase& dm);
