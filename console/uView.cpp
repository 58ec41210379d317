/*
 * Runs one window that shows failures as bars over time, one grid row per object, with object
 * columns on the left and equally wide time columns on the right. FormCreate builds the widgets
 * and wires them to the loading routines; Init then reads parameters, palette and settings and
 * does the first load. Full reloads go through LoadObj, which rebuilds the object table and calls
 * Start; filter changes and posted reload messages call Start directly. Start reads the time
 * window, opens the filtered rows, fills their states and lays out the drawing, in that order,
 * because each step uses the one before. Timer, paint and observer callbacks post messages to the
 * window, and event() runs them later, outside the callback.
 */
#include "uView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "grid/BandedView.h"
#include "grid/Navigator.h"
#include "uAppData.h"
#include "uBase.h"
#include "uDateTimeDlg.h"
#include "uAtmFail.h"
#include "uDraw.h"
#include "uFailDlg.h"
#include "uFlowLayout.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uLegend.h"
#include "uMessages.h"
#include "uPanelWidgets.h"
#include "uPanelQuit.h"
#include "uProc.h"
#include "uViewActions.h"
#include "uViewActionsLogic.h"
#include "uViewBar.h"
#include "uView2.h"
#include "uView2Bar.h"
#include "uView2Paint.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

constexpr int kHistoryPos = 0;  // the history panel's place in PanelPositions
// Filter items with a lower index combine with a duration from cbDd_. From this index on,
// cbFilterChange disables the duration list: item 8 still has it, item 9 does not.
constexpr int kFixedWindows = 9;
// The filter scope's figures after the grid's own filter changed.
constexpr int kMsgRecount = 0x4F0;
// LoadParams compares this with the version stored in the database. A difference is reported to
// the operator, but loading goes on.
constexpr const char* kClientVersion = "1.1.5";


// The form's object columns: name, field, caption text, hidden, width, and
// whether the visible-fields list offers it.
struct TFixedColumn {
  const char* name;
  const char* field;
  int text;
  bool hidden;
  int width;
  bool listed = true;
};
// The position in this table is the column's index in the grid model: buildColumns adds the
// entries in this order to an emptied model, and Localize pairs kFixed[i] with column i. A caption
// text of 0 means the field name serves as caption.
constexpr TFixedColumn kFixed[view::kFixedColumns] = {
    {"gvatm_id", "atm_id", 0, true, 40, false}, {"gvRecID", "RecID", 239, false, 40},
    {"gvac_id", "ac_id", 240, false, 70},       {"gvTerminal_Id", "Terminal_Id", 241, false, 80},
    {"gval_Name", "al_Name", 242, false, 160},  {"gvCamCnt", "CamCnt", 261, true, 50},
    {"gvArcMax", "ArcMax", 262, true, 70},      {"gvHddCnt", "HddCnt", 263, true, 50},
    {"gvVerSoft", "VerSoft", 264, true, 80},    {"gv_id", "id", 247, false, 30},
    // The begin of the failure only orders the rows by duration.
    {"gvbd", "bd", 266, true, 120, false},      {"gvdd", "dd", 267, false, 100}};

}  // namespace

TfView::TfView(TdmBase& dm, QWidget* parent)
    : TfRef(dm, "fView", parent),
      viewLogic_(std::make_unique<TViewLogic>(dm)),
      cellPrm_(std::make_unique<TCellPrm>()) {
  // These lines must precede FormCreate only in part: the logic has to know before Init that
  // Start, not the initialisation, opens the rows, since the object table must be rebuilt first.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  logic().OpenOnInit = false;
  FormCreate();
}

TfView::~TfView() {
  // The base destructor would save through its own grid store, not this
  // panel's, which keeps the widths under its own keys.
  SaveLayouts();
  SaveSettings();
  // The views paint through the timeline; they go before it.
  gv()->setDrawHook(nullptr);
}

// Runs body and turns its exceptions into a message naming the routine, shown as well when box is
// true and otherwise just logged. Control always comes back for these exceptions, so whatever a
// caller has after this call, such as restoring the cursor, also runs after a failed body.
void TfView::guarded(const char* routine, const std::function<void()>& body, bool box) {
  try {
    // EConsoleError is itself a std::exception, so its handler has to come first; otherwise the
    // general one would take it and lose the QString message.
    body();
  } catch (const EConsoleError& e) {
    const QString text = FormatText(Txt(190), {routine, e.message()});
    box ? LogAndShowError(text) : Glb::WriteLog(text, 1);
  } catch (const std::exception& e) {
    const QString text = FormatText(Txt(190), {routine, QString::fromUtf8(e.what())});
    box ? LogAndShowError(text) : Glb::WriteLog(text, 1);
  }
}

