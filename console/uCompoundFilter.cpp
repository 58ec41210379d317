#include "uCompoundFilter.h"

#include <QCloseEvent>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "grid/BandedView.h"
#include "grid/VerticalGrid.h"
#include "uFormBroadcast.h"
#include "uForms.h"
#include "uGlobal.h"
#include "uMessages.h"
#include "uProc.h"
#include "uStorer.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

constexpr const char* kCondSection = "gCond";

// Days shown as "d hh:mm:ss", 0 as an empty cell; typed back the same way.
void durationColumn(pg::Column& c) {
  c.displayText = [](const QVariant& v) {
    return v.isNull() || v.toDouble() == 0 ? QString() : Glb::DurationToStr(v.toDouble());
  };
  c.editValue = [](const QString& text) { return QVariant(Glb::StrToDuration(text)); };
}

bool isDuration(const QString& field) {
  return field.compare("FilterDelta", Qt::CaseInsensitive) == 0 ||
         field.compare("DownDuration", Qt::CaseInsensitive) == 0 ||
         field.compare("SumDuration", Qt::CaseInsensitive) == 0;
}

QString focusedField(const pg::BandedView* view) {
  const int col = view->focusedColumn();
  return col < 0 ? QString() : view->bandedModel()->column(col).fieldName;
}

}  // namespace

TfCompoundFilter::TfCompoundFilter(TdmBase& dm, QWidget* parent)
    : TfRef(dm, "fCompoundFilter", parent),
      logic_(std::make_unique<TCompoundFilterLogic>(dm, logic().qRef())) {
  logic().Select = TCompoundFilterLogic::kSelect;
  logic().OrderBy = TCompoundFilterLogic::kOrderBy;
  logic_->HookFilters();
  addFilterColumns();
  buildConditions();
  Localize();
  // The conditions follow the filters' state and their own.
  logic().qRef().addObserver([this] { updateEnabled(); });
  logic_->tCond().addObserver([this] { updateEnabled(); });
  updateEnabled();
}

TfCompoundFilter::~TfCompoundFilter() {
  if (condStore_ && condLayoutLoaded_) condStore_->Save(kCondSection, condModel_.storeLayout());
}

void TfCompoundFilter::addFilterColumns() {
  pg::BandedModel& m = logic().gv();
  m.beginUpdate();
  for (const char* field : {"cf_id", "FilterName", "FilterDelta", "Comment"}) {
    pg::Column c;
    c.fieldName = field;
    c.band = c.homeBand = logic().MainBand();
    c.autoWidth = true;
    if (c.fieldName == "cf_id") c.visible = c.inChooser = c.filtering = c.editable = false;
    if (isDuration(c.fieldName)) durationColumn(c);
    m.addColumn(c);
  }
  m.endUpdate();
}

void TfCompoundFilter::buildConditions() {
  auto* plSubBtn = findChild<QWidget*>("plSubBtn");
  plCond_ = new QWidget(plSubBtn);
  plCond_->setObjectName("plCond");
  auto* box = new QVBoxLayout(plSubBtn);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(plCond_);
  auto* inner = new QVBoxLayout(plCond_);
  inner->setContentsMargins(0, 0, 0, 0);
  lbCond_ = new QLabel(plCond_);
  lbCond_->setObjectName("lbCond");
  gvCond_ = new pg::BandedView(plCond_);
  gvCond_->setObjectName("gvCond");
  gvCond_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                           QAbstractItemView::SelectedClicked);
  inner->addWidget(lbCond_);
  inner->addWidget(gvCond_, 1);
  plSubBtn->setMinimumHeight(260);
  plSubBtn->show();
  addConditionColumns();
  condModel_.setSource(&logic_->tCond());
  gvCond_->setModels(&condModel_, &logic_->tCond());
  gvCond_->setErrorHandler([](const QString& text) { CPr::ShowError(text); });
  connect(gvCond_, &QAbstractItemView::doubleClicked, this, [this] { condDblClick(); });
}

void TfCompoundFilter::addConditionColumns() {
  condMainBand_ = condModel_.addBand(Txt(868));
  condFixedBand_ = condModel_.addBand(Txt(748), true);
  condModel_.band(condFixedBand_)->visible = false;
  condModel_.beginUpdate();
  for (const char* field : {"isUsed", "CauseName", "DownDuration", "DownCount", "SumDuration"}) {
    pg::Column c;
    c.fieldName = field;
    c.band = c.homeBand = condMainBand_;
    c.autoWidth = true;
    if (c.fieldName == "isUsed") c.editor = pg::EditorKind::Check;
    if (c.fieldName == "CauseName") c.editable = false;
    if (isDuration(c.fieldName)) durationColumn(c);
    condModel_.addColumn(c);
  }
  condModel_.endUpdate();
}

