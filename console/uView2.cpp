#include "uView2.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "uAppData.h"
#include "uCell.h"
#include "uFlowLayout.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uGuarded.h"
#include "uLegend2.h"
#include "uMessages.h"
#include "uTileGrid.h"
#include "uView2Bar.h"
#include "uPanelWidgets.h"
#include "uView2Logic.h"
#include "ui18n.h"

namespace {

constexpr int kReloadMs = 3000;
constexpr int kFixedWindows = 9;  // cbFilter items 0 .. 8 are texts 127 .. 135
constexpr int kControlPos = 2;    // the control panel's place in PanelPositions


}  // namespace

TfView2::TfView2(TdmBase& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
  setObjectName("fView2");
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setMinimumSize(725, 200);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, WinColor(view2::kPanelColor));
  setPalette(pal);
  setAutoFillBackground(true);
  buildUi();
  FormCreate();
  ConnectAlarmJournal();
  installActions();
}

TfView2::~TfView2() = default;

void TfView2::buildUi() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  plTop_ = new QWidget(this);
  plTop_->setObjectName("plTop");
  auto* top = new QHBoxLayout(plTop_);
  top->setContentsMargins(2, 2, 2, 2);
  plTopLeft_ = new QLabel("Объектов: ", plTop_);
  plTopLeft_->setObjectName("plTopLeft");
  plTopLeft_->setMinimumWidth(120);
  top->addWidget(plTopLeft_);
  btTables_ = PanelButton(plTop_, "btTables", "Справочники");
  btTables_->setPopupMode(QToolButton::InstantPopup);
  tablesMenu_ = new QMenu(btTables_);
  for (const char* name : {"miRequest", "miTypeATM", "miOwners", "miExecType", "miServiceType",
                           "miNetOperators", "miNetChannels", "miVeltProStatus", "miIncassType",
                           "miServiceFirms", "miAccessLvl", "miSettingsExt", "miViewType"}) {
    QAction* a = tablesMenu_->addAction(name);
    a->setObjectName(name);
  }
  tablesMenu_->findChild<QAction*>("miTypeATM")->setVisible(false);
  btTables_->setMenu(tablesMenu_);
  top->addWidget(btTables_);
  plRight_ = new QWidget(plTop_);
  plRight_->setObjectName("plRight");
  top->addWidget(plRight_, 1);
  toolBar_ = buildToolBar();
  layout->addWidget(plTop_);
  etFont_ = new QLineEdit(this);
  etFont_->setObjectName("etFont");
  QFont font("MS Sans Serif");
  font.setBold(true);
  font.setItalic(true);
  etFont_->setFont(font);
  etFont_->hide();
  gv_ = new TTileGrid(this);
  QPalette grid = gv_->viewport()->palette();
  grid.setColor(QPalette::Base, WinColor(view2::kPanelColor));
  gv_->viewport()->setPalette(grid);
  gv_->SetDrawCell(
      [this](QPainter& p, int col, int row, const QRect& r) { gvDrawCell(p, col, row, r); });
  gv_->SetIsTile([this](int col, int row) {
    return size_t(row * gv_->ColCount() + col) < logic_->Tiles().size();
  });
  layout->addWidget(gv_, 1);

  tmReload_ = new QTimer(this);
  tmReload_->setObjectName("tmReload");
  tmReload_->setSingleShot(true);
  tmReload_->setInterval(kReloadMs);
  connect(tmReload_, &QTimer::timeout, this, [this] {
    tmReload_->stop();
    UpdateView();
  });
  tmReloadCheck_ = new QTimer(this);
  tmReloadCheck_->setObjectName("tmReloadCheck");
  connect(tmReloadCheck_, &QTimer::timeout, this, &TfView2::RestartReload);
}