void TfView::FormCreate() {
  buildToolBar();
  buildStatusBar();
  // The callback is invoked while a cell is being painted. Posting lets the painting finish before
  // FocusFail runs.
  draw_ = std::make_unique<TDraw>(dm(), [this] { PostWinMessage(this, ViewMsg::kFocusedCell); });
  for (int i = 0; i < view::kScaleCount; ++i) cbScale_->addItem(Txt(view::Scale(i).text));
  cbScale_->setMaxVisibleItems(view::kScaleCount);
  cbScale_->setCurrentIndex(view::kDefaultScale);
  scaleMs_ = view::Scale(view::kDefaultScale).ms;
  cbFilter_->setEnabled(btFilter_->isChecked());
  cbDd_->setEnabled(btFilter_->isChecked());
  pg::BandedView* grid = gv();
  grid->setDrawHook([this](QPainter* p, const QStyleOptionViewItem& o, int record, int column) {
    return drawCell(p, o, record, column);
  });
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Shifts keep the times in view by moving the scroll position in pixels.
  grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // actionTriggered comes from the user's scroll actions, not from setValue. The scrolling that
  // Start does itself therefore does not reach ScrollEvent and cannot ask for a further shift.
  connect(grid->horizontalScrollBar(), &QScrollBar::actionTriggered, this,
          &TfView::ScrollEvent);
  logic().gv().addObserver([this](pg::BandedModel::Change c) {
    // Start reloads the rows while a load is marked as running, and those changes are its own.
    // Without this test each load would be taken for a sort or filter change by the operator.
    if (c != pg::BandedModel::Change::Rows || viewLogic_->Loading()) return;
    sortChanged();
    // The grid's own filter changed what the filter scope counts.
    if (btFlt_->isChecked() && logic().qRef().isOpen()) PostWinMessage(this, kMsgRecount);
  });
  tmReload_ = new QTimer(this);
  tmReload_->setObjectName("tmReload");
  connect(tmReload_, &QTimer::timeout, this, &TfView::tmReloadTimer);
  // The columns must exist before Localize, which sets their captions, and the actions before it
  // calls localizeActions.
  buildColumns();
  buildActions();
  Localize();
  viewLogic_->SweepStale();
}

void TfView::buildToolBar() {
  toolBar_ = new QWidget(this);
  toolBar_->setObjectName("ToolBar1");
  // A narrow panel wraps its toolbar onto further rows.
  auto* row = new TFlowLayout(toolBar_);
  row->setContentsMargins(2, 0, 2, 0);
  tbReload_ = PanelButton(toolBar_, "tbReload", "↻");
  btAutoReview_ = PanelButton(toolBar_, "btAutoReview", "A", true);
  // Set before the toggled signal is connected below, so the initial state does not start a load
  // during construction.
  btAutoReview_->setChecked(true);
  tbEnd_ = PanelButton(toolBar_, "tbEnd", "⇥");
  tbGo2Start_ = PanelButton(toolBar_, "tbGo2Start", "⇤");
  btGo2Date_ = PanelButton(toolBar_, "btGo2Date", TPanelPicture::Calendar);
  cbScale_ = new QComboBox(toolBar_);
  cbScale_->setObjectName("cbScale");
  tbLegend_ = PanelButton(toolBar_, "tbLegend", "?");
  tbCutIgnore_ = PanelButton(toolBar_, "tbCutIgnore", "✂");
  tbIgnore_ = PanelButton(toolBar_, "tbIgnore", "⊘", true);
  btFilter_ = PanelButton(toolBar_, "btFilter", "▼", true);
  cbFilter_ = new QComboBox(toolBar_);
  cbFilter_->setObjectName("cbFilter");
  btFilterAbout_ = PanelButton(toolBar_, "btFilterAbout", "…");
  btFilterAbout_->hide();
  cbDd_ = new QComboBox(toolBar_);
  cbDd_->setObjectName("cbDd");
  btVslFlds_ = PanelButton(toolBar_, "btVslFlds", "☰");
  btVslFlds_->setPopupMode(QToolButton::InstantPopup);
  cbVslFlds_ = new QMenu(btVslFlds_);
  cbVslFlds_->setObjectName("cbVslFlds");
  btVslFlds_->setMenu(cbVslFlds_);
  connect(cbVslFlds_, &QMenu::triggered, this, &TfView::cbVslFldsClickCheck);
  imCurTimeView_ = new QLabel(toolBar_);
  imCurTimeView_->setObjectName("imCurTimeView");
  imCurTimeView_->setFixedSize(169, 24);
  row->addWidget(buildToolBarLeft());
  for (QWidget* w : std::initializer_list<QWidget*>{
           tbReload_, btAutoReview_, tbEnd_, tbGo2Start_, btGo2Date_, cbScale_, tbLegend_,
           tbCutIgnore_, tbIgnore_, btFilter_, cbFilter_, btFilterAbout_, cbDd_, btVslFlds_,
           imCurTimeView_})
    row->addWidget(w);
  // The list window's top row keeps its inspector button and title right of
  // the toolbar, which takes the room of the row's stretch.
  auto* top = static_cast<QBoxLayout*>(findChild<QWidget*>("plTop")->layout());
  // takeAt hands the layout item over to the caller, hence the delete. The loop stops at the first
  // spacer, as removing it shifts the later indexes.
  for (int i = 0; i < top->count(); ++i)
    if (top->itemAt(i)->spacerItem() != nullptr) {
      delete top->takeAt(i);
      break;
    }
  top->insertWidget(0, toolBar_, 1);
  etFont_ = new QLineEdit(this);
  etFont_->setObjectName("etFont");
  etFont_->hide();
  cleanTimePicture_ = QImage(169, 24, QImage::Format_ARGB32);
  cleanTimePicture_.fill(WinColor(view2::kPanelColor).lighter(115));

  connect(tbReload_, &QToolButton::clicked, this, [this] { UpdateView(true); });
  // toggled also fires when code changes the button, so setChecked(true) anywhere starts a load to
  // the end of the window. The other buttons use clicked and the lists use activated, which
  // setChecked and setCurrentIndex do not emit.
  connect(btAutoReview_, &QToolButton::toggled, this, [this](bool down) {
    if (down) LoadObj(true, false);
  });
  connect(tbEnd_, &QToolButton::clicked, this, [this] { LoadObj(true, false); });
  connect(tbGo2Start_, &QToolButton::clicked, this, &TfView::tbGo2StartClick);
  connect(btGo2Date_, &QToolButton::clicked, this, [this] { Go2Date(QDateTime()); });
  connect(cbScale_, &QComboBox::activated, this, &TfView::cbScaleChange);
  connect(tbLegend_, &QToolButton::clicked, this, [this] {
    if (legend_ != nullptr) legend_->show();
  });
  connect(tbCutIgnore_, &QToolButton::clicked, this, &TfView::tbCutIgnoreClick);
  connect(tbIgnore_, &QToolButton::clicked, this, [this] { LoadObj(autoReview(), false); });
  connect(btFilter_, &QToolButton::clicked, this, &TfView::btFilterClick);
  connect(cbFilter_, &QComboBox::activated, this, &TfView::cbFilterChange);
  connect(cbDd_, &QComboBox::activated, this, &TfView::cbFilterChange);
  connect(btFlt_, &QToolButton::clicked, this, &TfView::btFltClick);
}