void TfCompoundFilter::Localize() {
  TfRef::Localize();
  if (logic_ == nullptr) return;  // the base builds before the conditions exist
  setWindowTitle(Txt(379));
  if (auto* title = findChild<QLabel*>("lbRefTitle")) title->setText(Txt(380));
  lbCond_->setText("  " + Txt(384));
  const std::pair<const char*, int> filterTexts[] = {
      {"FilterName", 381}, {"FilterDelta", 382}, {"Comment", 383}};
  pg::BandedModel& m = logic().gv();
  m.beginUpdate();
  for (const auto& [field, text] : filterTexts) m.column(m.columnIndex(field)).caption = Txt(text);
  m.endUpdate();
  const std::pair<const char*, int> condTexts[] = {{"isUsed", 390},
                                                   {"CauseName", 391},
                                                   {"DownDuration", 392},
                                                   {"DownCount", 393},
                                                   {"SumDuration", 394}};
  condModel_.beginUpdate();
  for (const auto& [field, text] : condTexts)
    condModel_.column(condModel_.columnIndex(field)).caption = Txt(text);
  condModel_.band(condMainBand_)->caption = Txt(868);
  condModel_.band(condFixedBand_)->caption = Txt(748);
  condModel_.endUpdate();
}

void TfCompoundFilter::PrepareView() {
  TfRef::PrepareView();
  // The filters need no inspector.
  vg()->hide();
  if (auto* button = findChild<QToolButton*>("btInspector")) button->hide();
  spInspector()->setHandleWidth(0);
  if (!condStore_) condStore_ = TStorer::ForForm(objectName(), QString());
  QStringList lines;
  if (condStore_->Load(kCondSection, lines)) condModel_.restoreLayout(lines);
  condLayoutLoaded_ = true;
}

void TfCompoundFilter::updateEnabled() {
  if (plCond_ != nullptr) plCond_->setEnabled(logic_->ConditionsEditable());
}

void TfCompoundFilter::StdEventViewDblClick(pg::BandedView* view) {
  if (view != gv() || !isDuration(focusedField(view))) return TfRef::StdEventViewDblClick(view);
  QString error;
  if (!logic_->AskDuration("FilterDelta", &error) && !error.isEmpty()) CPr::ShowError(error);
}

void TfCompoundFilter::condDblClick() {
  const QString field = focusedField(gvCond_);
  if (!isDuration(field)) return;
  QString error;
  if (!logic_->AskDuration(field, &error) && !error.isEmpty()) CPr::ShowError(error);
}

void TfCompoundFilter::showEvent(QShowEvent* e) {
  logic_->ClearChanged();
  closeResult_ = kMrCancel;
  TfRef::showEvent(e);
}

bool TfCompoundFilter::closeRules() {
  gvCond_->closeOpenEditor(true);
  QString error;
  pg::DataSet& cond = logic_->tCond();
  // A condition not written yet goes with the close; one that cannot be
  // written says why and is asked about as the filters are: Yes tries
  // again, No drops it, Cancel keeps the window open on it.
  if (!cond.isBrowse() && !cond.post(&error)) {
    if (!error.isEmpty()) CPr::ShowError(error);
    if (!logic().CheckSaved(cond)) return false;
  }
  closeResult_ = logic_->Changed() ? kMrOk : kMrCancel;
  return true;
}

bool TfCompoundFilter::PickEnding(int& result) {
  // OK, Cancel, "leave" and closing end a pick alike: by the changed flag.
  if (!closeRules()) return false;
  result = closeResult_;
  if (logic_->Changed()) PostToAllForms(WinMsg::kFiltersChanged);
  return true;
}

void TfCompoundFilter::closeEvent(QCloseEvent* e) {
  if (PickRunning()) return TfRef::closeEvent(e);  // ends the pick through PickEnding
  if (!closeRules()) return e->ignore();
  TfRef::closeEvent(e);
  if (isVisible()) return;  // the filters' question kept it open
  if (logic_->Changed()) PostToAllForms(WinMsg::kFiltersChanged);
}

void RegisterCompoundFilterForm(TdmBase& dm) {
  uForms::RegisterForm("fCompoundFilter", [&dm]() -> QWidget* { return new TfCompoundFilter(dm); });
}