QWidget* TfView2::buildToolBar() {
  // Made on its own, then moved into plRight.
  auto* bar = new QWidget(this);
  bar->setObjectName("ToolBar1");
  // A narrow panel wraps its toolbar onto further rows.
  auto* row = new TFlowLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  tbLegend_ = PanelButton(bar, "tbLegend", "?");
  auto* actShowDetails = new QAction("i", this);
  actShowDetails->setObjectName("actShowDetails");
  tbShowDetails_ = PanelButton(bar, "tbShowDetails", "i");
  tbShowDetails_->setDefaultAction(actShowDetails);
  tbReload_ = PanelButton(bar, "tbReload", "↻");
  tbCutIgnore_ = PanelButton(bar, "tbCutIgnore", "✂");
  tbIgnore_ = PanelButton(bar, "tbIgnore", "⊘", true);
  btFilter_ = PanelButton(bar, "btFilter", "▼", true);
  cbFilter_ = new QComboBox(bar);
  cbFilter_->setObjectName("cbFilter");
  btFilterAbout_ = PanelButton(bar, "btFilterAbout", "…");
  cbDd_ = new QComboBox(bar);
  cbDd_->setObjectName("cbDd");
  tbJournal_ = PanelButton(bar, "tbJournal", "≡");
  imCurTimeView_ = new QLabel(bar);
  imCurTimeView_->setObjectName("imCurTimeView");
  imCurTimeView_->setFixedSize(169, 24);
  for (QWidget* w : std::initializer_list<QWidget*>{
           tbLegend_, tbShowDetails_, tbReload_, tbCutIgnore_, tbIgnore_, btFilter_, cbFilter_,
           btFilterAbout_, cbDd_, tbJournal_, imCurTimeView_})
    row->addWidget(w);
  btFilterAbout_->hide();
  connect(tbLegend_, &QToolButton::clicked, this, &TfView2::tbLegendClick);
  connect(tbReload_, &QToolButton::clicked, this, &TfView2::tbReloadClick);
  connect(btFilter_, &QToolButton::clicked, this, &TfView2::btFilterClick);
  connect(cbFilter_, &QComboBox::activated, this,
          [this] { filterChange("TfView2.cbFilterChange"); });
  connect(cbDd_, &QComboBox::activated, this, [this] { filterChange("TfView2.cbDdChange"); });
  return bar;
}

void TfView2::FormCreate() {
  pictures_ = view2::LoadIcons(Globals().HostFolder);
  ReProcessResolution();
  logic_ = std::make_unique<TView2Logic>(dm_);
  cell_ = std::make_unique<TCell>();
  cbFilterUpdate();
  cbDd_->clear();
  for (int text : {136, 137, 138, 139, 140, 128, 141, 130, 131, 142}) cbDd_->addItem(Txt(text));
  cbDd_->setMaxVisibleItems(10);
  cbDd_->setCurrentIndex(0);
  logic_->LastDurationIndex = 0;
  tmReloadCheck_->setInterval(std::max(1, ViewSettings().RELOAD) * 60000);
  cleanTimePicture_ = QImage(169, 24, QImage::Format_ARGB32);
  cleanTimePicture_.fill(WinColor(view2::kPanelColor).lighter(115));
  cbFilter_->setEnabled(btFilter_->isChecked());
  cbDd_->setEnabled(btFilter_->isChecked());
  auto* right = new QHBoxLayout(plRight_);
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(toolBar_);
  // The palette from the causes table, then the first load.
  logic_->Init(cleanTimePicture_);
  showData();
  tablesMenu_->findChild<QAction*>("miTypeATM")->setVisible(true);
  tmReloadCheck_->start();
  Localize();
  ViewerProcesses.clear();
  CameraFps = 0;
  WarnBeforeLive = true;
}

