// TfView's operations on the focused object: the close by hand, the object
// card, the list of failures closed by hand, the device history and its
// table, the failure decoding of a time cell, the last-problem dialog
// following the focused row, the compound filter editor, the panel's own
// export and its keys.
#include "uViewActions.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "grid/BandedModel.h"
#include "grid/BandedView.h"
#include "grid/DataSet.h"
#include "grid/VerticalGrid.h"
#include "process/ShellOpen.h"
#include "uAtmFail.h"
#include "uCmd.h"
#include "uDateFilter.h"
#include "uDraw.h"
#include "uFailDlg.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uGridExport.h"
#include "uMessages.h"
#include "uPrompter.h"
#include "uRefRcd.h"
#include "uShowDetails.h"
#include "uView.h"
#include "uViewActionsLogic.h"
#include "ui18n.h"

namespace pg = platform::grid;

TViewActionsUi::TViewActionsUi() = default;
TViewActionsUi::~TViewActionsUi() {
  // A pending reload of the history set the wait cursor.
  if (tmSynchDev != nullptr && tmSynchDev->isActive()) QApplication::restoreOverrideCursor();
}

namespace {

constexpr int kSynchDevMs = 300;
constexpr int kRecordEditorHeight = 240;
constexpr int kCompoundFilterItems = 9;  // the fixed items before the filters
constexpr const char* kExportFilter = "Html|*.html|Excel|*.xls|Xml|*.xml|Text|*.txt";

QToolButton* toolButton(QWidget* parent, const char* name, const char* text, bool checkable) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(QString::fromUtf8(text));
  b->setCheckable(checkable);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

pg::Column column(const char* field, int band) {
  pg::Column c;
  c.fieldName = field;
  c.band = c.homeBand = band;
  c.editable = false;
  return c;
}

std::function<QString(const QVariant&)> dateText() {
  return [](const QVariant& v) {
    return v.isNull() ? QString() : v.toDateTime().toString(TViewActionsLogic::kDateFormat);
  };
}

pg::BandedView* grid(QWidget* parent, const char* name, pg::BandedModel& m, pg::DataSet& ds) {
  auto* view = new pg::BandedView(parent);
  view->setObjectName(name);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setModels(&m, &ds);
  m.setSource(&ds);
  return view;
}

}  // namespace

