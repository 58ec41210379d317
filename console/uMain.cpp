#include "uMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolBar>
#include <exception>

#include "machine/Machine.h"
#include "process/Process.h"
#include "uAppData.h"
#include "uBase.h"
#include "uConnectDlg.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uMessages.h"
#include "uOptions.h"
#include "uProc.h"
#include "uStartup.h"
#include "uWindowPositions.h"
#include "ui18n.h"

bool TWindowFinder::TopLevelWindowExists(const QString& title) const {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == title) return true;
  return false;
}

TfMain::TfMain(TdmBase& dm, const TWindowFinder* finder, QWidget* parent)
    : QMainWindow(parent, Qt::FramelessWindowHint), dm_(dm), finder_(finder) {
  if (finder_ == nullptr) {
    ownFinder_ = std::make_unique<TWindowFinder>();
    finder_ = ownFinder_.get();
  }
  setObjectName("fMain");
  setWindowTitle("Монитор ЗРН");
  buildUi();
  connectDlg_ = new TfConnectDlg(this);
  startup_ = std::make_unique<TStartup>(dm_, *connectDlg_);
}

TfMain::~TfMain() { Glb::WriteLog("Application closed"); }

bool TfMain::FormCreate() {
  const QString cannotGoOn = Txt(816);
  startFailed_ = true;
  firstShow_ = true;
  quitRequested_ = false;
  displayId_ = 0;
  try {
    const QString program = QCoreApplication::applicationFilePath();
    Glb::InitGlobals(program);
    aArcSearch->setEnabled(false);
    TConsoleGlobals& g = Globals();
    int major = 0, minor = 0, release = 0, build = 0;
    g.VersionText = CPr::GetFileVersion(program, major, minor, release, build)
                        ? FormatText(Txt(814), {major, minor, release, build})
                        : QString();
    Glb::WriteLog("Application start. " + g.VersionText);
    Glb::SetUserGroup("Монитор сети АТМ оператор");
    const QString user = QString::fromStdString(platform::machineUserName());
    g.UserName = user.isEmpty() ? QString("nologin") : user;
    startup_->ReadMachineSettings();
    if (!startup_->Connect()) return false;
    setWindowTitle(Glb::GetTitle());
    startup_->AfterConnect();
    startFailed_ = false;
    setWindowState(windowState() | Qt::WindowMinimized);
    return true;
  } catch (const EConsoleError& e) {
    LogAndShowError(FormatText(Glb::SharedText(190), {QString("TfMain.FormCreate"), e.message()}));
  } catch (const std::exception& e) {
    LogAndShowError(FormatText(Glb::SharedText(190),
                               {QString("TfMain.FormCreate"), QString::fromUtf8(e.what())}));
  }
  return false;
}

QWidget* TfMain::OpenFormByName(const QString& name, bool show) {
  Q_UNUSED(show);
  Glb::WriteLog("Form " + name + " is not available");
  CPr::ShowInfo(Txt(707) + ": " + name);
  return nullptr;
}

QAction* TfMain::addItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  return action;
}

void TfMain::addFormItem(QMenu* menu, const char* name, const QString& caption, const QString& form,
                         bool show) {
  connect(addItem(menu, name, caption), &QAction::triggered, this,
          [this, form, show] { OpenFormByName(form, show); });
}

