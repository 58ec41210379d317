#pragma once
// The alarm journal ("fAlarm"): a read-only list window over the alarms of
// fail_atm_alarm, 1000 to a page, in which the operator types a comment and
// accepts alarms. The main window makes one by name; the control panel owns
// its own and shows it modally for one object and alarm category or as the
// journal of all objects. The rules are TAlarmLogic's. GUI thread.

#include <QPointer>
#include <memory>

#include "uRef.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QMdiArea;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QAction;
class QEventLoop;
class TAlarmLogic;
namespace platform::grid {
class MemoPopup;
}

class TfAlarm : public TfRef {
 public:
  static constexpr int kMsgAcceptAlarm = 0x406;
  static constexpr int kMsgShowAlarm = 0x419;

  explicit TfAlarm(TdmBase& dm, QWidget* parent = nullptr);
  ~TfAlarm() override;

  // The control panel's journal of one object from start with a cause filter;
  // false (after text 182) when it has no alarm since then: the window then
  // closes as soon as it is shown.
  bool SetupForObject(int acId, const QDateTime& start, const QString& causeFilter);
  // The panel's journal of every object from today.
  void SetupJournal();
  // Shows the window modally and returns when it is hidden again.
  void ShowModal();
  // The window's style: stay-on-top takes it out of the MDI area into a
  // window of its own that stays above the others; off, it is shown as an
  // MDI child again.
  void SetStayOnTop(bool on);
  bool StayOnTop() const { return stayOnTop_; }
  // The comment cell's memo pop-up, while it is open.
  platform::grid::MemoPopup* CommentPopup() const;

  void PrepareView() override;
  void Reopen() override;
  QString GetExtWhere() override;
  void Localize() override;
  void StdEventViewDblClick(platform::grid::BandedView* view) override;
  bool NavigatorAction(platform::grid::Navigator::Button b) override;
  void StdEventViewMouseUp(platform::grid::BandedView* view, QObject* where,
                           const QPoint& at) override;

  // The accept of the focused row's alarm, as a click on its accept cell
  // does: posts 0x406 with the comment box's text.
  void AcceptFocused();
  // The accept-selected action: one 0x406 per selected row.
  void AcceptSelected();
  // The navigator's refresh: the object and its causes are dropped.
  void RefreshJournal();
  void NextPage();
  void PrevPage();

  TAlarmLogic& Alarms() { return *alarms_; }

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  void buildAlarmUi();
  void WMMsgAcceptAlarm(int faaId, const QString& comment);
  void WMMsgShowAlarm(quintptr wParam);
  void WMMsgReopen();
  void cellClick(const QModelIndex& index);
  void startDateChange();
  void focusedRowChanged();
  void updatePaging();
  // The activation rule: ">>" over a full page, the first page's border.
  void activated();
  void hookMdiArea();
  // The next page when forward, else the one before; the filters go.
  void turnPage(const char* routine, bool forward);
  void updateCloseSelected();
  void afterReopen();
  QString focusedField(const QString& field) const;
  void postAccept(int faaId);
  void openCommentPopup(const QModelIndex& index);
  void showStayOnTop();
  void keepOnScreen();

  std::unique_ptr<TAlarmLogic> alarms_;
  QCheckBox* cbNotClose_ = nullptr;
  QCheckBox* cbStayOnTop_ = nullptr;
  QCheckBox* cbShowOnNew_ = nullptr;
  QLabel* lbStartData_ = nullptr;
  QDateEdit* cxDateEdit_ = nullptr;
  QPushButton* btPrev_ = nullptr;
  QPushButton* btNext_ = nullptr;
  QLabel* lbComment_ = nullptr;
  QPlainTextEdit* cxMemoComment_ = nullptr;
  QPushButton* btnCloseSelected_ = nullptr;
  QAction* actCloseSelected_ = nullptr;
  QAction* actSelectAllRecords_ = nullptr;
  QMenu* pmGV_ = nullptr;
  bool settingUp_ = false;
  bool closeOnShow_ = false;
  QEventLoop* modalLoop_ = nullptr;
  platform::grid::MemoPopup* memoPopup_ = nullptr;
  bool stayOnTop_ = false;
  QPointer<QMdiArea> hookedArea_;
};

// Makes "fAlarm" known to the form factory, over the data module dm.
void RegisterAlarmForm(TdmBase& dm);