void TfView::buildActions() {
  actions_ = std::make_unique<TViewActionsLogic>(dm());
  actionsUi_ = std::make_unique<TViewActionsUi>();
  TViewActionsUi& u = *actionsUi_;
  QLayout* row = toolBar_->layout();
  u.actForceClose = new QAction("✓", this);
  u.actForceClose->setObjectName("actForceClose");
  u.tbForceClose = toolButton(toolBar_, "tbForceClose", "✓", false);
  u.tbForceClose->setDefaultAction(u.actForceClose);
  u.actShowDetails = new QAction("i", this);
  u.actShowDetails->setObjectName("actShowDetails");
  u.tbShowDetails = toolButton(toolBar_, "tbShowDetails", "i", false);
  u.tbShowDetails->setDefaultAction(u.actShowDetails);
  u.btShowFailClose = toolButton(toolBar_, "btShowFailClose", "☰", true);
  u.tbFailDlg = toolButton(toolBar_, "tbFailDlg", "⚠", false);
  u.btDev = toolButton(toolBar_, "btDev", "⚙", true);
  u.btDevTbl = toolButton(toolBar_, "btDevTbl", "▦", true);
  u.sbExcell = toolButton(toolBar_, "sbExcell", "X", false);
  u.btFilterExt = toolButton(toolBar_, "btFilterExt", "⚲", true);
  for (QWidget* w :
       std::initializer_list<QWidget*>{u.tbForceClose, u.tbShowDetails, u.btShowFailClose,
                                       u.tbFailDlg, u.btDev, u.btDevTbl, u.sbExcell,
                                       u.btFilterExt})
    row->addWidget(w);

  // The grid's place: the closed list left of it, the device area below.
  QWidget* gRef = gv()->parentWidget();
  gRef->layout()->removeWidget(gv());
  u.spFailClose = new QSplitter(Qt::Horizontal, gRef);
  u.spFailClose->setObjectName("spFailClose");
  gRef->layout()->addWidget(u.spFailClose);
  u.plFailClose = new QWidget(u.spFailClose);
  u.plFailClose->setObjectName("plFailClose");
  auto* failLayout = new QVBoxLayout(u.plFailClose);
  failLayout->setContentsMargins(0, 0, 0, 0);
  u.frDateFlr = new TfrDateFilter(u.plFailClose);
  u.frDateFlr->setObjectName("frDateFlr");
  u.frDateFlr->OnDblClick = [this] { ApplyFilterItems(); };
  failLayout->addWidget(u.frDateFlr);
  u.itemsModel = std::make_unique<pg::BandedModel>();
  const int itemsBand = u.itemsModel->addBand(QString());
  for (const char* f : {"AtmName", "bd", "ed"}) u.itemsModel->addColumn(column(f, itemsBand));
  for (const char* f : {"bd", "ed"}) {
    pg::Column& c = u.itemsModel->column(u.itemsModel->columnIndex(f));
    c.displayText = dateText();
    c.width = 130;
  }
  u.gvItems = grid(u.plFailClose, "gvItems", *u.itemsModel, actions_->qFailClose());
  failLayout->addWidget(u.gvItems, 1);
  u.spGrid = new QSplitter(Qt::Vertical, u.spFailClose);
  u.spGrid->setObjectName("spGrid");
  u.spFailClose->addWidget(u.plFailClose);
  u.spFailClose->addWidget(u.spGrid);
  u.spFailClose->setStretchFactor(1, 1);
  u.spGrid->addWidget(gv());
  u.plDev = new QWidget(u.spGrid);
  u.plDev->setObjectName("plDev");
  auto* devLayout = new QVBoxLayout(u.plDev);
  devLayout->setContentsMargins(0, 0, 0, 0);
  auto* devTop = new QHBoxLayout;
  u.frDateFilterDev = new TfrDateFilter(u.plDev);
  u.frDateFilterDev->setObjectName("frDateFilterDev");
  u.frDateFilterDev->OnDblClick = [this] { LoadDevHistory(); };
  u.lbDevCount = new QLabel(u.plDev);
  u.lbDevCount->setObjectName("lbDevCount");
  u.lbDevTitle = new QLabel(u.plDev);
  u.lbDevTitle->setObjectName("lbDevTitle");
  devTop->addWidget(u.frDateFilterDev);
  devTop->addStretch(1);
  devTop->addWidget(u.lbDevCount);
  devTop->addWidget(u.lbDevTitle);
  devLayout->addLayout(devTop);
  u.spDev = new QSplitter(Qt::Horizontal, u.plDev);
  u.spDev->setObjectName("spDev");
  devLayout->addWidget(u.spDev, 1);
  u.devModel = std::make_unique<pg::BandedModel>();
  const int fixedBand = u.devModel->addBand(QString(), true);
  const int devBand = u.devModel->addBand(QString());
  u.devModel->addColumn(column("date", fixedBand));
  u.devModel->addColumn(column("ht_name", devBand));
  u.devModel->addColumn(column("ref", devBand));
  u.devModel->column(0).displayText = dateText();
  u.devModel->column(0).width = 140;
  u.devModel->column(1).width = 160;
  u.gvDev = grid(u.spDev, "gvDev", *u.devModel, actions_->qDev());
  u.devRecordModel = std::make_unique<pg::VerticalGridModel>();
  u.devRecordModel->setDataSet(&actions_->qDev());
  u.vgDevRecord = new pg::VerticalGrid(u.spDev);
  u.vgDevRecord->setObjectName("vgDevRecord");
  u.vgDevRecord->setGridModel(u.devRecordModel.get());
  u.vgDevRecord->setRowHeaderWidth(110);
  u.vgDev = new QTableWidget(u.spDev);
  u.vgDev->setObjectName("vgDev");
  u.vgDev->setEditTriggers(QAbstractItemView::NoEditTriggers);
  u.spDev->addWidget(u.vgDevRecord);
  u.spDev->addWidget(u.gvDev);
  u.spDev->addWidget(u.vgDev);
  u.spDev->setStretchFactor(1, 1);
  u.spGrid->addWidget(u.plDev);
  u.spGrid->setStretchFactor(0, 1);
  u.plFailClose->hide();
  u.plDev->hide();
  u.vgDev->hide();
  const QDate today = QDate::currentDate();
  u.frDateFlr->SetInit(Txt(196), today.addDays(-30), today);
  u.frDateFilterDev->SetInit(Txt(196), today.addDays(-14), today);

  u.tmSynchDev = new QTimer(this);
  u.tmSynchDev->setObjectName("tmSynchDev");
  u.tmSynchDev->setSingleShot(true);
  u.tmSynchDev->setInterval(kSynchDevMs);
  connect(u.tmSynchDev, &QTimer::timeout, this, [this] {
    if (logic().qRef().isOpen()) LoadDevHistory();
    QApplication::restoreOverrideCursor();
  });
  connect(u.actForceClose, &QAction::triggered, this, &TfView::actForceCloseExecute);
  connect(u.actShowDetails, &QAction::triggered, this, &TfView::actShowDetailsExecute);
  connect(u.btShowFailClose, &QToolButton::toggled, this, &TfView::btShowFailCloseClick);
  connect(u.tbFailDlg, &QToolButton::clicked, this, &TfView::tbFailDlgClick);
  connect(u.btDev, &QToolButton::toggled, this, &TfView::btDevClick);
  connect(u.btDevTbl, &QToolButton::toggled, this, &TfView::btDevTblClick);
  connect(u.sbExcell, &QToolButton::clicked, this, &TfView::sbExcellClick);
  connect(u.btFilterExt, &QToolButton::toggled, this,
          [this](bool down) { gv()->setFilterRowVisible(down); });
  connect(btFilterAbout_, &QToolButton::clicked, this, [this] {
    FilterShow(cbFilter_->currentIndex() >= kCompoundFilterItems ? cbFilter_->currentData().toInt()
                                                                 : -1);
  });
  connect(u.vgDev, &QTableWidget::currentCellChanged, this, [this](int r, int c, int, int) {
    if (r >= 0 && c >= 0) PostWinMessage(this, ViewMsg::kDeviceGrid, quintptr(r), c);
  });
  // The record the inspector shows follows the history's focused row.
  u.devModel->addObserver([this](pg::BandedModel::Change c) {
    const int record = actionsUi_->devModel->focusedRecord();
    if (c == pg::BandedModel::Change::Focus && record >= 0) actions_->qDev().setCurrent(record);
  });
  u.itemsModel->addObserver([this](pg::BandedModel::Change c) {
    if (c == pg::BandedModel::Change::Focus && !actionsUi_->locating) ShowFailFocus();
  });
  logic().gv().addObserver([this](pg::BandedModel::Change c) {
    if (c == pg::BandedModel::Change::Focus) focusedRowChanged();
    updateActions();
  });
  updateActions();
}