void TfMain::buildUi() {
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName("MDIArea");
  setCentralWidget(mdi_);
  QMenuBar* bar = menuBar();

  QMenu* actions = bar->addMenu("Действия");
  actions->setObjectName("miActions");
  addItem(actions, "miLoadRef", "Загрузить справочник АТМ-Велтрейн Про");
  addItem(actions, "miEndSession", "Закончить сессию")->setVisible(false);
  addItem(actions, "miChangePassword", "Сменить пароль")->setVisible(false);
  connect(addItem(actions, "miConnect", "Подключение к базе"), &QAction::triggered, this,
          &TfMain::miConnectClick);
  actions->addSeparator();
  connect(addItem(actions, "miExit", "Выход"), &QAction::triggered, this, &QWidget::close);

  QMenu* refs = bar->addMenu("Справочники");
  refs->setObjectName("miRefs");
  buildReferenceMenu(refs);

  QMenu* monitoring = bar->addMenu("Мониторинг");
  monitoring->setObjectName("miMonitoring");
  addFormItem(monitoring, "aView", "Мониторинг ЗРН", "fView");
  addFormItem(monitoring, "aAlarm", "Журнал событий ЗРН", "fAlarm");
  addFormItem(monitoring, "aView2", "Панель контроля ЗРН", "fView2", false);
  addItem(monitoring, "miFailCount", "Количество сбоев");

  QMenu* apps = bar->addMenu("Приложения");
  apps->setObjectName("miApps");
  connect(addItem(apps, "aRepGen", "Генератор отчетов"), &QAction::triggered, this,
          &TfMain::aRepGenExecute);
  connect(addItem(apps, "aEventSearch", "Журнал событий"), &QAction::triggered, this,
          &TfMain::aEventSearchExecute);
  aArcSearch = addItem(apps, "aArcSearch", "Поиск в архиве");
  aArcSearch->setEnabled(false);
  addFormItem(apps, "aFailCount", "Количество сбоев", "fFailCount");

  QMenu* settings = bar->addMenu("Настройки");
  settings->setObjectName("miSettings");
  connect(addItem(settings, "miParams", "Параметры"), &QAction::triggered, this,
          &TfMain::miParamsClick);
  addFormItem(settings, "miFilters", "Фильтры", "fCompoundFilter", false);
  addItem(settings, "aLoader", "Загрузка данных");

  QMenu* window = bar->addMenu("Окно");
  window->setObjectName("miWindow");
  connect(addItem(window, "miCascade", "Каскадом"), &QAction::triggered, mdi_,
          &QMdiArea::cascadeSubWindows);
  connect(addItem(window, "miTileHorizontal", "Сверху вниз"), &QAction::triggered, mdi_,
          &QMdiArea::tileSubWindows);
  connect(addItem(window, "miTileVertical", "Слева направо"), &QAction::triggered, mdi_,
          &QMdiArea::tileSubWindows);

  QMenu* help = bar->addMenu("Помощь");
  help->setObjectName("miHelp");
  addFormItem(help, "miAbout", "О программе", "fAbout");

  QToolBar* tools = addToolBar("Панель");
  tools->setObjectName("ToolBar");
  QAction* objects = tools->addAction("Справочник объектов ЗРН");
  objects->setObjectName("tbRequest");
  connect(objects, &QAction::triggered, this, [this] { OpenFormByName("fRequest", true); });
}

void TfMain::buildReferenceMenu(QMenu* menu) {
  static const struct {
    const char* name;
    const char* caption;
    const char* form;
  } kItems[] = {
      {"miRequest", "Локальные видео охранные системы", "fRequest"},
      {"miFailType", "Типы тревог", "fail_type"},
      {"miOperatorAction", "Действия оператора", "operator_action"},
      {"miAtmModel", "Модели банкоматов", "atm_model"},
      {"miAtmOwner", "Владельцы ", "atm_owner"},
      {"miAtmForm", "Виды исполнения", "atm_form"},
      {"miAtmServiceType", "Категории сервиса", "atm_service_type"},
      {"miAtmLinkOperator", "Операторы связи", "atm_link_operator"},
      {"miAtmLink", "Каналы связи", "atm_link"},
      {"miAtmType", "Категории АТМ-Велтрейн Про", "atm_type"},
      {"miAtmStatus", "Статусы АТМ-Велтрейн Про", "atm_status"},
      {"miAtmCashType", "Способы инкассации", "atm_cash_type"},
      {"miAtmServiceCompany", "Сервисные организации", "atm_service_company"},
      {"miAtmAccessLevel", "Уровни доступа", "atm_access_level"},
      {"miAtmExtDesc", "Доп. характеристики", "atm_ext_desc"},
      {"miAtmDecisType", "Типы решения", "atm_decis_type"},
  };
  for (const auto& item : kItems)
    addFormItem(menu, item.name, QString::fromUtf8(item.caption), item.form);
}

