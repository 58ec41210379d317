#include "uShowDetails.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "grid/BandedView.h"
#include "grid/VerticalGrid.h"
#include "uBase.h"
#include "uFormat.h"
#include "uGridMenuLogic.h"
#include "uGlobal.h"
#include "uRefRcd.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

constexpr int kEditorHeight = 600;

QListWidget* makeTickList(const char* name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  return list;
}

}  // namespace

TfShowDetails::TfShowDetails(TdmBase& dm, QWidget* owner) : TfRef(dm, "fShowDetails", owner) {
  setWindowFlags(Qt::Dialog);
  resize(900, 600);
  buildCard();
  Localize();
}

TfShowDetails::~TfShowDetails() {
  if (!InitPending()) saveState();
}

void TfShowDetails::buildCard() {
  // The inspector moves to the top of a panel left of the grid, above the
  // three tick lists.
  plInspector_ = new QWidget(spInspector());
  plInspector_->setObjectName("plInspector");
  auto* column = new QVBoxLayout(plInspector_);
  column->setContentsMargins(0, 0, 0, 0);
  spTop_ = new QSplitter(Qt::Vertical, plInspector_);
  spTop_->setObjectName("spTop");
  plTopInpector_ = new QWidget(spTop_);
  plTopInpector_->setObjectName("plTopInpector");
  auto* top = new QVBoxLayout(plTopInpector_);
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(vg());
  pcVslFlds_ = new QTabWidget(spTop_);
  pcVslFlds_->setObjectName("pcVslFlds");
  cbVslFlds_ = makeTickList("cbVslFlds", pcVslFlds_);
  cbVslArc_ = makeTickList("cbVslArc", pcVslFlds_);
  cbVslCam_ = makeTickList("cbVslCam", pcVslFlds_);
  const std::pair<const char*, QListWidget*> pages[] = {
      {"tsFldAll", cbVslFlds_}, {"tsFldArc", cbVslArc_}, {"tsFldCam", cbVslCam_}};
  for (const auto& [name, list] : pages) {
    pcVslFlds_->addTab(list, QString());
    list->setProperty("page", QString::fromLatin1(name));
    connect(list, &QListWidget::itemChanged, this,
            [this, l = list](QListWidgetItem* item) { tickChanged(l, item); });
  }
  spTop_->addWidget(plTopInpector_);
  spTop_->addWidget(pcVslFlds_);
  column->addWidget(spTop_);
  spInspector()->insertWidget(0, plInspector_);
  spInspector()->setSizes({300, 600});
  built_ = true;
}

void TfShowDetails::ShowCard(TdmBase& dm, QWidget* owner, int objectId) {
  auto card = std::make_unique<TfShowDetails>(dm, owner);
  QPointer<TfShowDetails> alive(card.get());
  card->ObjectId = objectId;
  card->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  card->loop_ = &loop;
  Glb::ShowOnScreen(card.get());
  if (card->isVisible()) loop.exec();
  // An owner that went while the card was open took the card with it.
  if (alive.isNull()) {
    (void)card.release();
    return;
  }
  card->loop_ = nullptr;
}

void TfShowDetails::LoadParams() {
  restoreState();
  TfRef::LoadParams();
  TRefLogic& l = logic();
  l.Select = TShowDetailsLogic::Select();
  l.Where.clear();
  l.OrderBy.clear();
  for (const QString& specifier : TShowDetailsLogic::LookUpSpecifiers())
    AddLookUpSpecifier(specifier, QString());
  bands_ = TShowDetailsLogic::BuildColumns(l.gv(), l.MainBand(), l.FixedBand());
  BindLookUpColumns(l.gv());
  SetReadOnly(true, QString());
}

void TfShowDetails::PrepareView() {
  TfRef::PrepareView();
  if (const auto state = TShowDetailsLogic::LoadState(objectName()))
    TShowDetailsLogic::ApplyColumnStates(logic().gv(), state->columns);
  fillTicks(cbVslFlds_, bands_.general);
  fillTicks(cbVslArc_, bands_.archives);
  fillTicks(cbVslCam_, bands_.cameras);
  TShowDetailsLogic::ShowBands(logic().gv(), bands_);
  TRefLogic::BuildInspector(logic().gv(), logic().vg(), true);
  vg()->rebuild();
  // The card's inspector stands open above the tick lists.
  if (auto* button = findChild<QToolButton*>("btInspector")) {
    button->setChecked(true);
    StdEventViewBtnClick(button);
  }
}