void TfView::localizeActions() {
  if (!actionsUi_) return;
  TViewActionsUi& u = *actionsUi_;
  u.actForceClose->setToolTip(Txt(343));
  u.actShowDetails->setToolTip(Txt(871));
  const std::pair<QWidget*, int> hints[] = {
      {u.btShowFailClose, 342}, {u.btDev, 339}, {u.btDevTbl, 357}, {u.sbExcell, 706},
      {u.tbFailDlg, 460}};
  for (const auto& [w, text] : hints) w->setToolTip(Txt(text));
  u.spGrid->setToolTip(Txt(866));
  u.spDev->setToolTip(Txt(865));
  u.lbDevTitle->setText(Txt(353));
  u.itemsModel->beginUpdate();
  u.itemsModel->band(0)->caption = Txt(868);
  const int items[] = {332, 333, 334};
  for (int i = 0; i < 3; ++i) u.itemsModel->column(i).caption = Txt(items[i]);
  u.itemsModel->endUpdate();
  u.devModel->beginUpdate();
  u.devModel->band(0)->caption = Txt(748);
  u.devModel->band(1)->caption = Txt(868);
  const int dev[] = {335, 336, 337};
  for (int i = 0; i < 3; ++i) u.devModel->column(i).caption = Txt(dev[i]);
  u.devModel->endUpdate();
  TRefLogic::BuildInspector(*u.devModel, *u.devRecordModel, true);
  u.vgDevRecord->rebuild();
}

void TfView::updateActions() {
  if (!actionsUi_) return;
  const bool rows = logic().qRef().isOpen() && logic().gv().rowCount() > 0;
  actionsUi_->actForceClose->setEnabled(rows);
  actionsUi_->actShowDetails->setEnabled(rows);
  actionsUi_->tbFailDlg->setEnabled(rows);
  actionsUi_->sbExcell->setEnabled(actionsUi_->btDevTbl->isChecked());
}

