/*
 * Adds to the object list of TfRef a request grid, a one-row failure grid, a comment memo and an
 * operator log. A change of object, filter or check box goes through RequestsChanged, which starts
 * a one-shot timer; that timer runs LoadRequests, which reloads the grids and returns to the
 * request kept in refocus_. Focusing a request starts another one-shot timer that reads its log,
 * and a repeating timer polls for changes. Inserting or deleting a request is refused at the data
 * set and posted to the window as a message, which then runs NewRequest or CancelRequest.
 */
#include "uRequest.h"

#include <QCheckBox>
#include <QColor>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "grid/BandedView.h"
#include "grid/LookupCombo.h"
#include "grid/Navigator.h"
#include "uAppData.h"
#include "uDateFilter.h"
#include "uFormat.h"
#include "uForms.h"
#include "uGlobal.h"
#include "uMessages.h"
#include "uProc.h"
#include "uRefRcd.h"
#include "uStorer.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

constexpr int kEditorHeight = 485;
// clSkyBlue: the columns the operator does not type into, and the desk's.
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
// Matched without regard to case, and applied just to grids whose columns are added with painted
// set.
const char* const kSkyBlueFields[] = {"ar_id", "Terminal_id", "InDate", "isNoFail", "bd",
                                      "ed_ex", "OutDate",     "Status", "RecvDate", "Receiver"};

// One column of the tables below; text is the number that makeColumn gives to Txt for the caption.
struct TColumnDef {
  const char* field;
  int text;
  const char* lookUp;  // empty: a plain column
  bool editable;
};

// The object columns: number, name and terminal come from the object list
// file and are not edited here.
const TColumnDef kObjectColumns[] = {
    {"ac_id", 240, "", false},          {"Name", 242, "", false},
    {"Terminal_id", 241, "", false},    {"Location", 243, "", true},
    {"al_Object", 244, "", true},       {"Bind", 245, "", true},
    {"Dead", 246, "", true},            {"am_id", 249, "lpModel", true},
    {"al_id_lv", 253, "lpLink", true},  {"al_id_pdv", 254, "lpLink", true},
    {"alo_id", 256, "lpLinkOper", true}, {"ao_id", 248, "lpOwner", true},
    {"af_id", 255, "lpForm", true},     {"at_id", 257, "lpType", true},
    {"as_id", 247, "lpStatus", true},   {"ast_id", 258, "lpService", true},
    {"act_id", 259, "lpCashType", true}, {"asc_id", 260, "lpServComp", true},
    {"aal_id", 250, "lpAccessLevel", true}, {"aed_id", 251, "lpExtDesc", true},
    {"adt_id", 252, "lpDecisType", true},
};

const TColumnDef kRequestColumns[] = {
    {"ar_id", 239, "", false},       {"Terminal_id", 438, "", false},
    {"InDate", 470, "", false},      {"OutDate", 471, "", true},
    {"ft_id", 472, "lpFailType", true}, {"Status", 247, "", true},
    {"RecvDate", 473, "", true},     {"Receiver", 474, "", true},
    {"SolveTime", 465, "", true},    {"isNoFail", 475, "", false},
};

// hookRequestEditors looks up oa_id by name to narrow its list while it is open.
const TColumnDef kFailureColumns[] = {
    {"bd", 506, "", false}, {"ed_ex", 507, "", false}, {"oa_id", 508, "lpOperatorAction", true}};

const TColumnDef kLogColumns[] = {{"ActionDate", 335, "", false},
                                  {"ActionName", 467, "", false},
                                  {"Comment", 171, "", false},
                                  {"UserLogin", 172, "", false}};

// makeColumn gives these fields the date and time display.
const char* const kDateFields[] = {"InDate", "OutDate", "RecvDate", "SolveTime", "bd", "ed_ex"};

pg::Column makeColumn(const TColumnDef& d, int band) {
  pg::Column c;
  c.fieldName = d.field;
  c.caption = Txt(d.text);
  c.band = c.homeBand = band;
  c.autoWidth = true;
  c.editable = d.editable;
  // This just names the lookup; the list itself is attached when LoadParams calls
  // BindLookUpColumns.
  if (*d.lookUp != '\0') {
    c.editor = pg::EditorKind::LookupCombo;
    c.properties["LookUp"] = QString::fromLatin1(d.lookUp);
    c.properties["LookUpField"] = QString();
  }
  for (const char* f : kDateFields)
    if (QString(f).compare(d.field, Qt::CaseInsensitive) == 0)
      c.displayText = [](const QVariant& v) {
        // A null date shows as an empty cell; 5 March 2024, 14:07 shows as "05.03.24 14:07".
        return v.isNull() ? QString() : v.toDateTime().toString("dd.MM.yy hh:mm");
      };
  return c;
}

