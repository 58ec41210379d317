/*
 * Runs the alarm journal's window: clicks, window events and posted messages become calls on
 * TAlarmLogic, and the widgets are then brought into line with its state. Loading the rows ends in
 * afterReopen, which refreshes the grid, the comment row, the paging buttons and the accept
 * action. Accepting is deferred: each alarm is posted as an event with its comment and handled
 * later in event(), so rows are not reloaded in the middle of a click. Code that sets cbNotClose_
 * to match the logic blocks its signals, because its toggled handler writes NotAccepted back.
 */
#include "uAlarm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "grid/BandedView.h"
#include "grid/MemoPopup.h"
#include "grid/Navigator.h"
#include "uAlarmLogic.h"
#include "uCalendarEdit.h"
#include "uFormat.h"
#include "uForms.h"
#include "uGlobal.h"
#include "uMessages.h"
#include "uProc.h"
#include "uVideodata.h"
#include "uView2.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

// Message 0x406: the alarm in wParam, the comment carried by the event, so
// that a message dropped with its window frees the comment too.
class TAcceptAlarmEvent : public TWinMessageEvent {
 public:
  // The id travels as the unsigned wParam and is cast back to int in event().
  TAcceptAlarmEvent(int faaId, QString comment)
      : TWinMessageEvent(TfAlarm::kMsgAcceptAlarm, quintptr(faaId), 0),
        comment_(std::move(comment)) {}
  const QString& comment() const { return comment_; }

 private:
  QString comment_;
};

constexpr QRgb kMoneyGreen = qRgb(0xC0, 0xDC, 0xC0);

QStringList columnSpecifiers() {
  const std::pair<const char*, int> cols[] = {
      {"date", 162},      {"ed1", 163},        {"ac_id", 165},       {"atm_name", 166},
      {"Terminal_id", 167}, {"isClose", 168},  {"CauseName", 169},   {"DeviceName", 170},
      {"CloseDate", 164}, {"Comment", 171},    {"UserName", 172}};
  QStringList out{"faa_id,faa_id"};
  // Both places are filled in one arg call, so a percent sign inside a translated text is not
  // taken for a placeholder. The pair date and 162 gives "date,", then text 162, then ",0,0".
  for (const auto& [field, text] : cols) out << QString("%1,%2,0,0").arg(field, Txt(text));
  out << "hasToWatch," + Txt(904) + ",1,0";
  return out;
}

// Runs a handler's body and shows what it throws as text 190, filled with the routine's name and
// the message. Qt does not support exceptions passing through its event loop, so those of these
// two kinds end here; the rest of the body is skipped.
template <typename F>
void guarded(const char* routine, F&& f) {
  try {
    f();
  } catch (const EConsoleError& e) {
    CPr::ShowError(FormatText(Txt(190), {routine, e.message()}));
  } catch (const std::exception& e) {
    CPr::ShowError(FormatText(Txt(190), {routine, QString::fromUtf8(e.what())}));
  }
}

}  // namespace

TfAlarm::TfAlarm(TdmBase& dm, QWidget* parent)
    : TfRef(dm, "fAlarm", Txt(161), TAlarmLogic::SelectText(), QString(),
            TAlarmLogic::OrderText(false), columnSpecifiers(), {}, true, parent),
      alarms_(std::make_unique<TAlarmLogic>(dm, logic())) {
  // The order matters: Localize and updatePaging use the widgets that buildAlarmUi makes.
  buildAlarmUi();
  Localize();
  updatePaging();
}

// Defined here, where TAlarmLogic is a complete type; the header only declares it, and unique_ptr
// could not delete it there.
TfAlarm::~TfAlarm() = default;