void TfView2::Localize() {
  setWindowTitle(Txt(101));
  btTables_->setText(Txt(104));
  static const std::pair<const char*, int> kMenu[] = {
      {"miRequest", 102},      {"miTypeATM", 105},       {"miOwners", 106},
      {"miExecType", 107},     {"miServiceType", 108},   {"miNetOperators", 109},
      {"miNetChannels", 110},  {"miVeltProStatus", 111}, {"miIncassType", 112},
      {"miServiceFirms", 113}, {"miAccessLvl", 114},     {"miSettingsExt", 115},
      {"miViewType", 116}};
  for (const auto& [name, text] : kMenu) tablesMenu_->findChild<QAction*>(name)->setText(Txt(text));
  tbLegend_->setToolTip(Txt(117));
  findChild<QAction*>("actShowDetails")->setToolTip(Txt(871));
  tbReload_->setToolTip(Txt(118));
  tbCutIgnore_->setToolTip(Txt(119));
  tbIgnore_->setToolTip(Txt(120));
  btFilter_->setToolTip(Txt(121));
  cbFilter_->setToolTip(Txt(124));
  btFilterAbout_->setToolTip(Txt(122));
  cbDd_->setToolTip(Txt(125));
  tbJournal_->setToolTip(Txt(123));
  imCurTimeView_->setToolTip(Txt(126));
}

void TfView2::showData() {
  if (!logic_->CountCaption().isEmpty()) plTopLeft_->setText(logic_->CountCaption());
  const QImage& picture = logic_->TimePicture();
  imCurTimeView_->setPixmap(QPixmap::fromImage(picture.isNull() ? cleanTimePicture_ : picture));
  updateActions();
}

void TfView2::ReProcessResolution() {
  RunGuarded("TfView2.ReProcessResolution", [this] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen != nullptr ? screen->size() : QSize(1024, 768);
    ScreenWidth = size.width();
    ScreenHeight = size.height();
    geometry_ = view2::Geometry(ScreenWidth, Globals().IconColumns, Globals().IconRows);
    gv_->SetCellSize(geometry_.columnWidth, geometry_.rowHeight);
  });
  if (logic_ == nullptr) return;
  GridReSize();
  // Every tile is painted anew with the new slots.
  gv_->hide();
  gv_->show();
}

void TfView2::GridReSize() {
  RunGuarded("TfView2.GridReSize", [this] {
    const auto s = view2::GridSize(width(), gv_->DefaultColWidth(), int(logic_->Tiles().size()));
    if (s.columns != gv_->ColCount() || s.rows != gv_->RowCount()) {
      gv_->SetGridSize(s.columns, s.rows);
      gv_->hide();
      gv_->show();
    }
  });
}

void TfView2::UpdateView() {
  tmReload_->stop();
  ++reloads_;
  RunGuarded("TfView2.UpdateView", [this] {
    logic_->SetShowIgnored(tbIgnore_->isChecked());
    logic_->SetFilterOn(btFilter_->isChecked());
    const bool changed = logic_->UpdateView();
    showData();
    GridReSize();
    if (!changed) {
      gv_->viewport()->update();
    } else {
      gv_->hide();
      QCoreApplication::processEvents();
      gv_->show();
    }
  });
}

void TfView2::ClearMarks() {
  for (size_t i = 0; i < logic_->Tiles().size(); ++i) logic_->SetMarked(int(i), false);
  gv_->viewport()->update();
}

void TfView2::SetHistoryRefresh(std::function<void()> refresh) {
  historyRefresh_ = std::move(refresh);
}

void TfView2::RestartReload() {
  tmReload_->stop();
  tmReload_->start();
}

void TfView2::SetReloadInterval(int ms) { tmReload_->setInterval(ms); }

bool TfView2::IsFailWindowShowing() const {
  return FailWindow_ != nullptr && FailWindow_->isVisible();
}

void TfView2::OwnWindow(QWidget* window) { owned_.emplace_back(window); }