// The array reference lets the compiler deduce N, so a table can grow without a count to keep in
// step.
template <size_t N>
void addColumns(pg::BandedModel& m, const TColumnDef (&defs)[N], int band, bool painted) {
  m.beginUpdate();
  for (const TColumnDef& d : defs) {
    pg::Column c = makeColumn(d, band);
    for (const char* f : kSkyBlueFields)
      if (painted && QString(f).compare(d.field, Qt::CaseInsensitive) == 0)
        c.properties["Color"] = kSkyBlue;
    m.addColumn(c);
  }
  m.endUpdate();
}

// The failure row: the header and the focused request's row, nothing to
// scroll to.
class TFailureRowView : public pg::BandedView {
 public:
  using pg::BandedView::BandedView;
  // The height is both frame edges, the header and one row: a frame of 1, a header of 24 and a row
  // of 22 give 2 + 24 + 22 = 48. Call it once the columns are in, because the header's size hint
  // is measured from its sections.
  void fitOneRow() {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(2 * frameWidth() + horizontalHeader()->sizeHint().height() +
                   verticalHeader()->defaultSectionSize());
  }

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    pg::BandedView::currentChanged(current, previous);
    showCurrent();
  }
  // A change of geometry can shift the scroll position, so the current row is brought back to the
  // top.
  void updateGeometries() override {
    pg::BandedView::updateGeometries();
    showCurrent();
  }
  // Accepting the event without acting on it keeps the row in place and stops the wheel from
  // reaching the parent.
  void wheelEvent(QWheelEvent* e) override { e->accept(); }

 private:
  // The view holds the rows of all loaded requests with room for one, so scrolling is what selects
  // the row seen.
  void showCurrent() {
    if (currentIndex().isValid()) scrollTo(currentIndex(), PositionAtTop);
  }
};

template <class View = pg::BandedView>
View* makeGrid(const char* name, pg::BandedModel& m, pg::DataSet& ds, QWidget* parent) {
  auto* view = new View(parent);
  view->setObjectName(name);
  view->setModels(&m, &ds);
  m.setSource(&ds);
  return view;
}

}  // namespace

// The timers come first, since the controls built later start them from their callbacks. None is
// started here: tmReq_ begins with the first LoadRequests, the other two on demand.
TfRequest::TfRequest(TdmBase& dm, QWidget* parent)
    : TfRef(dm, "fRequest", parent), requests_(std::make_unique<TRequestLogic>(dm)) {
  tmReq_ = new QTimer(this);
  tmReq_->setObjectName("tmReq");
  tmReq_->setInterval(kPollMs);
  connect(tmReq_, &QTimer::timeout, this, &TfRequest::PollRequests);
  tmSynchReq_ = new QTimer(this);
  tmSynchReq_->setObjectName("tmSynchReq");
  // Starting a running timer restarts it, so a quick walk through several objects ends in one
  // load, for the last of them.
  tmSynchReq_->setSingleShot(true);
  tmSynchReq_->setInterval(kSynchMs);
  connect(tmSynchReq_, &QTimer::timeout, this, &TfRequest::LoadRequests);
  tmSynchLog_ = new QTimer(this);
  tmSynchLog_->setObjectName("tmSynchLog");
  tmSynchLog_->setSingleShot(true);
  tmSynchLog_->setInterval(kSynchMs);
  connect(tmSynchLog_, &QTimer::timeout, this, [this] {
    // The request is read when the timer fires, so the log belongs to the row focused by then.
    // Without a request a null key is passed.
    const auto r = requests_->FocusedRequest();
    QString error;
    if (!requests_->LoadOperatorLog(r ? QVariant(r->faId) : QVariant(), &error))
      CPr::ShowError(error);
    mOprLog_.reload();
  });
  buildFilter();
  buildRequestUi();
  bool all = true, openOnly = false;
  TRequestLogic::ReadChecks(all, openOnly);
  // Both boxes are set before their signals are connected, so restoring them does not start a
  // reload.
  cbAll_->setChecked(all);
  cbOpenOnly_->setChecked(openOnly);
  connect(cbAll_, &QCheckBox::toggled, this, [this] { RequestsChanged(true); });
  connect(cbOpenOnly_, &QCheckBox::toggled, this, [this] { RequestsChanged(true); });
  hookDataSets();
  Localize();
}

TfRequest::~TfRequest() {
  tmReq_->stop();
  tmSynchReq_->stop();
  tmSynchLog_->stop();
  // A window still waiting for its Init leaves the stored grid section and check boxes as they
  // are.
  if (InitPending()) return;
  SaveGridSection("gItems", *gvItems_, mItems_);
  if (!TRequestLogic::WriteChecks(cbAll_->isChecked(), cbOpenOnly_->isChecked()))
    Glb::WriteLog("fRequest: the request check boxes were not saved", 1);
}

bool TfRequest::NavigatorAction(pg::Navigator::Button b) {
  // The object list's refresh reads the lookups and the objects again at
  // their row, and the requests with them; objects are not deleted here.
  if (b == pg::Navigator::Delete) return false;
  // True lets the navigator carry out its own action; false after refreshObjects keeps it from
  // refreshing a second time.
  if (b != pg::Navigator::Refresh) return true;
  refreshObjects();
  return false;
}