// Adds the paging row and the comment row to the layout TfRef has made. The cast is unchecked, so
// that layout must stay a QVBoxLayout.
void TfAlarm::buildAlarmUi() {
  auto* root = static_cast<QVBoxLayout*>(layout());
  auto* plPaging = new QWidget(this);
  plPaging->setObjectName("plPaging");
  auto* paging = new QHBoxLayout(plPaging);
  paging->setContentsMargins(2, 0, 2, 0);
  cbNotClose_ = new QCheckBox(plPaging);
  cbNotClose_->setObjectName("cbNotClose");
  // Set before toggled is connected below, so this does not write NotAccepted.
  cbNotClose_->setChecked(true);
  cbNotClose_->hide();
  cbStayOnTop_ = new QCheckBox(plPaging);
  cbStayOnTop_->setObjectName("cbStayOnTop");
  cbStayOnTop_->hide();
  cbShowOnNew_ = new QCheckBox(plPaging);
  cbShowOnNew_->setObjectName("cbShowOnNew");
  cbShowOnNew_->hide();
  lbStartData_ = new QLabel(plPaging);
  lbStartData_->setObjectName("lbStartData");
  cxDateEdit_ = new QDateEdit(plPaging);
  cxDateEdit_->setObjectName("cxDateEdit");
  cxDateEdit_->setCalendarPopup(true);
  cxDateEdit_->setDate(QDate::currentDate());
  btPrev_ = new QPushButton("<<", plPaging);
  btPrev_->setObjectName("btPrev");
  btNext_ = new QPushButton(">>", plPaging);
  btNext_->setObjectName("btNext");
  for (QWidget* w : std::initializer_list<QWidget*>{cbNotClose_, cbStayOnTop_, cbShowOnNew_,
                                                    lbStartData_, cxDateEdit_})
    paging->addWidget(w);
  paging->addStretch(1);
  paging->addWidget(btPrev_);
  paging->addWidget(btNext_);
  root->insertWidget(1, plPaging);

  auto* plComment = new QWidget(this);
  plComment->setObjectName("plComment");
  auto* comment = new QHBoxLayout(plComment);
  comment->setContentsMargins(2, 2, 2, 2);
  lbComment_ = new QLabel(plComment);
  lbComment_->setObjectName("lbComment");
  cxMemoComment_ = new QPlainTextEdit(plComment);
  cxMemoComment_->setObjectName("cxMemoComment");
  cxMemoComment_->setFixedHeight(54);
  // Tab moves on, as in every memo: a TAB typed here would be stored.
  cxMemoComment_->setTabChangesFocus(true);
  actCloseSelected_ = new QAction(this);
  actCloseSelected_->setObjectName("actCloseSelected");
  btnCloseSelected_ = new QPushButton(plComment);
  btnCloseSelected_->setObjectName("btnCloseSelected");
  comment->addWidget(lbComment_);
  comment->addWidget(cxMemoComment_, 1);
  comment->addWidget(btnCloseSelected_);
  // Goes in before the layout's last item, which stays at the bottom.
  root->insertWidget(root->count() - 1, plComment);

  pmGV_ = new QMenu(this);
  pmGV_->setObjectName("pmGV");
  actSelectAllRecords_ = pmGV_->addAction(QString());
  actSelectAllRecords_->setObjectName("actSelectAllRecords");

  connect(btNext_, &QPushButton::clicked, this, &TfAlarm::NextPage);
  connect(btPrev_, &QPushButton::clicked, this, &TfAlarm::PrevPage);
  // The button goes through the action, so both share one handler and one enabled state, kept by
  // updateCloseSelected.
  connect(btnCloseSelected_, &QPushButton::clicked, this, [this] {
    if (actCloseSelected_->isEnabled()) actCloseSelected_->trigger();
  });
  connect(actCloseSelected_, &QAction::triggered, this, &TfAlarm::AcceptSelected);
  // Takes the rows that pass the grid's filter, so alarms hidden by a filter are not added to the
  // selection that AcceptSelected works on.
  connect(actSelectAllRecords_, &QAction::triggered, this, [this] {
    pg::BandedModel& m = logic().gv();
    for (int r : m.filteredRecords()) m.select(r);
    gv()->sync();
    updateCloseSelected();
  });
  connect(cxMemoComment_, &QPlainTextEdit::textChanged, this, &TfAlarm::updateCloseSelected);
  SetCalendarOnly(cxDateEdit_, [this](const QDate&) { startDateChange(); });
  connect(cbNotClose_, &QCheckBox::toggled, this, [this](bool on) { alarms_->NotAccepted = on; });
  connect(gv(), &QAbstractItemView::clicked, this, &TfAlarm::cellClick);
  // The kind of change is not looked at: whatever the model reports, the comment row and the
  // accept action are worked out again.
  logic().gv().addObserver([this](pg::BandedModel::Change) {
    focusedRowChanged();
    updateCloseSelected();
  });
  // Green marks a row whose hasToWatch is above 0, the same test that lets a double click open its
  // data. A selected row is left unpainted so that the selection stays visible. The range check
  // covers a record number that does not fit the rows now loaded.
  gv()->setDrawHook([this](QPainter* p, const QStyleOptionViewItem& o, int record, int) {
    const pg::DataSet& q = logic().qRef();
    if (record >= 0 && record < q.recordCount() &&
        q.originalValue(record, "hasToWatch").toInt() > 0 &&
        !(o.state & QStyle::State_Selected))
      p->fillRect(o.rect, QColor(kMoneyGreen));
    return false;
  });
}