void TfMain::miConnectClick() {
  if (startup_->ChangeConnection()) QCoreApplication::quit();
}

void TfMain::miParamsClick() {
  if (!options_) options_ = std::make_unique<TfOptions>(dm_.cBase().database());
  options_->show();
  options_->raise();
}

void TfMain::aRepGenExecute() { runHostProgram("system\\sumprint.exe", 835); }

void TfMain::aEventSearchExecute() { runHostProgram("system\\journview.exe", 836); }

void TfMain::runHostProgram(const QString& relative, int missingText) {
  const QString path = Globals().HostFolder + relative;
  const QString native = CPr::NativePath(path);
  if (!QFileInfo(native).isFile()) {
    CPr::ShowError(FormatText(Txt(missingText), {path}));
    return;
  }
  auto started = platform::process::spawn({native.toStdString()});
  if (!started) LogAndShowError(QString::fromStdString(started.error));
}

void TfMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  FormShow();
}

void TfMain::FormShow() {
  if (firstShow_) PostWinMessage(this, WinMsg::kMsg5F7);
  firstShow_ = false;
  if (startFailed_) close();
}

bool TfMain::FormCloseQuery() const {
  return quitRequested_ || !finder_->TopLevelWindowExists("core");
}

void TfMain::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
  // Closing the main window ends the application.
  QCoreApplication::quit();
}

void TfMain::FormClose() {
  try {
    AppData::SaveParams();
    SaveWindowPositions();
  } catch (...) {
    // Closing goes on whatever the settings steps do.
  }
}

bool TfMain::event(QEvent* event) {
  if (event->type() == TWinMessageEvent::eventType()) {
    if (static_cast<TWinMessageEvent*>(event)->msg() == WinMsg::kMsg5F7) RestoreWindowPositions();
    return true;
  }
  return QMainWindow::event(event);
}

void TfMain::SaveWindowPositions() {
  QList<TFormPlacement> placements;
  QList<QWidget*> saved;
  for (const QString& form : PositionedForms()) {
    TFormPlacement p;
    p.form = form;
    QWidget* w = findChild<QWidget*>(form);
    auto* sub = w != nullptr ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
    // Visible as a child, whether or not the hidden main window shows it.
    if (sub != nullptr && sub->mdiArea() == mdi_ && sub->isVisibleTo(this)) {
      p.visibleMdiChild = true;
      p.maximized = sub->isMaximized();
      if (sub->windowState() != Qt::WindowNoState) sub->showNormal();
      QCoreApplication::processEvents();
      p.width = sub->width();
      p.height = sub->height();
      p.left = sub->x();
      p.top = sub->y();
      saved.append(sub);
    }
    placements.append(p);
  }
  SavePlacements(placements);
  for (QWidget* w : saved) w->deleteLater();
}

void TfMain::RestoreWindowPositions() {
  bool maximized = true;
  bool first = true;
  for (const TFormPlacement& p : ReadPlacements(maximized)) {
    QWidget* form = OpenFormByName(p.form, p.form != "fView2");
    if (form == nullptr) continue;
    if (p.form == "fView2") CPr::ShowAsMDIChild(form);
    QWidget* frame = form->parentWidget() != nullptr ? form->parentWidget() : form;
    QCoreApplication::processEvents();
    frame->showNormal();
    frame->setGeometry(p.left, p.top, p.width, p.height);
    if (maximized && first) frame->showMaximized();
    first = false;
  }
}