int TfView::focusedAcId() {
  const int record = logic().gv().focusedRecord();
  if (record < 0) return 0;
  return logic().qRef().value(record, logic().qRef().fieldIndex("ac_id")).toInt();
}

void TfView::focusedRowChanged() {
  TViewActionsUi& u = *actionsUi_;
  if (u.plDev->isVisible() || u.btDev->isChecked()) {
    if (!u.tmSynchDev->isActive()) QApplication::setOverrideCursor(Qt::WaitCursor);
    u.tmSynchDev->start();
  }
  if (failDialog_ != nullptr && failDialog_->isVisible()) setupFailDialog();
}

void TfView::setupFailDialog() {
  const int record = logic().gv().focusedRecord();
  if (failDialog_ == nullptr || record < 0) return;
  guarded("TfView.FocusedRowChanged", [&] {
    const TRowState* state = viewLogic_->State(idOf(record));
    failDialog_->Setup(GetVslColCpt(record), focusedAcId(), this, state ? *state : TRowState{});
  });
}

void TfView::tbFailDlgClick() {
  if (failDialog_ == nullptr || logic().gv().focusedRecord() < 0) return;
  // Set up before it shows, so that it opens centred with this row.
  setupFailDialog();
  failDialog_->show();
  failDialog_->raise();
  failDialog_->activateWindow();
}

QString TfView::GetVslColCpt(int record) {
  const pg::BandedModel& m = logic().gv();
  QString text;
  for (int c = 0; c < kFirstTimeColumn; ++c)
    if (m.column(c).visible && m.column(c).fieldName != "id" && m.column(c).fieldName != "RecID")
      text += m.displayText(record, c).trimmed() + "; ";
  return text;
}

void TfView::actForceCloseExecute() {
  guarded("TfView.actForceClose", [this] {
    const int acId = focusedAcId();
    const int record = logic().gv().focusedRecord();
    if (acId == 0 || record < 0) return;
    const QDateTime closeTime = viewLogic_->LoadTime();
    // Without a reference load time there is no time to close at.
    if (!closeTime.isValid()) {
      prompter().message(TMsgKind::Error, Txt(228), mbOK);
      return;
    }
    if (actions_->ForceClose(acId, closeTime) != TViewActionsLogic::TForceClose::Closed) return;
    SetLoadIndicator(true);
    // The wait may have reloaded the rows: the object's own state is taken.
    const std::vector<int>& objects = viewLogic_->RowObjects();
    const auto row = std::find(objects.begin(), objects.end(), acId);
    const TRowState* old =
        row == objects.end() ? nullptr : viewLogic_->State(int(row - objects.begin()));
    TRowState state = old ? *old : TRowState{};
    state.OpenFailId = 0;
    state.isAction = true;
    RowStateChanged(acId, state);
    prompter().message(TMsgKind::Information, Txt(231), mbOK);
    PostWinMessage(this, ViewMsg::kFocusGrid);
  });
}

void TfView::actShowDetailsExecute() {
  guarded("TfView.actShowDetails", [this] { TfShowDetails::ShowCard(dm(), this, focusedAtmId()); });
}

void TfView::btShowFailCloseClick(bool down) {
  actionsUi_->plFailClose->setVisible(down);
  if (down) ApplyFilterItems();
}

void TfView::ApplyFilterItems() {
  TfrDateFilter* frame = actionsUi_->frDateFlr;
  frame->setToolTip(QString());
  QString condition;
  if (frame->IsSet()) {
    condition = frame->GetWhere("fa.bd");
    frame->setToolTip(frame->Description());
  }
  QString error;
  const bool opened = actions_->LoadFailClose(condition, &error);
  actionsUi_->locating = true;
  actionsUi_->itemsModel->reload();
  actionsUi_->locating = false;
  if (!opened) LogAndShowError(FormatText(Txt(211), {error}));
}