// False comes back both for Delete, which does nothing here, and for Refresh, which RefreshJournal
// has already done by then. Every other button gets true.
bool TfAlarm::NavigatorAction(pg::Navigator::Button b) {
  if (b == pg::Navigator::Delete) return false;
  if (b != pg::Navigator::Refresh) return true;
  RefreshJournal();
  return false;
}

void TfAlarm::Localize() {
  // The base goes first, so that the journal's own titles replace the ones it sets.
  TfRef::Localize();
  if (alarms_ == nullptr) return;
  setWindowTitle(Txt(161));
  if (auto* title = findChild<QLabel*>("lbRefTitle")) title->setText(Txt(173));
  // The journal's own caption of the count panel, until a count replaces it.
  if (auto* count = findChild<QLabel*>("plTopLeft"); count && count->text() == Txt(340))
    count->setText(Txt(183));
  cbNotClose_->setText(Txt(177));
  lbComment_->setText(Txt(171) + ":");
  cbStayOnTop_->setText(Txt(178));
  cbShowOnNew_->setText(Txt(179));
  lbStartData_->setText(Txt(180));
  actCloseSelected_->setText(Txt(870));
  btnCloseSelected_->setText(Txt(870));
  actSelectAllRecords_->setText(Txt(890));
}

QString TfAlarm::GetExtWhere() { return alarms_ ? alarms_->GetExtWhere() : QString(); }

// hasToWatch is hidden as a column but stays in the data, where the draw hook and the double click
// read it.
void TfAlarm::PrepareView() {
  TfRef::PrepareView();
  pg::BandedModel& m = logic().gv();
  if (const int c = m.columnIndex("hasToWatch"); c >= 0) m.setColumnVisible(c, false);
  if (const int c = m.columnIndex("isClose"); c >= 0) m.column(c).sortable = false;
  // A journal stands on its newest alarm.
  alarms_->GoLast();
  afterReopen();
}

// After a failed load the widgets are still refreshed, so that they match whatever the data set
// then holds.
void TfAlarm::Reopen() {
  QString error;
  if (!alarms_->Reopen(&error)) CPr::ShowError(error);
  afterReopen();
}

void TfAlarm::afterReopen() {
  gv()->sync();
  focusedRowChanged();
  updatePaging();
  updateCloseSelected();
}

// The start date belongs to the journal of all objects alone. The two buttons just follow flags
// that TAlarmLogic keeps, so call this after anything that may change them.
void TfAlarm::updatePaging() {
  const bool journal = alarms_->JournalMode;
  lbStartData_->setVisible(journal);
  cxDateEdit_->setVisible(journal);
  btNext_->setVisible(alarms_->NextVisible);
  btPrev_->setVisible(alarms_->PrevVisible);
}

// Reads the data set's current record, not the grid's. A closed set, no current record and a null
// value all give an empty string, so callers can use toInt and get 0, or take an empty CloseDate
// as an alarm still open.
QString TfAlarm::focusedField(const QString& field) const {
  const pg::DataSet& q = const_cast<TfAlarm*>(this)->logic().qRef();
  if (!q.isOpen() || q.current() < 0 || q.current() >= q.recordCount()) return QString();
  const QVariant v = q.originalValue(q.current(), field);
  return v.isNull() ? QString() : v.toString();
}

// Shows the comment row just for an alarm that is still open, and hides it throughout journal
// mode. With no rows it is left as it was. Text already typed is kept, as only the visibility
// changes.
void TfAlarm::focusedRowChanged() {
  const pg::DataSet& q = logic().qRef();
  if (alarms_->JournalMode) {
    lbComment_->hide();
    cxMemoComment_->hide();
    btnCloseSelected_->hide();
    return;
  }
  if (!q.isOpen() || q.recordCount() == 0) return;
  const bool open = focusedField("CloseDate").isEmpty();
  lbComment_->setVisible(open);
  cxMemoComment_->setVisible(open);
  btnCloseSelected_->setVisible(open);
}