void TfView2::gvDrawCell(QPainter& p, int col, int row, const QRect& rect) {
  RunGuarded("TfView2.gvDrawCell", [&] {
    const size_t index = size_t(row * gv_->ColCount() + col);
    if (index >= logic_->Tiles().size()) return;
    TConsoleGlobals& g = Globals();
    if (col == gv_->Col() && row == gv_->Row()) {
      const QPoint m = gv_->MouseDown();
      hitPosition_ = view2::HitIcon(geometry_, g.IconColumns, g.IconRows, rect, m.x(), m.y());
    }
    view2::DrawCell(p, rect, logic_->Tiles()[index], geometry_, g.IconSlots, g.IconColumns,
                    g.IconRows, pictures_, etFont_->font());
  });
}

void TfView2::cbFilterUpdate() {
  RunGuarded("TfView2.cbFilterUpdate", [this] {
    FillFilterList(*cbFilter_, dm_);
    if (cbDd_->count() > 0 && cbDd_->currentIndex() < 0) cbDd_->setCurrentIndex(0);
    logic_->LastFilterIndex = -1;
  });
  filterChange("TfView2.cbFilterChange");
}

void TfView2::filterChange(const char* routine) {
  RunGuarded(routine, [this] {
    QString message;
    const int index = cbFilter_->currentIndex();
    if (!logic_->Filter().Setup(index, std::max(0, cbDd_->currentIndex()), message,
                                cbFilter_->currentData().toInt())) {
      Glb::ShowFail(message);
      cbFilter_->setCurrentIndex(0);
    }
    cbDd_->setEnabled(cbFilter_->currentIndex() < kFixedWindows && btFilter_->isChecked());
    const int filter = cbFilter_->currentIndex();
    const int duration = cbDd_->currentIndex();
    if (view2::FilterChoiceReloads(btFilter_->isChecked(), filter, duration,
                                   logic_->LastFilterIndex, logic_->LastDurationIndex)) {
      logic_->LastFilterIndex = filter;
      logic_->LastDurationIndex = duration;
      UpdateView();
    }
  });
}

void TfView2::btFilterClick() {
  RunGuarded("TfView2.btFilterClick", [this] {
    const bool on = btFilter_->isChecked();
    cbFilter_->setEnabled(on);
    cbDd_->setEnabled(on);
    logic_->LastFilterIndex = cbFilter_->currentIndex();
    logic_->LastDurationIndex = cbDd_->currentIndex();
    UpdateView();
  });
}

void TfView2::tbReloadClick() {
  RunGuarded("TfView2.tbReloadClick", [this] { UpdateView(); });
}

void TfView2::tbLegendClick() {
  RunGuarded("TfView2.tbLegendClick", [this] {
    // Made once, without a parent window, as the application's own dialog.
    if (legend_ == nullptr) {
      legend_ = std::make_unique<TfLegend2>(pictures_);
      OwnWindow(legend_.get());
    }
    legend_->exec();
  });
}

bool TfView2::event(QEvent* e) {
  if (e->type() == TWinMessageEvent::eventType()) {
    if (static_cast<TWinMessageEvent*>(e)->msg() == WinMsg::kFiltersChanged) cbFilterUpdate();
    return true;
  }
  return QWidget::event(e);
}

void TfView2::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  RunGuarded("TfView2.FormShow", [this] {
    const auto& pos = Globals().PanelPositions;
    if (parentWidget() == nullptr) move(pos[kControlPos], pos[kControlPos + 1]);
    gv_->ResetMouseDown();
    hitPosition_ = 0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr && screen->size() != QSize(ScreenWidth, ScreenHeight))
      ReProcessResolution();
    GridReSize();
  });
}

void TfView2::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  for (QPointer<QWidget>& w : owned_)
    if (w != nullptr) w->close();
}

void TfView2::closeEvent(QCloseEvent* e) {
  // The operator cannot close the panel; the program's end asks no window.
  e->ignore();
}

void TfView2::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (logic_ != nullptr) GridReSize();
}

void TfView2::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isMinimized()) w->showNormal();
  }
}

void RegisterView2Form(TdmBase& dm) {
  uForms::RegisterForm("fView2", [&dm]() -> QWidget* { return new TfView2(dm); });
}