QWidget* TfView::buildToolBarLeft() {
  // The record count, the filter scope and the navigator, in front.
  auto* left = new QWidget(toolBar_);
  left->setObjectName("plToolLeft");
  auto* row = new QHBoxLayout(left);
  // Their widths and 2 more, following the navigator's shown buttons.
  row->setContentsMargins(0, 0, 2, 0);
  row->setSpacing(0);
  btFlt_ = PanelButton(left, "btFlt", "Σ", true);
  // The count label and the navigator already exist in the list window; adding them to this layout
  // moves them into the toolbar. btFlt_ is made here too, so buildToolBar can connect it only
  // after calling this method.
  for (QWidget* w : std::initializer_list<QWidget*>{findChild<QLabel*>("plTopLeft"), btFlt_, nvRef()})
    row->addWidget(w);
  left->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return left;
}

bool TfView::autoReview() const { return btAutoReview_->isChecked(); }

void TfView::buildColumns() {
  pg::BandedModel& m = logic().gv();
  m.beginUpdate();
  m.removeColumns();
  // Band 1 holds the object columns, left of the time columns.
  m.band(logic().FixedBand())->visible = true;
  for (const TFixedColumn& f : kFixed) {
    pg::Column c;
    c.fieldName = f.field;
    c.caption = f.text != 0 ? Txt(f.text) : QString(f.field);
    c.band = c.homeBand = logic().FixedBand();
    c.visible = !f.hidden;
    c.inChooser = f.listed;
    c.editable = false;
    c.width = f.width;
    // Fitted to caption and cells as the list windows' columns are, until
    // the operator or a stored layout gives a width; the row numbers are
    // drawn, not measured, so their column keeps its own.
    c.autoWidth = QLatin1String(f.field) != QLatin1String("RecID");
    c.properties["name"] = QString(f.name);
    m.addColumn(c);
  }
  const int id = m.columnIndex("id");
  // Only the displayed text is blanked. The id stays in the data set, where qRefFilterRecord reads
  // it to find the row's state.
  m.column(id).displayText = [](const QVariant&) { return QString(); };
  const int dd = m.columnIndex("dd");
  m.column(dd).displayText = [](const QVariant& v) {
    return v.isNull() ? QString() : Glb::DurationToStr(v.toDouble());
  };
  const int rec = m.columnIndex("RecID");
  m.column(rec).displayText = [](const QVariant&) { return QString(); };
  m.endUpdate();
  addTimeColumns();
}