// Accepting needs a selected row and, where CommentRequired is set, a comment that is more than
// blanks. With two rows selected and three spaces typed the action is disabled; one letter enables
// it.
void TfAlarm::updateCloseSelected() {
  const bool any = !logic().gv().selectedRecords().empty();
  const bool missing =
      Globals().CommentRequired && cxMemoComment_->toPlainText().trimmed().isEmpty();
  actCloseSelected_->setEnabled(any && !missing);
  btnCloseSelected_->setEnabled(actCloseSelected_->isEnabled());
}

// The logic is set up before Init, so that anything Init reads already has this object's
// conditions. The title is made after Reopen because the object's name and terminal come from the
// focused row. Without rows closeOnShow_ is left set for the next ShowModal, which then returns at
// once.
bool TfAlarm::SetupForObject(int acId, const QDateTime& start, const QString& causeFilter) {
  settingUp_ = true;
  alarms_->SetupForObject(acId, start, causeFilter);
  if (InitPending()) Init();
  {
    const QSignalBlocker block(cbNotClose_);
    cbNotClose_->setChecked(false);
  }
  Reopen();
  settingUp_ = false;
  setWindowTitle(Txt(181) + ": " + focusedField("atm_name") + " (" + focusedField("Terminal_id") +
                 ")");
  pg::BandedModel& m = logic().gv();
  // SetupJournal shows these again, except ac_id, as one window can serve both views in turn.
  for (const char* field : {"ac_id", "atm_name", "Terminal_id", "UserName"})
    if (const int c = m.columnIndex(field); c >= 0) m.setColumnVisible(c, false);
  closeOnShow_ = logic().qRef().recordCount() == 0;
  if (closeOnShow_) {
    CPr::ShowInfo(Txt(182));
    return false;
  }
  alarms_->GoLast();
  gv()->sync();
  return true;
}

// The date box is set first because the logic takes its start date from it. Its signals are
// blocked and settingUp_ is set, so that startDateChange does not load the journal a second time.
void TfAlarm::SetupJournal() {
  settingUp_ = true;
  {
    const QSignalBlocker block(cxDateEdit_);
    cxDateEdit_->setDate(QDate::currentDate());
  }
  alarms_->SetupJournal(cxDateEdit_->date());
  if (InitPending()) Init();
  {
    const QSignalBlocker block(cbNotClose_);
    cbNotClose_->setChecked(false);
  }
  // Set again after Init, so that the Reopen below reads closed alarms too, whatever Init did to
  // the flag.
  alarms_->NotAccepted = false;
  Reopen();
  settingUp_ = false;
  closeOnShow_ = false;
  setWindowTitle(Txt(161) + ": ");
  pg::BandedModel& m = logic().gv();
  for (const char* field : {"atm_name", "Terminal_id", "UserName"})
    if (const int c = m.columnIndex(field); c >= 0) m.setColumnVisible(c, true);
  lbComment_->hide();
  cxMemoComment_->hide();
  btnCloseSelected_->hide();
  alarms_->GoLast();
  gv()->sync();
}

// Does nothing during a setup, before Init, outside journal mode, or when the date picked is the
// one already shown, which would only read the same page again.
void TfAlarm::startDateChange() {
  if (settingUp_ || InitPending() || !alarms_->JournalMode) return;
  if (cxDateEdit_->date() == alarms_->StartDate) return;
  guarded("TfAlarm.cxDateEditPropertiesChange", [this] {
    alarms_->SetupJournal(cxDateEdit_->date());
    Reopen();
    // SetupJournal has cleared the page border and the paging flags, so Activated must run after
    // the load to take them from the new first page. The widgets are then refreshed once more,
    // since Reopen did so before these two calls.
    alarms_->Activated();
    alarms_->GoLast();
    afterReopen();
  });
}

void TfAlarm::ShowModal() {
  if (closeOnShow_) {
    // Nothing to show: the window closes as soon as it would appear.
    closeOnShow_ = false;
    return;
  }
  // Modality takes effect when a window is shown, so it is set before ShowOnScreen.
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  modalLoop_ = &loop;
  Glb::ShowOnScreen(this);
  raise();
  activateWindow();
  // hideEvent ends the loop through modalLoop_. If the window is already hidden by now, that quit
  // came before exec and had no effect, and the loop would have nothing left to end it.
  if (isVisible()) loop.exec();
  modalLoop_ = nullptr;
  setWindowModality(Qt::NonModal);
}