void TfRequest::buildFilter() {
  auto* plTop = findChild<QWidget*>("plTop");
  // Relies on TfRef having made plTop with a horizontal layout; the cast is not checked.
  auto* row = static_cast<QHBoxLayout*>(plTop->layout());
  auto* lbFilter = new QLabel(plTop);
  lbFilter->setObjectName("lbFilter");
  btFilter_ = new QPushButton(plTop);
  btFilter_->setObjectName("btFilter");
  pmFilter_ = new QMenu(btFilter_);
  pmFilter_->setObjectName("pmFilter");
  const std::pair<const char*, int> items[] = {
      {"miAllAtm", 0}, {"miWorkAtm", 1}, {"miBeforeAtm", 2}, {"miAfterAtm", 3}};
  for (const auto& [name, tag] : items) {
    QAction* a = pmFilter_->addAction(QString());
    a->setObjectName(name);
    // The number is the kind that SetObjectFilter hands to ObjectFilter.
    a->setData(tag);
    // The text is read when the item is chosen, so the button shows the caption Localize set last.
    connect(a, &QAction::triggered, this, [this, a] { SetObjectFilter(a->data().toInt(), a->text()); });
  }
  btFilter_->setMenu(pmFilter_);
  // Positions 3 and 4 count from what TfRef has already put in the row, so a change there moves
  // the filter.
  row->insertWidget(3, lbFilter);
  row->insertWidget(4, btFilter_);
}

void TfRequest::buildRequestUi() {
  auto* plSubBtn = findChild<QWidget*>("plSubBtn");
  auto* area = new QVBoxLayout(plSubBtn);
  area->setContentsMargins(0, 0, 0, 0);
  auto* spGrid = new QSplitter(Qt::Vertical, plSubBtn);
  spGrid->setObjectName("spGrid");
  auto* top = new QWidget(plSubBtn);
  auto* bar = new QHBoxLayout(top);
  plItemsLeft_ = new QLabel(top);
  plItemsLeft_->setObjectName("plItemsLeft");
  nvItems_ = new pg::Navigator(top);
  nvItems_->setObjectName("nvItems");
  auto* title = new QLabel(top);
  title->setObjectName("lbRefTitleItems");
  cbAll_ = new QCheckBox(top);
  cbAll_->setObjectName("cbAll");
  cbAll_->setChecked(true);
  cbOpenOnly_ = new QCheckBox(top);
  cbOpenOnly_->setObjectName("cbOpenOnly");
  frDateFlr_ = new TfrDateFilter(top);
  frDateFlr_->setObjectName("frDateFlr");
  frDateFlr_->OnDblClick = [this] { RequestsChanged(true); };
  btSendFile_ = new QPushButton(top);
  btSendFile_->setObjectName("btSendFile");
  connect(btSendFile_, &QPushButton::clicked, this, [this] { WriteRequestFile(false); });
  btExportATMList_ = new QPushButton(top);
  btExportATMList_->setObjectName("btExportATMList");
  connect(btExportATMList_, &QPushButton::clicked, this, [this] { ExportObjectList(); });
  for (QWidget* w : std::initializer_list<QWidget*>{plItemsLeft_, nvItems_, title, cbAll_, cbOpenOnly_, frDateFlr_,
                                                    btSendFile_, btExportATMList_})
    bar->addWidget(w);
  area->addWidget(top);
  // The request columns all start in the first band; the second begins empty.
  itemsBand_ = mItems_.addBand(QString());
  itemsFixedBand_ = mItems_.addBand(QString(), true);
  gvItems_ = makeGrid("gvItems", mItems_, requests_->qReq(), spGrid);
  nvItems_->bind(gvItems_, &requests_->qReq());
  nvItems_->setErrorHandler([](const QString& text) { CPr::ShowError(text); });
  // The requests' refresh is their reload: the check boxes, the date frame
  // and the focused object read again, not the last statement rerun.
  nvItems_->setBeforeAction([this](pg::Navigator::Button b) {
    if (b != pg::Navigator::Refresh) return true;
    RequestsChanged(true);
    return false;
  });
  const int failBand = mFailOpn_.addBand(QString());
  // Bound to the same data set as gvItems, so it shows other fields of the same records.
  auto* failureRow = makeGrid<TFailureRowView>("gvFailOpn", mFailOpn_, requests_->qReq(), spGrid);
  gvFailOpn_ = failureRow;
  mComment_ = new QPlainTextEdit(spGrid);
  mComment_->setObjectName("mComment");
  // Tab goes on to the next control, as in every memo of the console.
  mComment_->setTabChangesFocus(true);
  mComment_->installEventFilter(this);
  logBand_ = mOprLog_.addBand(QString());
  gvOprLog_ = makeGrid("gvOprLog", mOprLog_, requests_->qOprLog(), spGrid);
  addColumns(mItems_, kRequestColumns, itemsBand_, true);
  addColumns(mFailOpn_, kFailureColumns, failBand, true);
  failureRow->fitOneRow();
  addColumns(mOprLog_, kLogColumns, logBand_, false);
  area->addWidget(spGrid, 1);
  spGrid->hide();
  mItems_.addObserver([this](pg::BandedModel::Change c) {
    plItemsLeft_->setText(QString::number(mItems_.filteredCount()) + " ");
    if (c != pg::BandedModel::Change::Focus) return;
    const int record = mItems_.focusedRecord();
    // The data set must follow the grid's focus before showComment, which reads the current
    // record. The comparison skips a move to the record that is current already.
    if (record >= 0 && record != requests_->qReq().current()) requests_->qReq().setCurrent(record);
    showComment();
    // The log waits for the timer, so moving quickly over requests does not read it for each one.
    tmSynchLog_->start();
  });
}