void TfView::ShowFailFocus() {
  guarded("TfView.ShowFailFocus", [this] {
    const pg::DataSet& items = actions_->qFailClose();
    const int item = actionsUi_->itemsModel->focusedRecord();
    if (item < 0) return;
    const int acId = items.value(item, items.fieldIndex("ac_id")).toInt();
    if (acId == 0) return;
    const QDateTime end = items.value(item, items.fieldIndex("ed")).toDateTime();
    if (focusedAcId() != acId) {
      int found = -1;
      const pg::DataSet& q = logic().qRef();
      for (int r = 0; r < q.recordCount() && found < 0; ++r)
        if (q.value(r, q.fieldIndex("ac_id")).toInt() == acId && logic().gv().rowOfRecord(r) >= 0)
          found = r;
      if (found < 0) return;
      setEnabled(false);
      logic().gv().focusRecord(found);
      gv()->sync();
      setEnabled(true);
    }
    const int columns = logic().gv().columnCount();
    const int focused = gv()->focusedColumn();
    if (focused >= kFirstTimeColumn) {
      const QDateTime begin = draw_->GetColDate(focused);
      if (begin <= end && end < view::AddSteps(begin, scaleMs_, 1)) return;
    }
    const QDateTime first = draw_->GetColDate(kFirstTimeColumn);
    const QDateTime last = draw_->GetColDate(columns - 1);
    if (end > first && end <= last) {
      for (int c = kFirstTimeColumn; c + 1 < columns; ++c)
        if (draw_->GetColDate(c) < end && end <= draw_->GetColDate(c + 1)) {
          gv()->setFocusedColumn(c);
          break;
        }
    } else {
      viewStart_ = view::GridPoint(end, scaleMs_);
      Start(false, true);
    }
    PostWinMessage(this, ViewMsg::kFocusGrid);
  });
}

void TfView::btDevClick(bool down) {
  actionsUi_->plDev->setVisible(down);
  if (down) LoadDevHistory();
}

void TfView::btDevTblClick(bool down) {
  actionsUi_->vgDev->setVisible(down);
  updateActions();
  if (down) LoadDevHistory();
}

void TfView::LoadDevHistory() {
  TViewActionsUi& u = *actionsUi_;
  // A pending reload set the wait cursor; this load takes its place.
  if (u.tmSynchDev->isActive()) {
    u.tmSynchDev->stop();
    QApplication::restoreOverrideCursor();
  }
  if (!u.btDev->isChecked()) return;
  TfrDateFilter* frame = u.frDateFilterDev;
  frame->setToolTip(QString());
  QString condition;
  if (frame->IsSet()) {
    condition = frame->GetWhere("l.date");
    frame->setToolTip(frame->Description());
  }
  QString error;
  const bool cube = u.btDevTbl->isChecked();
  const bool loaded = actions_->LoadDevHistory(focusedAcId(), condition, cube, &error);
  u.devModel->reload();
  u.lbDevCount->setText(QString::number(u.devModel->rowCount()) + " ");
  // The table's rows are the cube's fields, its columns the cube's dates.
  const QSignalBlocker block(u.vgDev);
  const std::vector<TCubeRow>& rows = actions_->CubeRows();
  const int records = actions_->qCube().isOpen() ? actions_->qCube().recordCount() : 0;
  u.vgDev->clear();
  u.vgDev->setRowCount(int(rows.size()));
  u.vgDev->setColumnCount(records);
  QStringList captions;
  for (const TCubeRow& r : rows) captions << r.caption;
  u.vgDev->setVerticalHeaderLabels(captions);
  for (int r = 0; r < int(rows.size()); ++r)
    for (int c = 0; c < records; ++c) {
      auto* cell = new QTableWidgetItem(actions_->CubeText(r, c));
      if (r == 0) cell->setBackground(palette().button());
      u.vgDev->setItem(r, c, cell);
    }
  if (records > 0) {
    u.vgDev->setCurrentCell(0, records - 1);
    // A table shown just now has no width yet: scrolled to its end, its
    // header would be set off from a right edge at 0 and keep every date
    // out of sight. The scroll is kept as the column it shows first.
    const int scrolled = u.vgDev->horizontalScrollBar()->value();
    if (u.vgDev->horizontalScrollMode() == QAbstractItemView::ScrollPerItem)
      u.vgDev->horizontalHeader()->setOffsetToSectionPosition(scrolled);
    else
      u.vgDev->horizontalHeader()->setOffset(scrolled);
  }
  if (!loaded) LogAndShowError(FormatText(Txt(211), {error}));
}

void TfView::WMMsgDevGrid(int row, int record) {
  pg::DataSet& dev = actions_->qDev();
  if (!dev.isOpen() || dev.recordCount() == 0 || actions_->CubeRows().empty() ||
      actions_->qCube().recordCount() == 0)
    return;
  const QString value = actions_->CubeText(0, record);
  const QString caption = row >= 0 && size_t(row) < actions_->CubeRows().size()
                              ? actions_->CubeRows()[size_t(row)].caption
                              : QString();
  pg::BandedModel& m = *actionsUi_->devModel;
  const int target = TViewActionsLogic::DevRowFor(dev, m.focusedRecord(), value, caption);
  if (target < 0) return;
  m.focusRecord(target);
  actionsUi_->gvDev->sync();
}