void TfAlarm::NextPage() { turnPage("TfAlarm.btNextClick", true); }

void TfAlarm::PrevPage() { turnPage("TfAlarm.btPrevClick", false); }

// Grid filters go first, since one made for the old page could hide rows of the new one. A false
// result with an empty error means there was no row to page from, and nothing is reported. The
// logic switches NotAccepted off when it turns a page, so the check box is set to match.
void TfAlarm::turnPage(const char* routine, bool forward) {
  guarded(routine, [this, forward] {
    QString error;
    const QSignalBlocker block(cbNotClose_);
    logic().gv().clearFilters();
    const bool turned = forward ? alarms_->NextPage(&error) : alarms_->PrevPage(&error);
    if (!turned && !error.isEmpty()) CPr::ShowError(error);
    cbNotClose_->setChecked(alarms_->NotAccepted);
    afterReopen();
  });
}

void TfAlarm::RefreshJournal() {
  guarded("TfAlarm.qRefBeforeRefresh", [this] {
    setWindowTitle(Txt(161));
    // Must look at ObjectFilter before ForgetObject empties it. Without an object the user's grid
    // filters are kept.
    if (!alarms_->ObjectFilter.isEmpty()) logic().gv().clearFilters();
    alarms_->ForgetObject();
    const QSignalBlocker block(cbNotClose_);
    cbNotClose_->setChecked(alarms_->NotAccepted);
    Reopen();
  });
}

// The comment is taken as it stands now, so typing on before the event is handled does not change
// it. The event queue owns the event and deletes it.
void TfAlarm::postAccept(int faaId) {
  QCoreApplication::postEvent(this, new TAcceptAlarmEvent(faaId, cxMemoComment_->toPlainText()));
}

void TfAlarm::AcceptFocused() {
  const QString id = focusedField("faa_id");
  if (!id.isEmpty()) postAccept(id.toInt());
}

void TfAlarm::AcceptSelected() {
  if (!actCloseSelected_->isEnabled()) return;
  const pg::DataSet& q = logic().qRef();
  // Posting matters here: an accept handled at once would reload the rows, and the record numbers
  // still to come in this loop would then point at other alarms.
  for (int record : logic().gv().selectedRecords())
    if (record >= 0 && record < q.recordCount())
      postAccept(q.originalValue(record, "faa_id").toInt());
}

// The index gives the column and the pop-up's place; the alarm itself is the data set's current
// record, so the click must have moved the focus before this runs. A negative model column belongs
// to no field and is ignored.
void TfAlarm::cellClick(const QModelIndex& index) {
  guarded("TfAlarm.gvCellClick", [&] {
    const int column = gv()->modelColumn(index.column());
    if (column < 0) return;
    const QString& field = logic().gv().column(column).fieldName;
    if (field == "Comment") openCommentPopup(index);
    if (field == "isClose" && !alarms_->JournalMode) AcceptFocused();
  });
}

// The pop-up is made at the first click and used again afterwards. The cell's rectangle is in
// viewport coordinates and is mapped to the screen for it.
void TfAlarm::openCommentPopup(const QModelIndex& index) {
  if (memoPopup_ == nullptr) {
    memoPopup_ = new pg::MemoPopup(this);
    memoPopup_->setObjectName("gvCommentPopup");
    // The column is read-only: the pop-up shows the whole comment.
    memoPopup_->setReadOnly(true);
  }
  memoPopup_->setText(focusedField("Comment"));
  const QRect cell = gv()->visualRect(index);
  memoPopup_->popup(QRect(gv()->viewport()->mapToGlobal(cell.topLeft()), cell.size()));
}

pg::MemoPopup* TfAlarm::CommentPopup() const {
  return memoPopup_ != nullptr && memoPopup_->isVisible() ? memoPopup_ : nullptr;
}