void TfRequest::hookDataSets() {
  pg::DataSet::Events& e = logic().qRef().events();
  // e refers to the live handlers, so those of TfRef are copied before being replaced; the new
  // ones call the copies.
  const pg::DataSet::Guard baseInsert = e.beforeInsert, basePost = e.beforePost;
  e.beforeInsert = [this, baseInsert](pg::DataSet& d, QString& error) {
    // kavrelPresent_ is read at each insert and not captured, because LoadParams sets it after
    // this hook is in place.
    return !kavrelPresent_ && (!baseInsert || baseInsert(d, error));
  };
  e.beforePost = [this, basePost](pg::DataSet& d, QString& error) {
    if (basePost && !basePost(d, error)) return false;
    // The check is for new objects entered by hand; edits of existing rows pass straight through.
    // An empty text from CheckNewObject means the object is accepted.
    if (kavrelPresent_ || d.state() != pg::DataSet::State::Insert) return true;
    error = requests_->CheckNewObject(d.fieldValue("Location"), d.fieldValue("ac_id"));
    return error.isEmpty();
  };
  // Objects leave only with the object list file.
  e.beforeDelete = [](pg::DataSet&, QString&) { return false; };

  pg::DataSet::Events& r = requests_->qReq().events();
  r.newRecord = [this](pg::DataSet&, QString&) {
    if (AppData::IsReadOnly()) return true;
    // Returning false refuses the data set's own insert. The posted message runs NewRequest once
    // this call has unwound, because it reloads the very data set that is calling. A wParam of 1
    // means new, 0 in beforeDelete means cancel.
    PostWinMessage(this, kMsgRequestCmd, 1);
    return false;
  };
  r.beforeDelete = [this](pg::DataSet&, QString&) {
    if (AppData::IsReadOnly()) return true;
    PostWinMessage(this, kMsgRequestCmd, 0);
    return false;
  };
  r.afterPost = [this](pg::DataSet&) {
    // A post can add to the operator log, so it is read again shortly after.
    tmSynchLog_->start();
    if (requests_->FileAfterPost()) WriteRequestFile(false);
  };
}

void TfRequest::designObjectColumns() {
  pg::BandedModel& m = logic().gv();
  m.beginUpdate();
  pg::Column key;
  key.fieldName = "id";
  key.band = key.homeBand = logic().FixedBand();
  // The key is kept as a column for lookups by field but is hidden and cannot be brought in,
  // filtered or edited.
  key.visible = key.inChooser = key.filtering = key.editable = false;
  m.addColumn(key);
  for (const TColumnDef& d : kObjectColumns) {
    pg::Column c = makeColumn(d, logic().MainBand());
    // Without the video platform objects are entered here in full.
    c.editable = d.editable || !kavrelPresent_;
    if (QString(d.field) == "am_id") c.inChooser = c.filtering = c.visible = true;
    m.addColumn(c);
  }
  m.endUpdate();
}

void TfRequest::LoadParams() {
  TfRef::LoadParams();
  // The default range covers the last 30 days: on 31 March it starts at 1 March.
  frDateFlr_->SetInit(Txt(196), QDate::currentDate().addDays(-30), QDate::currentDate());
  btExportATMList_->setVisible(true);
  // Must be known before designObjectColumns, which decides from it which columns can be edited.
  kavrelPresent_ = TRequestLogic::ReadKavrelPresent();
  tmReq_->setInterval(kPollMs);
  TRefLogic& l = logic();
  l.Select = TRequestLogic::ObjectsSelect();
  l.OrderBy = TRequestLogic::kObjectsOrderBy;
  // The lookups have to be registered before BindLookUpColumns resolves the names stored in the
  // columns.
  for (const QString& specifier : TRequestLogic::LookUpSpecifiers())
    AddLookUpSpecifier(specifier, QString());
  designObjectColumns();
  BindLookUpColumns(l.gv());
  BindLookUpColumns(mItems_);
  BindLookUpColumns(mFailOpn_);
  // Runs last, since it wraps the list that binding has attached to oa_id.
  hookRequestEditors();
}