void TfView::addTimeColumns() {
  pg::BandedModel& m = logic().gv();
  m.beginUpdate();
  // Only the time columns follow the object columns.
  while (m.columnCount() > kFirstTimeColumn) {
    // The model can only be emptied as a whole here, so the object columns are copied out,
    // everything is removed and the copies go back with their current width and visibility.
    // Exactly kFirstTimeColumn columns remain, which ends the loop after one pass.
    std::vector<pg::Column> keep;
    for (int i = 0; i < kFirstTimeColumn; ++i) keep.push_back(m.column(i));
    m.removeColumns();
    for (pg::Column& c : keep) m.addColumn(std::move(c));
  }
  const TViewSettings& s = ViewSettings();
  // Time column n becomes model column kFirstTimeColumn + n, the numbering that Layout,
  // captionColumns and the focus handling in Start rely on. The field is merely a carrier, since
  // the cell text is always empty.
  for (int i = 0; i < s.VIEWCOLSCOUNT; ++i) {
    pg::Column c;
    c.fieldName = "id";
    c.band = c.homeBand = logic().MainBand();
    c.width = s.COLWIDTH;
    c.editable = false;
    c.filtering = false;
    c.inChooser = false;
    // The bars are drawn for exactly this width, and the rows keep the
    // object order.
    c.sortable = c.groupable = c.movable = c.resizable = false;
    c.displayText = [](const QVariant&) { return QString(); };
    m.addColumn(c);
  }
  m.endUpdate();
}

void TfView::Localize() {
  TfRef::Localize();
  setWindowTitle(Txt(237));
  if (auto* title = findChild<QLabel*>("lbRefTitle")) title->setText(Txt(238));
  pg::BandedModel& m = logic().gv();
  m.beginUpdate();
  m.band(logic().MainBand())->caption = QString();
  m.band(logic().FixedBand())->caption = Txt(748);
  // Columns with text 0 are skipped and keep the field name they got in buildColumns.
  for (int i = 0; i < kFirstTimeColumn && i < m.columnCount(); ++i)
    if (kFixed[i].text != 0) m.column(i).caption = Txt(kFixed[i].text);
  m.endUpdate();
  const std::pair<QWidget*, int> hints[] = {
      {btFlt_, 351},        {tbLegend_, 117},  {tbCutIgnore_, 119}, {tbIgnore_, 120},
      {btAutoReview_, 344}, {tbGo2Start_, 345}, {tbEnd_, 346},      {tbReload_, 118},
      {btGo2Date_, 347},    {cbScale_, 348},   {btFilter_, 121},    {cbFilter_, 124},
      {btFilterAbout_, 122}, {cbDd_, 125},     {imCurTimeView_, 126}, {btVslFlds_, 354}};
  for (const auto& [w, text] : hints) w->setToolTip(Txt(text));
  LocalizeStatusBar();
  localizeActions();
}

void TfView::LoadParams() {
  if (!logic().qRef().hasDatabase()) logic().qRef().setDatabase(dm().cBase().database());
  TfRef::LoadParams();
  logic().Select = viewLogic_->GridSelect();
  logic().OrderBy = TViewLogic::kGridOrder;
  // The device column of the device history reads it.
  if (IndexOfLookUp("lpHardType") < 0)
    AddLookUpSpecifier("lpHardType~select ht_id,name from hardware_type where ht_id<=100 order by name",
                       QString());
  SetReadOnly(true, QString());
  cbScale_->setCurrentIndex(view::kDefaultScale);
  scaleMs_ = view::Scale(view::kDefaultScale).ms;
  // This start and the wide window set further down are placeholders that give the settings code
  // valid times to work with. The first Start that is allowed to load replaces both with values
  // from the data.
  viewStart_ = view::GridPoint(QDateTime(QDate(2004, 1, 1), QTime(0, 0)), scaleMs_);
  if (legend_ == nullptr) legend_ = new TfLegend(this);
  if (failWindow_ == nullptr) failWindow_ = new TfAtmFail(dm(), this);
  if (failDialog_ == nullptr) failDialog_ = new TfFailDlg(dm(), this);
  // On the first call cbDd_ is still empty and its index is -1, which cbFilterChange takes as 0.
  // The filter is therefore set up again after LoadSettings.
  cbFilterUpdate();
  {
    const QSignalBlocker block(cbDd_);
    cbDd_->clear();
    for (int text : {136, 137, 138, 139, 140, 128, 141, 130, 131, 142}) cbDd_->addItem(Txt(text));
    cbDd_->setMaxVisibleItems(10);
    cbDd_->setCurrentIndex(0);
  }
  window_ = {QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2050, 1, 1), QTime(0, 0))};
  QSqlQuery q(dm().cBase().database());
  Glb::ReopenQuery(q, "select ClientVersion,FirstLoad,LastLoad from sys_constant");
  // Both stay invalid when the table has no row, and LoadSettings is then called with invalid
  // values.
  QVariant first, last;
  if (q.next()) {
    const QString version = q.value(0).toString().trimmed();
    if (version != kClientVersion) LogAndShowError(FormatText(Txt(195), {kClientVersion, version}));
    first = platform::ado::columnValue(q, 1);
    last = platform::ado::columnValue(q, 2);
  }
  LoadSettings(first, last);
  // The filter was set up before the stored duration item came back.
  cbFilterChange();
  LoadPalette();
  // Minutes to milliseconds: 5 gives 300000. Zero or less counts as one minute, because a QTimer
  // with interval 0 would fire on every pass of the event loop.
  tmReload_->setInterval(std::max(1, ViewSettings().RELOAD) * 60000);
}