void TfShowDetails::Localize() {
  TfRef::Localize();
  setWindowTitle(Txt(872));
  if (auto* title = findChild<QLabel*>("lbRefTitle")) title->setText(Txt(872));
  if (!built_) return;
  pcVslFlds_->setTabText(0, Txt(354));
  pcVslFlds_->setTabText(1, Txt(355));
  pcVslFlds_->setTabText(2, Txt(356));
  if (bands_.archives != bands_.cameras) TShowDetailsLogic::Localize(logic().gv(), bands_);
}

void TfShowDetails::fillTicks(QListWidget* list, int band) {
  filling_ = true;
  list->clear();
  for (const TShowDetailsLogic::TTick& t : TShowDetailsLogic::TickItems(logic().gv(), band)) {
    auto* item = new QListWidgetItem(t.text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(t.checked ? Qt::Checked : Qt::Unchecked);
  }
  filling_ = false;
}

void TfShowDetails::tickChanged(QListWidget* list, QListWidgetItem* item) {
  if (filling_) return;
  const int band = list == cbVslFlds_  ? bands_.general
                   : list == cbVslArc_ ? bands_.archives
                                       : bands_.cameras;
  TShowDetailsLogic::ApplyTick(logic().gv(), band, item->text(),
                               item->checkState() == Qt::Checked);
  TRefLogic::BuildInspector(logic().gv(), logic().vg(), true);
  vg()->rebuild();
}

void TfShowDetails::showEvent(QShowEvent* e) {
  TfRef::showEvent(e);
  if (ObjectId > 0) {
    const int record = logic().qRef().locate({ObjectId});
    if (record >= 0) {
      logic().gv().focusRecord(record);
      logic().qRef().setCurrent(record);
    }
  }
  pcVslFlds_->setCurrentIndex(0);
}

void TfShowDetails::hideEvent(QHideEvent* e) {
  TfRef::hideEvent(e);
  if (loop_ != nullptr) loop_->quit();
}

void TfShowDetails::SetupPopupMenu(int& flags) {
  TfRef::SetupPopupMenu(flags);
  flags &= ~(gmGroupTree | gmVslCols);
}

void TfShowDetails::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F5) {
    e->accept();
    return;
  }
  TfRef::keyReleaseEvent(e);
}

void TfShowDetails::StdEventViewDblClick(pg::BandedView* view) {
  try {
    TfRefRcd& editor = RecordEditor(this);
    // From a modal card the editor must take the input itself.
    if (isModal() && !editor.isVisible()) editor.setWindowModality(Qt::ApplicationModal);
    TfRef::StdEventViewDblClick(view);
    editor.resize(editor.width(), kEditorHeight);
  } catch (const std::exception& ex) {
    LogAndShowError(FormatText(Txt(190), {"TfShowDetails.StdEventViewDblClick",
                                          QString::fromUtf8(ex.what())}));
  }
}

void TfShowDetails::restoreState() {
  const auto state = TShowDetailsLogic::LoadState(objectName());
  if (!state) return;
  if (state->geometry.width() > 0 && state->geometry.height() > 0) setGeometry(state->geometry);
  setWindowState(Qt::WindowStates(state->windowState));
  if (state->inspectorHeight > 0) {
    const int total = std::max(spTop_->height(), state->inspectorHeight + 100);
    spTop_->setSizes({state->inspectorHeight, total - state->inspectorHeight});
  }
}

void TfShowDetails::saveState() {
  TShowDetailsLogic::TState s;
  s.geometry = geometry();
  s.windowState = int(windowState());
  s.inspectorHeight = plTopInpector_->height();
  s.columns = TShowDetailsLogic::ColumnStates(logic().gv());
  QString error;
  if (!TShowDetailsLogic::SaveState(objectName(), s, &error))
    Glb::WriteLog("fShowDetails: the window state was not saved: " + error, 1);
}