// Changing the window flags or the parent hides a widget in Qt, so the caller has to show it
// again, as showStayOnTop does. That is also why the flags are compared before they are set: an
// unchanged window stays visible.
void TfAlarm::SetStayOnTop(bool on) {
  stayOnTop_ = on;
  cbStayOnTop_->setChecked(on);
  if (!on) {
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint))
      setWindowFlag(Qt::WindowStaysOnTopHint, false);
    return;
  }
  // The type bits are cleared before Qt::Window is put in, so that nothing of an MDI child's type
  // remains.
  Qt::WindowFlags flags = (windowFlags() & ~Qt::WindowType_Mask) | Qt::Window |
                          Qt::WindowStaysOnTopHint;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    // Out of the MDI area, into a window of the main window's.
    QWidget* owner = sub->mdiArea() != nullptr ? sub->mdiArea()->window() : nullptr;
    // The form is taken out before its frame is deleted, or it would be deleted along with the
    // frame as its child. The owner is looked up above, while the frame still knows its area.
    sub->setWidget(nullptr);
    sub->deleteLater();
    setParent(owner, flags);
    return;
  }
  if (windowFlags() != flags) setWindowFlags(flags);
}

void TfAlarm::showStayOnTop() {
  SetStayOnTop(true);
  // Raising does not restore a minimised window, so that is done first.
  if (isMinimized()) showNormal();
  Glb::ShowOnScreen(this);
  raise();
  activateWindow();
}

void TfAlarm::resizeEvent(QResizeEvent* e) {
  TfRef::resizeEvent(e);
  keepOnScreen();
}

void TfAlarm::moveEvent(QMoveEvent* e) {
  TfRef::moveEvent(e);
  // Qt tells a window's new size before its new place: the place is
  // checked as it arrives too.
  keepOnScreen();
}

// Moving calls moveEvent and so comes back here; it ends because the corrected place is already
// the kept one. A maximised stay-on-top window at (-8, -8) moves to (0, 0), and the second call
// finds nothing to do.
void TfAlarm::keepOnScreen() {
  const QPoint kept = TAlarmLogic::KeptTopLeft(stayOnTop_, isMaximized(), pos());
  if (kept != pos()) move(kept);
}

void TfAlarm::StdEventViewDblClick(pg::BandedView* view) {
  guarded("TfAlarm.gvDblClick", [&] {
    // A group row is no alarm.
    if (view != gv() || logic().gv().focusedRecord() < 0 ||
        focusedField("hasToWatch").toInt() <= 0)
      return;
    TfVideodata::OpenAlarmData(dm(), focusedField("ac_id").toInt(),
                               focusedField("faa_id").toInt());
    // Read again, so that hasToWatch and the green mark follow the database once the data has been
    // opened.
    Reopen();
  });
}

void TfAlarm::StdEventViewMouseUp(pg::BandedView* view, QObject* where, const QPoint& at) {
  if (view == gv() && where == view->viewport()) {
    const QModelIndex cell = view->indexAt(at);
    // The cell under the pointer becomes current before the menu opens; a click on empty space
    // leaves the current cell alone.
    if (cell.isValid()) view->setCurrentIndex(cell);
    pmGV_->popup(view->viewport()->mapToGlobal(at));
    return;
  }
  TfRef::StdEventViewMouseUp(view, where, at);
}

// Ends an accept begun by postAccept. Accepted and AcceptedElsewhere come with rows the logic has
// reloaded, so they go on to the refresh at the end; an error left there is the reload's, not the
// write's. A missing comment or a failure returns with the rows as they were. An alarm not loaded,
// or already closed in the loaded rows, is passed over silently.
void TfAlarm::WMMsgAcceptAlarm(int faaId, const QString& comment) {
  QString error;
  const TAlarmLogic::TAccept result = alarms_->Accept(
      faaId, comment, Globals().CommentRequired, Globals().PersonName, &error);
  switch (result) {
    case TAlarmLogic::TAccept::AcceptedElsewhere:
      CPr::ShowInfo(Txt(236));
      break;
    case TAlarmLogic::TAccept::CommentMissing:
      CPr::ShowWarning(Txt(193));
      if (cxMemoComment_->isVisible()) cxMemoComment_->setFocus();
      return;
    case TAlarmLogic::TAccept::Failed:
      LogAndShowError(error);
      return;
    case TAlarmLogic::TAccept::Accepted:
      // The cast gives null when there is no control panel or the form is of another class, and
      // then nothing is restarted.
      if (auto* panel = dynamic_cast<TfView2*>(uForms::ControlPanelForm())) panel->RestartReload();
      break;
    default:
      return;
  }
  if (!error.isEmpty()) CPr::ShowError(error);
  afterReopen();
}