void TfRequest::hookRequestEditors() {
  // The terminal's ellipsis button stands on the request's object.
  if (const int c = mItems_.columnIndex("Terminal_id"); c >= 0)
    mItems_.column(c).buttonClick = [this](int record) {
      const pg::DataSet& q = requests_->qReq();
      // The value is taken from the clicked record, which need not be the current one.
      const QVariant acId = q.originalValue(record, "ac_id");
      if (!acId.isNull()) LocateObject(acId.toInt());
    };
  const int c = mFailOpn_.columnIndex("oa_id");
  if (c < 0 || !mFailOpn_.column(c).lookup) return;
  pg::LookupList& list = *mFailOpn_.column(c).lookup;
  // The original callback is copied first and called from inside the new one; without the copy the
  // wrapper would call itself.
  const auto pick = list.dropDown;
  list.dropDown = [this, pick](QObject* editor) {
    // True means the pick was already made another way, so the list does not open. Otherwise the
    // list is narrowed to the choosable actions until closeUp widens it again.
    if (pick && pick(editor)) return true;
    showOperatorActions(editor, true);
    return false;
  };
  list.closeUp = [this](QObject* editor) { showOperatorActions(editor, false); };
}

void TfRequest::showOperatorActions(QObject* editor, bool choosable) {
  QString error;
  if (!TRequestLogic::ShowOperatorActions(logic().LookUpDataSource("lpOperatorAction"),
                                          choosable, &error))
    LogAndShowError(error);
  // An open combo has to take up the changed rows. The cells are repainted too, since their text
  // comes from the same lookup.
  if (auto* combo = dynamic_cast<pg::LookupCombo*>(editor)) combo->reload();
  gvFailOpn_->viewport()->update();
}

void TfRequest::PrepareView() {
  TfRef::PrepareView();
  pg::DataSet& q = logic().qRef();
  if (kavrelPresent_)
    for (const char* f : {"id", "ac_id", "Name", "Terminal_id"})
      if (pg::DataSet::Field* field = q.field(f)) field->readOnly = true;
  if (pg::DataSet::Field* field = q.field("id")) field->readOnly = true;
  nvRef()->setButtonVisible(pg::Navigator::Insert, !kavrelPresent_);
  nvRef()->setButtonVisible(pg::Navigator::Delete, false);
  LoadGridSection("gItems", *gvItems_, mItems_);
  // Added after the base has prepared the view, so focus moves made until then load nothing; the
  // forced call below does the first load.
  logic().gv().addObserver([this](pg::BandedModel::Change c) {
    if (c == pg::BandedModel::Change::Focus) RequestsChanged(false);
  });
  AttachStdEvents(gvItems_, nullptr, nullptr, nullptr, findChild<QLabel*>("lbRefTitleItems"));
  // A request opens the record editor as an object does.
  connect(gvItems_, &QAbstractItemView::doubleClicked, this,
          [this] { StdEventViewDblClick(gvItems_); });
  RequestsChanged(true);
  // Editable once the window is up: the service desk's fields.
  for (const char* f : {"OutDate", "Status", "RecvDate", "Receiver"})
    if (const int i = mItems_.columnIndex(f); i >= 0) mItems_.column(i).editable = true;
}

void TfRequest::Localize() {
  TfRef::Localize();
  // The base part runs in any case; the rest needs the controls that buildFilter and
  // buildRequestUi make.
  if (btFilter_ == nullptr || cbAll_ == nullptr) return;
  setWindowTitle(Txt(495));
  if (auto* title = findChild<QLabel*>("lbRefTitle")) title->setText(Txt(495));
  if (auto* label = findChild<QLabel*>("lbFilter")) label->setText(Txt(497) + ":");
  btFilter_->setText(Txt(365));
  const std::pair<const char*, int> items[] = {
      {"miAllAtm", 509}, {"miWorkAtm", 510}, {"miBeforeAtm", 511}, {"miAfterAtm", 512}};
  // The actions are found by the object names given in buildFilter, so both tables must use the
  // same names.
  for (const auto& [name, text] : items)
    if (auto* a = pmFilter_->findChild<QAction*>(name)) a->setText(Txt(text));
  cbAll_->setText(Txt(498));
  cbAll_->setToolTip(Txt(502));
  cbOpenOnly_->setText(Txt(499));
  cbOpenOnly_->setToolTip(Txt(503));
  btSendFile_->setText(Txt(500));
  btSendFile_->setToolTip(Txt(504));
  btExportATMList_->setText(Txt(501));
  btExportATMList_->setToolTip(Txt(505));
  if (auto* title = findChild<QLabel*>("lbRefTitleItems")) title->setText(Txt(496));
  if (auto* sp = findChild<QSplitter*>("spGrid")) sp->setToolTip(Txt(866));
  mItems_.band(itemsBand_)->caption = Txt(868);
  mItems_.band(itemsFixedBand_)->caption = Txt(748);
  mOprLog_.band(logBand_)->caption = Txt(868);
}