// Needs legend_, which LoadParams makes beforehand. Causes without a name get neither a legend
// entry nor a place in causeOrder_, but they still count towards the highest id.
void TfView::LoadPalette() {
  QSqlQuery q(dm().cBase().database());
  Glb::ReopenQuery(q, "select max(c_id) as mnum from causes");
  // On an empty table max() yields null, which becomes 0. The counters are indexed by cause id, so
  // their size is the highest id plus one: a highest id of 12 gives 13 counters, 0 to 12.
  const int maxId = q.next() ? std::max(0, q.value(0).toInt()) : 0;
  Glb::ReopenQuery(q,
                   "select c_id,CauseName from causes where not (CauseName is null)"
                   " order by OrdIdx,c_id");
  std::vector<std::pair<int, QString>> names;
  causeOrder_.clear();
  while (q.next()) {
    names.emplace_back(q.value(0).toInt(), q.value(1).toString());
    causeOrder_.push_back(q.value(0).toInt());
  }
  *cellPrm_ = TCellPrm::Build(maxId, names);
  causeCounts_.assign(size_t(maxId + 1), 0);
  for (const auto& [id, name] : names) legend_->AddItem(name, WinColor(cellPrm_->Color(id)));
}

void TfView::Init() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  guarded("TfView.Init", [this] {
    LoadParams();
    QString openError, lookUpError;
    if (!logic().Init(&openError, &lookUpError)) {
      CPr::ShowError(lookUpError);
      // Leaves the guarded body, so neither LoadObj nor PrepareView runs on a list that could not
      // be initialised. The cursor is restored below all the same.
      throw EConsoleError(lookUpError);
    }
    logic().qRef().setKeyFields({"atm_id"});
    // While the panel is hidden this builds the object table and the time columns, but Start
    // returns at once; the rows come with a later load.
    LoadObj(false, true);
    PrepareView();
  });
  QApplication::restoreOverrideCursor();
}

void TfView::PrepareView() {
  TfRef::PrepareView();
  statusBar_->setFont(etFont_->font());
  // Stored widths are applied first, so that the automatic width set below for three of the
  // columns wins over them.
  LoadColumnSettings();
  tmReload_->start();
  // These are fitted at every start, whatever width was stored.
  pg::BandedModel& m = logic().gv();
  for (const char* field : {"ac_id", "Terminal_Id", "al_Name"})
    if (const int c = m.columnIndex(field); c >= 0) m.column(c).autoWidth = true;
  gv()->sync();
  applyTimeColumnWidths();
}

// The view must show each time column at exactly the width given to draw_->Layout, or bars and
// columns would drift apart. Model columns the view does not show map to a negative index and are
// skipped.
void TfView::applyTimeColumnWidths() {
  pg::BandedView* grid = gv();
  const int width = ViewSettings().COLWIDTH;
  for (int i = kFirstTimeColumn; i < logic().gv().columnCount(); ++i)
    if (const int c = grid->viewColumn(i); c >= 0) grid->setColumnWidth(c, width);
}

void TfView::SelectAtm2Table() { viewLogic_->BuildTable(tbIgnore_->isChecked()); }

// Returns -1 when no row has the focus or its atm_id is null; Start understands -1 as no object to
// return to. The data set must be open for a useful answer.
int TfView::focusedAtmId() const {
  auto& self = const_cast<TfView&>(*this);
  const int record = self.logic().gv().focusedRecord();
  if (record < 0) return -1;
  const QVariant v = self.logic().qRef().value(record, self.logic().qRef().fieldIndex("atm_id"));
  return v.isNull() ? -1 : v.toInt();
}