// Answers a wParam of 0 alone, and only once the data is open. The window is brought up after the
// load, so a failed load leaves it where it was.
void TfAlarm::WMMsgShowAlarm(quintptr wParam) {
  if (wParam != 0 || !logic().qRef().isOpen()) return;
  QString error;
  if (!alarms_->ShowNotAccepted(&error)) {
    if (!error.isEmpty()) CPr::ShowError(error);
    return;
  }
  const QSignalBlocker block(cbNotClose_);
  cbNotClose_->setChecked(true);
  // The journal made by name lives in the main window; the panel's own is
  // a window of the panel.
  if (stayOnTop_)
    showStayOnTop();
  else if (windowType() == Qt::Window)
    Glb::ShowOnScreen(this);
  else
    Glb::ShowAsMDIChild(this);
  afterReopen();
}

// Puts back the NotAccepted choice remembered before paging or an object view. The rows are read
// again here just when an object filter has been dropped.
void TfAlarm::WMMsgReopen() {
  alarms_->NotAccepted = alarms_->RememberedNotAccepted;
  const QSignalBlocker block(cbNotClose_);
  cbNotClose_->setChecked(alarms_->NotAccepted);
  if (alarms_->ObjectFilter.isEmpty()) return;
  alarms_->ObjectFilter.clear();
  Reopen();
}

bool TfAlarm::event(QEvent* e) {
  if (e->type() == TWinMessageEvent::eventType()) {
    auto* m = static_cast<TWinMessageEvent*>(e);
    switch (m->msg()) {
      case kMsgAcceptAlarm:
        // The message number alone does not prove that the event carries a comment, hence the
        // checked cast. A 0x406 of another class is consumed without effect.
        if (auto* accept = dynamic_cast<TAcceptAlarmEvent*>(m))
          WMMsgAcceptAlarm(int(accept->wParam()), accept->comment());
        return true;
      case kMsgShowAlarm:
        WMMsgShowAlarm(m->wParam());
        return true;
      case WinMsg::kMsg466: {
        // The base handles the message first and its answer is returned; the journal's own
        // conditions are restored after that.
        const bool handled = TfRef::event(e);
        WMMsgReopen();
        return handled;
      }
      default:
        break;
    }
  }
  if (e->type() == QEvent::WindowActivate) activated();
  return TfRef::event(e);
}

void TfAlarm::activated() {
  if (alarms_ == nullptr) return;
  alarms_->Activated();
  updatePaging();
}

// Called at each show, but connects once per area. An area left behind stays connected, and the
// test against parentWidget() then ignores its signals. hookedArea_ becomes null by itself when
// the area is destroyed.
void TfAlarm::hookMdiArea() {
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  QMdiArea* area = sub != nullptr ? sub->mdiArea() : nullptr;
  if (area == nullptr || area == hookedArea_) return;
  hookedArea_ = area;
  // An MDI child is activated by its area, not as a window.
  connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
    if (active != nullptr && active == parentWidget()) activated();
  });
}

void TfAlarm::showEvent(QShowEvent* e) {
  cbStayOnTop_->setChecked(stayOnTop_);
  hookMdiArea();
  TfRef::showEvent(e);
  const pg::DataSet& q = logic().qRef();
  // Rows are loaded but the grid's filter hides them all: the user is asked whether to drop the
  // filter, so the journal is not mistaken for an empty one.
  if (q.isOpen() && q.recordCount() > 0 && logic().gv().filteredCount() == 0 &&
      Glb::Confirm(Txt(742)))
    logic().gv().clearFilters();
  afterReopen();
  // The area may activate the child before it shows and its rows are read.
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (sub != nullptr && sub->mdiArea() != nullptr && sub->mdiArea()->activeSubWindow() == sub)
    activated();
}

void TfAlarm::hideEvent(QHideEvent* e) {
  TfRef::hideEvent(e);
  // Closing a window hides it too, so either way ShowModal gets out of its loop.
  if (modalLoop_ != nullptr) modalLoop_->quit();
}

// The factory keeps a reference to dm, so dm must outlive every use of the form's name. Each call
// makes a new window without a parent.
void RegisterAlarmForm(TdmBase& dm) {
  uForms::RegisterForm("fAlarm", [&dm]() -> QWidget* { return new TfAlarm(dm); });
}