void TfRequest::SetObjectFilter(int kind, const QString& caption) {
  // An edit the operator keeps (Cancel) keeps the filter as it was.
  if (!InitPending() && !CheckCellSaved()) return;
  logic().Where = TRequestLogic::ObjectFilter(kind);
  // Before Init just the condition and the caption are set, with no data set reopened.
  if (!InitPending()) {
    Reopen();
    RequestsChanged(true);
  }
  btFilter_->setText(caption);
}

void TfRequest::refreshObjects() {
  // A refresh, not a reopen: the operator's edit, typed into any of the
  // window's editors, is posted, not dropped, and the focus stays on its
  // object.
  if (!TakeOpenEditors()) return;
  QString error;
  if (!logic().RefreshAll(&error)) CPr::ShowError(error);
  // Runs even when the object refresh failed, so the requests are still reloaded.
  RequestsChanged(true);
}

QVariant TfRequest::focusedAcId() {
  const int record = logic().gv().focusedRecord();
  pg::DataSet& q = logic().qRef();
  // No focused object or a closed data set gives a null value, which LoadRequests passes on as it
  // is.
  if (record < 0 || !q.isOpen()) return QVariant();
  return q.value(record, q.fieldIndex("ac_id"));
}

// Moves the grid and the data set to the object with this ac_id. When none matches, the result is
// false, the focus stays, but the selection is already cleared.
bool TfRequest::LocateObject(int acId) {
  pg::BandedModel& m = logic().gv();
  pg::DataSet& q = logic().qRef();
  const int field = q.fieldIndex("ac_id");
  int found = -1;
  // The null test matters because a null converts to 0 and would match an acId of 0.
  for (int r = 0; field >= 0 && r < q.recordCount() && found < 0; ++r)
    if (!q.value(r, field).isNull() && q.value(r, field).toInt() == acId) found = r;
  m.clearSelection();
  if (found < 0) return false;
  m.focusRecord(found);
  m.select(found);
  q.setCurrent(found);
  return true;
}

void TfRequest::RequestsChanged(bool force) {
  // Remembers the focused request before the close below loses it. A key already waiting is kept:
  // if request 17 was focused and two changes follow within the delay, the second finds no focus
  // but 17 still stands.
  if (const auto r = requests_->FocusedRequest(); r && refocus_.isNull()) refocus_ = r->arId;
  // With all requests shown, the list does not depend on the focused object, so moving among
  // objects needs no reload.
  if (!force && cbAll_->isChecked()) return;
  if (force) {
    // A forced change empties the grid at once and disables it, so nobody works on outdated rows
    // while the timer runs; LoadRequests enables it again.
    requests_->qReq().close();
    mItems_.reload();
    gvItems_->setEnabled(false);
  }
  tmSynchReq_->start();
}

void TfRequest::LoadRequests() {
  if (!logic().qRef().isOpen()) return;
  // NewRequest and SearchRequest call this directly, and a load still waiting would only repeat
  // the work.
  tmSynchReq_->stop();
  const QVariant remembered = refocus_;
  // Emptied here so that the next RequestsChanged can remember a request again, as it fills
  // refocus_ only when it is null.
  refocus_ = QVariant();
  frDateFlr_->setToolTip(QString());
  // An empty string stands for no date condition.
  const QString date = frDateFlr_->IsSet() ? frDateFlr_->GetWhere("ar.InDate") : QString();
  if (frDateFlr_->IsSet()) frDateFlr_->setToolTip(frDateFlr_->Description());
  QString error;
  if (!requests_->LoadRequests(date, cbAll_->isChecked(), cbOpenOnly_->isChecked(), focusedAcId(),
                               &error))
    CPr::ShowError(error);
  mItems_.reload();
  mFailOpn_.reload();
  // Starting again also restarts the interval, so the next poll is a full period after this load.
  tmReq_->start();
  // When the remembered request is not among the loaded ones, the last row gets the focus.
  if (remembered.isNull() || !locateRequest(remembered)) focusLastRequest();
  gvItems_->setEnabled(true);
  mComment_->setEnabled(requests_->qReq().recordCount() > 0);
  showComment();
}

bool TfRequest::locateRequest(const QVariant& arId) {
  const int record = requests_->qReq().locate({arId});
  if (record < 0) return false;
  mItems_.clearSelection();
  mItems_.focusRecord(record);
  mItems_.select(record);
  return true;
}

void TfRequest::focusLastRequest() {
  // With 5 requests the focus goes to record 4. The row is focused but not selected, unlike in
  // locateRequest.
  const int count = requests_->qReq().recordCount();
  if (count > 0) mItems_.focusRecord(count - 1);
}