void TfView::LoadObj(bool toEnd, bool rebuildColumns) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // Read before the data set is closed, since afterwards the focused row has no value to give.
    // Start receives the id and puts the focus back on the same object.
    const int atmId = focusedAtmId();
    logic().qRef().close();
    // The record filter reads values from the data set just closed, so it is taken off until Start
    // has filled the new states.
    logic().gv().setRecordFilter(nullptr);
    SelectAtm2Table();
    if (rebuildColumns) addTimeColumns();
    causeCounts_.assign(causeCounts_.size(), 0);
    Start(toEnd, false, atmId);
  } catch (const std::exception& e) {
    const QString why =
        dynamic_cast<const EConsoleError*>(&e) ? static_cast<const EConsoleError&>(e).message()
                                               : QString::fromUtf8(e.what());
    // A lost connection is left to the data module; other errors are shown here. Errors inside
    // Start's guarded body do not arrive here, as they are handled there.
    if (!dm().ConnectionBroken(QString())) LogAndShowError(FormatText(Txt(190), {"TfView.LoadObj", why}));
  }
  QApplication::restoreOverrideCursor();
}

bool TfView::mayLoad() const {
  if (!isVisible()) return false;
  return !failWindowShowing() && !controlPanelFailShowing();
}

// With toEnd the view goes to the end of the window; otherwise it stays near the time shown
// before. A negative atmId means the object focused now. When loading is not allowed the method
// returns before BeginLoad, leaving the load state untouched.
void TfView::Start(bool toEnd, bool clearFocus, int atmId) {
  if (!mayLoad()) return;
  viewLogic_->BeginLoad();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  guarded("TfView.Start", [&] {
    // The same column and row after a load may stand for another time.
    lastFocusColumn_ = lastFocusId_ = -1;
    pg::BandedView* grid = gv();
    if (clearFocus) grid->setFocusedColumn(-1);
    SetLoadIndicator(false);
    window_ = viewLogic_->ReadWindow(scaleMs_);
    SetLastLoadTime(viewLogic_->LoadTime());
    const int columns = ViewSettings().VIEWCOLSCOUNT;
    // Unless a jump to the end or a cleared focus is asked for, the time of the focused column is
    // kept in view. It has to be read here, as the Layout call below gives the columns new times.
    QDateTime wanted = viewStart_;
    const int focused = grid->focusedColumn();
    if (!toEnd && !clearFocus && focused >= kFirstTimeColumn && draw_->LaidOut())
      wanted = draw_->GetColDate(focused);
    viewStart_ = view::ViewStartOf(window_, scaleMs_, columns, toEnd, wanted);
    // Must precede q.close(), which would lose the focused row. LoadObj has closed the data set
    // already and so passes the id itself.
    if (atmId < 0) atmId = focusedAtmId();
    pg::DataSet& q = logic().qRef();
    q.close();
    logic().gv().setRecordFilter(nullptr);
    viewLogic_->ApplyFilter(btFilter_->isChecked(), window_);
    if (!btFilter_->isChecked()) {
      // A load without the filter makes the remembered items invalid. The index -1 matches no
      // chosen item, so the next press of btFilter_ loads again instead of just refiltering.
      lastFilterItem_ = -1;
      lastDurationItem_ = 0;
    }
    q.setSql(logic().GetSQL());
    QString error;
    if (!q.open(&error)) throw EConsoleError(error);
    // The states must be filled before the record filter is set and the grid reloaded, because the
    // filter looks up each row's state and hides rows that have none.
    viewLogic_->FillStates(q, tbIgnore_->isChecked());
    logic().gv().clearSelection();
    logic().gv().setRecordFilter([this](int record) { return qRefFilterRecord(record); });
    logic().gv().reload();
    // The locate sees every record; one the record filter hides counts as not found.
    int record = atmId >= 0 ? q.locate({atmId}) : -1;
    if (record >= 0 && logic().gv().rowOfRecord(record) < 0) record = -1;
    // Falls back to the first row shown, or to -1 when there are no rows.
    logic().gv().focusRecord(record >= 0 ? record
                                         : (logic().gv().rowCount() > 0
                                                ? logic().gv().row(0).record
                                                : -1));
    viewStart_ = view::ClampViewStart(viewStart_, window_, scaleMs_, toEnd);
    const TViewSettings& s = ViewSettings();
    // The last record index is -1 for an empty result. The scale is passed in days: 3,600,000 ms
    // per column becomes 1/24, about 0.0417.
    draw_->Layout(columns, s.COLWIDTH, cellPrm_.get(), q.recordCount() - 1,
                  viewLogic_->RowObjects(), s.QUERYCOLS, kFirstTimeColumn, s.NEXTCOLS, viewStart_,
                  double(scaleMs_) / 86'400'000.0);
    captionColumns();
    nextRequested_ = previousRequested_ = false;
    justLoaded_ = true;
    grid->sync();
    // The last time column when going to the end, else the first. With 24 time columns that is
    // kFirstTimeColumn + 23 or kFirstTimeColumn.
    const int target = toEnd ? kFirstTimeColumn + columns - 1 : kFirstTimeColumn;
    grid->setFocusedColumn(target);
    if (const int vc = grid->viewColumn(target); vc >= 0 && grid->currentIndex().isValid())
      grid->scrollTo(grid->model()->index(grid->currentIndex().row(), vc));
    // The first time column stands right of the object columns.
    if (!toEnd) grid->horizontalScrollBar()->setValue(0);
    if (isVisible()) PostWinMessage(this, ViewMsg::kFocusGrid);
    ++loads_;
  });
  showWindowEnd();
  SetCausesFailCount();
  AfterLoad();
  SetStatus();
  QApplication::restoreOverrideCursor();
  // Posted rather than called, so this Start has returned before WMMsgGo2End can begin another
  // one.
  if (viewLogic_->EndLoad()) PostWinMessage(this, ViewMsg::kGo2End);
}