void TfView::sbExcellClick() {
  guarded("TfView.sbExcellClick", [this] {
    TViewActionsUi& u = *actionsUi_;
    if (actions_->qDev().recordCount() == 0) {
      prompter().message(TMsgKind::Information, Txt(215), mbOK);
      return;
    }
    const QString proposed = u.exportFileName.isEmpty()
                                 ? QString("table1")
                                 : QFileInfo(u.exportFileName).path() + "/" +
                                       QFileInfo(u.exportFileName).completeBaseName();
    const std::optional<QString> chosen = prompter().saveFile({kExportFilter, 2, "xls", proposed});
    if (!chosen) return;
    QString path = *chosen;
    if (QFileInfo(path).suffix().isEmpty()) path += ".xls";
    u.exportFileName = path;
    QString error;
    if (!TGridExport::Write(actions_->CubeTable(), int(TExportKind::Excel), path, &error))
      throw EConsoleError(error);
    if (prompter().message(TMsgKind::Confirmation, Txt(216), mbYes | mbNo) != TModalResult::Yes)
      return;
    const auto opened = platform::process::openDocument(path.toStdString());
    if (!opened) throw EConsoleError(QString::fromStdString(opened.error));
  });
}

void TfView::FilterShow(int cfId) {
  if (cfId < 0) return;
  guarded("TfView.FilterShow", [&] {
    auto* entry = dynamic_cast<TFormEntry*>(OpenForm("fCompoundFilter", {}, {}, false));
    if (entry == nullptr) return;
    TCmdModalLookUp cmd(this, cfId);
    entry->CmdExec(cmd);
    if (!cmd.Result) LogAndShowError(cmd.ErrorText);
  });
}

void TfView::StdEventViewDblClick(pg::BandedView* view) {
  if (view != gv()) return TfRef::StdEventViewDblClick(view);
  const int record = logic().gv().focusedRecord();
  if (record < 0) return;
  if (gv()->focusedColumn() < kFirstTimeColumn) {
    TfRef::StdEventViewDblClick(view);
    TfRefRcd& editor = RecordEditor(this);
    editor.resize(editor.width(), kRecordEditorHeight);
    return;
  }
  guarded("TfView.gvDblClick", [&] {
    if (failWindow_ == nullptr || !draw_->LaidOut()) return;
    const pg::DataSet& q = logic().qRef();
    FailObjectName = q.value(record, q.fieldIndex("al_Name")).toString();
    failWindow_->SetData(FailObjectName, focusedAcId(), false, this, *cellPrm_, window_.End,
                         scaleMs_, draw_->GetFocusedColBegin(), draw_->GetFocusedFails());
    failWindow_->exec();
  });
}

bool TfView::FindSubString(pg::BandedView* view) {
  if ((view == nullptr || view == gv()) && gv()->focusedColumn() >= kFirstTimeColumn) return false;
  return TfRef::FindSubString(view);
}

void TfView::GridExport(pg::BandedView* view, int kind) {
  if (view != gv()) return TfRef::GridExport(view, kind);
  pg::BandedModel& m = logic().gv();
  // The time columns hold pictures, not values.
  m.setBandVisible(logic().MainBand(), false);
  try {
    TfRef::GridExport(view, kind);
  } catch (...) {
    m.setBandVisible(logic().MainBand(), true);
    throw;
  }
  m.setBandVisible(logic().MainBand(), true);
  LoadObj(true, false);
}

void TfView::keyReleaseEvent(QKeyEvent* e) {
  // F5 (the column dialog) is not the panel's; F3 searches only the object
  // columns or another grid of the window.
  const bool otherGrid = !gv()->hasFocus() && focusWidget() != nullptr &&
                         dynamic_cast<pg::BandedView*>(focusWidget()) != nullptr;
  if (e->key() == Qt::Key_F5) return QWidget::keyReleaseEvent(e);
  if (e->key() == Qt::Key_F3 && !otherGrid && gv()->focusedColumn() >= kFirstTimeColumn)
    return QWidget::keyReleaseEvent(e);
  TfRef::keyReleaseEvent(e);
}