void TfRequest::showComment() {
  const auto& q = requests_->qReq();
  // Without a current record the memo is emptied, so no comment of an earlier request stays
  // behind.
  mComment_->setPlainText(q.isOpen() && q.current() >= 0 ? q.fieldValue("Comment").toString()
                                                         : QString());
}

void TfRequest::refreshObjectsUnasked() {
  // The reread may be put off, and the window may be gone by then; the QPointer turns the callback
  // into nothing in that case.
  QPointer<TfRequest> self(this);
  RereadWhenSettled([self] {
    if (!self.isNull()) self->refreshObjects();
  });
}

std::vector<pg::DataSet*> TfRequest::WatchedDataSets() {
  std::vector<pg::DataSet*> out = TfRef::WatchedDataSets();
  out.push_back(&requests_->qReq());
  return out;
}

bool TfRequest::TypingElsewhere() {
  const auto& q = requests_->qReq();
  const QString stored = q.isOpen() && q.current() >= 0 ? q.fieldValue("Comment").toString()
                                                        : QString();
  // Focus alone is not typing: the text must also differ from the stored comment.
  return mComment_->hasFocus() && mComment_->toPlainText() != stored;
}

void TfRequest::PollRequests() {
  if (requests_->LastRequestMoved(isActiveForm())) refreshObjectsUnasked();
}

bool TfRequest::isActiveForm() const {
  // Inside an MDI area isActiveWindow would be true for each child of the active main window, so
  // the area is asked for its active child instead.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    return sub->mdiArea() != nullptr && sub->mdiArea()->activeSubWindow() == sub;
  return isActiveWindow();
}

void TfRequest::NewRequest() {
  const int record = logic().gv().focusedRecord();
  if (record < 0) return;
  const QVariant acId = focusedAcId();
  pg::DataSet& q = logic().qRef();
  const QString terminal = q.value(record, q.fieldIndex("Terminal_id")).toString();
  if (acId.isNull()) return;
  if (const auto arId = requests_->NewRequest(acId.toInt(), terminal)) {
    // Overrides any remembered request, so the direct load that follows lands on the new one.
    refocus_ = *arId;
    LoadRequests();
  }
}

void TfRequest::CancelRequest() {
  const auto r = requests_->FocusedRequest();
  if (!r) return;
  // The list is reloaded only if the cancellation went through.
  if (requests_->CancelRequest(*r)) RequestsChanged(true);
}

bool TfRequest::WriteRequestFile(bool cancelled) {
  return requests_->WriteRequestFile(cancelled, requests_->FocusedRequest());
}

bool TfRequest::ExportObjectList() { return requests_->ExportObjectList(); }

void TfRequest::SearchRequest(TCmdReqSearch& cmd) {
  // The command can reach a window that has not been initialised, and the search needs its open
  // data sets.
  if (InitPending()) Init();
  // A null or zero key means the command looks for the object alone. cbAll_ is then switched off,
  // so that the list shows that object's requests.
  const bool noRequest = cmd.RequestKey.isNull() || cmd.RequestKey.toInt() == 0;
  if (noRequest) cbAll_->setChecked(false);
  if (!cbAll_->isChecked() && !LocateObject(cmd.AtmKey)) {
    CPr::ShowError(Txt(524));
    // The box has already told the operator, so the command counts as handled although the object
    // was not found.
    cmd.Result = true;
    return;
  }
  RequestsChanged(cmd.WriteFile || noRequest);
  // The command needs the requests now, not after the timer.
  if (tmSynchReq_->isActive()) LoadRequests();
  // A request made since the last load is missing at first. One more load with its key in refocus_
  // brings it in; if it is still missing, the error is shown and the last row takes the focus.
  if (!noRequest && !locateRequest(cmd.RequestKey)) {
    refocus_ = cmd.RequestKey;
    LoadRequests();
    if (!locateRequest(cmd.RequestKey)) {
      CPr::ShowError(Txt(525));
      focusLastRequest();
    }
  }
  if (cmd.WriteFile) WriteRequestFile(false);
  mItems_.clearSelection();
  // focusLastRequest leaves its row unselected, so the focused row is selected here for every
  // outcome.
  if (mItems_.focusedRecord() >= 0) mItems_.select(mItems_.focusedRecord());
  cmd.Result = true;
}

void TfRequest::CmdExec(TCmd& cmd) {
  // The class name is what justifies the static_cast below; other commands go to TfRef.
  if (QString::fromLatin1(cmd.ClassName()) != "TCmdReqSearch") return TfRef::CmdExec(cmd);
  try {
    SearchRequest(static_cast<TCmdReqSearch&>(cmd));
  } catch (const EConsoleError& e) {
    CmdFailed(cmd, "TCmdReqSearch", "TfRequest.CmdExec", e.message());
  } catch (const std::exception& e) {
    CmdFailed(cmd, "TCmdReqSearch", "TfRequest.CmdExec", QString::fromUtf8(e.what()));
  }
}