bool TfView::qRefFilterRecord(int record) const {
  // Everything is shown while the ignore list is displayed or the filter is off. Otherwise a row
  // needs a state with a matched failure: a row without a state, or with MatchedFailId 0, is
  // hidden.
  if (tbIgnore_->isChecked() || !btFilter_->isChecked()) return true;
  auto& self = const_cast<TfView&>(*this);
  const QVariant id = self.logic().qRef().value(record, self.logic().qRef().fieldIndex("id"));
  const TRowState* s = viewLogic_->State(id.toInt());
  return s != nullptr && s->MatchedFailId != 0;
}

void TfView::captionColumns() {
  pg::BandedModel& m = logic().gv();
  m.beginUpdate();
  // The captions come from the column times, so this is called after Layout.
  for (int i = kFirstTimeColumn; i < m.columnCount(); ++i)
    m.column(i).caption = view::ColumnCaption(draw_->GetColDate(i), scaleMs_);
  m.endUpdate();
}

void TfView::UpdateView(bool force) {
  if (!force && !autoReview()) return;
  guarded(
      "TfView.UpdateView",
      [this] {
        for (const TLookUpSpecifier& l : logic().LookUps()) l.Query->refresh();
        LoadObj(true, false);
      },
      false);
}

void TfView::cbFilterUpdate() {
  guarded("TfView.cbFilterUpdate", [this] {
    FillFilterList(*cbFilter_, dm());
    if (cbDd_->count() > 0 && cbDd_->currentIndex() < 0) cbDd_->setCurrentIndex(0);
    // The same index may now stand for another filter, so the remembered item is dropped and
    // btFilterClick cannot mistake it for the one already loaded.
    lastFilterItem_ = -1;
  });
  cbFilterChange();
}

void TfView::cbFilterChange() {
  guarded("TfView.cbFilterChange", [this] {
    QString message;
    if (!viewLogic_->Filter().Setup(cbFilter_->currentIndex(), std::max(0, cbDd_->currentIndex()),
                                    message, cbFilter_->currentData().toInt())) {
      LogAndShowError(message);
      // setCurrentIndex does not emit activated, so this does not call the method again.
      cbFilter_->setCurrentIndex(0);
    }
    cbDd_->setEnabled(cbFilter_->currentIndex() < kFixedWindows && btFilter_->isChecked());
    // With the filter off the choice is prepared but not remembered or loaded. btFilterClick later
    // sees the difference and loads it.
    if (!btFilter_->isChecked()) return;
    lastFilterItem_ = cbFilter_->currentIndex();
    lastDurationItem_ = cbDd_->currentIndex();
    Start(autoReview(), false);
    PostWinMessage(this, ViewMsg::kFocusGrid);
  });
}

void TfView::btFilterClick() {
  guarded("TfView.btFilterClick", [this] {
    const bool down = btFilter_->isChecked();
    cbFilter_->setEnabled(down);
    cbDd_->setEnabled(down);
    // A load is needed only if the choice differs from the one last loaded. Releasing and pressing
    // the button again with item 3 unchanged, and no load in between, just asks the record filter
    // again.
    if (down && (cbFilter_->currentIndex() != lastFilterItem_ ||
                 cbDd_->currentIndex() != lastDurationItem_)) {
      lastFilterItem_ = cbFilter_->currentIndex();
      lastDurationItem_ = cbDd_->currentIndex();
      Start(autoReview(), false);
    } else {
      // The record filter is asked again.
      logic().gv().reload();
    }
  });
  SetCausesFailCount();
  SetStatus();
}