bool TfRequest::event(QEvent* e) {
  if (e->type() == TWinMessageEvent::eventType()) {
    auto* m = static_cast<TWinMessageEvent*>(e);
    if (m->msg() == WinMsg::kMsg5F5) {
      // Before Init there are no objects to reread, but the message is still consumed.
      if (!InitPending()) refreshObjectsUnasked();
      return true;
    }
    if (m->msg() == kMsgRequestCmd) {
      m->wParam() == 1 ? NewRequest() : CancelRequest();
      return true;
    }
  }
  return TfRef::event(e);
}

bool TfRequest::eventFilter(QObject* watched, QEvent* e) {
  if (watched == mComment_ && e->type() == QEvent::FocusOut) {
    // The comment is posted first, so a reread that waited for the memo does not replace text that
    // is not yet stored.
    PostComment();
    RunPendingReread();
  }
  return TfRef::eventFilter(watched, e);
}

bool TfRequest::PostComment() {
  pg::DataSet& q = requests_->qReq();
  if (!q.isOpen() || q.current() < 0) return false;
  const QString text = mComment_->toPlainText();
  // An unchanged text starts no edit, so merely passing through the memo does not post the
  // request.
  if (text == q.fieldValue("Comment").toString()) return false;
  QString error;
  // Each step runs only if the one before succeeded, and error holds the text of the one that
  // failed. The cancel below then leaves the edit.
  const bool posted = q.edit(&error) && q.setFieldValue("Comment", text, &error) && q.post(&error);
  if (!posted) {
    q.cancel();
    CPr::ShowError(error);
  }
  return posted;
}

bool TfRequest::StdEventViewKeyDown(pg::BandedView* view, int key, Qt::KeyboardModifiers mods) {
  // While a cell is being edited, Delete belongs to its text.
  if (key == Qt::Key_Delete && !view->editing()) {
    // Tried before the request's cancellation: with the focus in ft_id, Delete empties that field
    // and the request stays.
    if (clearLookUpCell(view)) return true;
    // A request's delete is its cancellation (the data set's before-delete
    // asks for it); objects are not deleted here.
    if (view == gvItems_) deleteRequest();
    // Both grids swallow the key here, so the base class does not act on it; in the other grids it
    // goes on to TfRef.
    if (view == gv() || view == gvItems_) return true;
  }
  return TfRef::StdEventViewKeyDown(view, key, mods);
}

bool TfRequest::clearLookUpCell(pg::BandedView* view) {
  const pg::BandedModel& m = *view->bandedModel();
  pg::DataSet* ds = view->dataSet();
  const int column = view->focusedColumn();
  const int record = m.focusedRecord();
  if (ds == nullptr || !ds->isOpen() || column < 0 || record < 0) return false;
  const pg::Column& c = m.column(column);
  const pg::DataSet::Field* field = ds->field(c.fieldName);
  // False tells StdEventViewKeyDown that this is no cell to clear, so Delete keeps its other
  // meaning.
  if (c.editor != pg::EditorKind::LookupCombo || !c.editable || field == nullptr ||
      field->readOnly)
    return false;
  QString error;
  // The data set is moved to the grid's record first. One already in edit or insert is not put
  // into edit again, and the post then stores its other changes too.
  const bool posted = ds->setCurrent(record, &error) && (!ds->isBrowse() || ds->edit(&error)) &&
                      ds->setFieldValue(c.fieldName, QVariant(), &error) && ds->post(&error);
  if (!posted) {
    ds->cancel();
    if (!error.isEmpty()) CPr::ShowError(error);
  }
  // True even when the post failed: the key was meant for this cell and must not go on to cancel
  // the request.
  return true;
}

void TfRequest::deleteRequest() {
  pg::DataSet& q = requests_->qReq();
  if (!q.isOpen() || q.current() < 0) return;
  QString error;
  // The before-delete handler refuses after posting its message, so a false result with an empty
  // error is the normal course and shows nothing.
  if (!q.remove(&error) && !error.isEmpty()) CPr::ShowError(error);
}

void TfRequest::StdEventViewDblClick(pg::BandedView* view) {
  try {
    TfRef::StdEventViewDblClick(view);
    // RecordEditorIfMade makes no editor of its own, so nothing is resized if the base opened
    // none. The width is left as it was.
    if (TfRefRcd* editor = RecordEditorIfMade())
      editor->resize(editor->width(), kEditorHeight);
  } catch (const std::exception& ex) {
    LogAndShowError(
        FormatText(Txt(190), {"TfRequest.StdEventViewDblClick", QString::fromUtf8(ex.what())}));
  }
}

void RegisterRequestForm(TdmBase& dm) {
  // The factory keeps a reference to dm, so dm must outlive the registration; a window is made
  // each time the factory is called.
  uForms::RegisterForm("fRequest", [&dm]() -> QWidget* { return new TfRequest(dm); });
}