void TfView::tmReloadTimer() {
  // Stopped during the query and started again at the end, so the full interval passes after the
  // work and no second tick falls into it.
  tmReload_->stop();
  try {
    QSqlQuery& q = dm().qTmGet();
    Glb::ReopenQuery(q, "select BaseState,FirstLoad,LastLoad from sys_constant");
    if (q.next() && !q.value(2).isNull())
      SetLastLoadTime(platform::ado::columnValue(q, 2).toDateTime());
    q.finish();
    SetLoadIndicator(true);
    if (autoReview()) PostWinMessage(this, ViewMsg::kGo2End);
  } catch (const EConsoleError& e) {
    Glb::WriteLog(FormatText(Txt(190), {"TfView.tmReloadTimer", e.message()}), 1);
  }
  tmReload_->start();
}

void TfView::WMMsgGo2End() {
  if (!viewLogic_->AskReload()) return;
  Start(true, false);
}

void TfView::OptionsChanged() {
  tmReload_->setInterval(std::max(1, ViewSettings().RELOAD) * 60000);
  tmReload_->start();
  // The number of time columns may have changed, so they are rebuilt; the view's widths are set
  // only afterwards, once the new columns exist.
  LoadObj(autoReview(), true);
  applyTimeColumnWidths();
}

bool TfView::event(QEvent* e) {
  if (e->type() == TWinMessageEvent::eventType()) {
    auto* m = static_cast<TWinMessageEvent*>(e);
    switch (m->msg()) {
      case ViewMsg::kShift:
        WMMsgNext(m->wParam() == 1);
        return true;
      case ViewMsg::kFocusedCell:
        if (m->wParam() == 0) FocusFail();
        return true;
      case ViewMsg::kGo2End:
        WMMsgGo2End();
        return true;
      case WinMsg::kFiltersChanged:
        cbFilterUpdate();
        return true;
      case ViewMsg::kSortByDuration:
        WMMsgSortCol();
        return true;
      case ViewMsg::kScroll:
        WMMsgViewHScroll(m->wParam() == 1);
        return true;
      case ViewMsg::kDeviceGrid:
        WMMsgDevGrid(int(m->wParam()), int(m->lParam()));
        return true;
      case ViewMsg::kFocusGrid:
        if (QApplication::applicationState() == Qt::ApplicationActive) gv()->setFocus();
        return true;
      case kMsgRecount:
        btFltClick();
        return true;
      case WinMsg::kOptionsChanged:
        OptionsChanged();
        return true;
      default:
        break;
    }
  }
  return TfRef::event(e);
}

void TfView::showEvent(QShowEvent* e) {
  const auto& pos = Globals().PanelPositions;
  // The first two stored values are x and y. A panel inside a parent is placed by that parent, so
  // its position is left alone.
  if (parentWidget() == nullptr) move(pos[kHistoryPos], pos[kHistoryPos + 1]);
  TfRef::showEvent(e);
}

void TfView::hideEvent(QHideEvent* e) {
  TfRef::hideEvent(e);
  if (legend_ != nullptr) legend_->close();
  if (dateTime_ != nullptr && dateTime_->isVisible()) dateTime_->reject();
  // An open failure window would also keep mayLoad false, and so block loading when the panel is
  // shown again.
  if (failWindow_ != nullptr) failWindow_->close();
}

void TfView::closeEvent(QCloseEvent* e) {
  // The operator cannot close the panel; the program's end asks no window.
  e->ignore();
}

void TfView::changeEvent(QEvent* e) {
  TfRef::changeEvent(e);
  // The event comes on losing activation as well, hence the second test.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) RestoreMinimizedWindows();
}

bool TfView::failWindowShowing() const { return failWindow_ != nullptr && failWindow_->isVisible(); }

bool TfView::controlPanelFailShowing() const {
  // A bound callback takes precedence. Without one the registered control panel is asked, and a
  // missing form or one of another type counts as not showing.
  if (ControlPanelFailWindowShowing) return ControlPanelFailWindowShowing();
  const auto* panel = dynamic_cast<const TfView2*>(uForms::ControlPanelForm());
  return panel != nullptr && panel->IsFailWindowShowing();
}

TfAtmFail* TfView::FailWindow() const { return failWindow_; }

TfFailDlg* TfView::FailDialog() const { return failDialog_; }

void TfView::FocusGrid() { PostWinMessage(this, ViewMsg::kFocusGrid); }

void TfView::RowStateChanged(int acId, const TFailRowState& state) {
  // A true answer from SetState leads only to a repaint; the rows are not read again.
  if (viewLogic_->SetState(acId, state)) gv()->viewport()->update();
}

void RegisterViewForm(TdmBase& dm) {
  // The factory keeps a reference to dm, so the data module must outlive the registration and the
  // windows made through it.
  uForms::RegisterForm("fView", [&dm]() -> QWidget* { return new TfView(dm); });
}
