#include "uMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QThread>
#include <QToolBar>
#include <exception>

#include "machine/Machine.h"
#include "process/Process.h"
#include "uAbout.h"
#include "uAppData.h"
#include "uBase.h"
#include "uConnectDlg.h"
#include "uFormat.h"
#include "uForms.h"
#include "uGlobal.h"
#include "uMainBus.h"
#include "uMainLogic.h"
#include "uMessages.h"
#include "uOptions.h"
#include "uPanelPictures.h"
#include "uProc.h"
#include "uStartup.h"
#include "uWindowPositions.h"
#include "ui18n.h"
#include "windowbus/WindowBus.h"
#include "windowbus/WindowHost.h"

namespace wb = platform::windowbus;

namespace {

constexpr std::uint32_t kWmClose = 0x0010;
const char kArchiveSearchTitle[] = "Search in archive - version 2.2";

// The open forms of the application: its windows that take commands.
QWidget* findOpenForm(const QString& name) {
  for (QWidget* w : QApplication::allWidgets())
    if (dynamic_cast<TFormEntry*>(w) != nullptr &&
        w->objectName().compare(name, Qt::CaseInsensitive) == 0)
      return w;
  return nullptr;
}

bool isReferenceListForm(QWidget* form) {
  const auto* entry = dynamic_cast<TFormEntry*>(form);
  return entry != nullptr && entry->IsReferenceList();
}

// Sets what a display-settings message reached, in its order.
void placeForm(QWidget* form, const TPanelPlacement& p) {
  if (p.left) form->move(*p.left, form->y());
  if (p.top) form->move(form->x(), *p.top);
  // A place narrower than the panel's least width is still its place: wider,
  // the panel beside it would cover its right edge and its scroll bar.
  if (p.width && *p.width < form->minimumWidth()) form->setMinimumWidth(*p.width);
  if (p.width) form->resize(*p.width, form->height());
  if (p.height) form->resize(form->width(), *p.height);
}

// The area's shown windows in strips, the front one first: one above the
// other at the area's full width (vertical), or side by side at its full
// height. A maximised window comes back to its normal frame to take its
// strip; minimised ones keep their place.
void tileInStrips(QMdiArea* area, Qt::Orientation orientation) {
  QList<QMdiSubWindow*> tiled;
  const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if ((*it)->isVisible() && !(*it)->isMinimized()) tiled << *it;
  if (tiled.isEmpty()) return;
  const QRect room = area->viewport()->rect();
  const bool vertical = orientation == Qt::Vertical;
  const int length = vertical ? room.height() : room.width();
  const int n = int(tiled.size());
  for (int i = 0; i < n; ++i) {
    const int from = length * i / n;
    const int to = length * (i + 1) / n;
    if (tiled[i]->isMaximized()) tiled[i]->showNormal();
    tiled[i]->setGeometry(vertical
                              ? QRect(room.left(), room.top() + from, room.width(), to - from)
                              : QRect(room.left() + from, room.top(), to - from, room.height()));
  }
}

}  // namespace

bool TWindowFinder::TopLevelWindowExists(const QString& title) const {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == title) return true;
  return BusWindowExists(title);
}

bool TWindowFinder::PostToTopLevel(const QString& title, int msg, quintptr wParam,
                                   qintptr lParam) const {
  return PostToBusWindow(title, static_cast<std::uint32_t>(msg), wParam,
                         static_cast<std::uint64_t>(lParam));
}

bool ProgramEnding() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (const auto* main = dynamic_cast<const TfMain*>(w); main != nullptr && main->Closed())
      return true;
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
  // Every window of the console carries its icon, a maximised list window's
  // in the menu bar too (not the toolkit's).
  QApplication::setWindowIcon(ProgramIcon());
  bus_ = std::make_unique<TMainBus>("TfMain", windowTitle(),
                                    [this](const wb::Message& m) { return BusMessage(m); });
  buildUi();
  connectDlg_ = new TfConnectDlg(this);
  startup_ = std::make_unique<TStartup>(dm_, *connectDlg_);
  // A shutdown that arrives while start-up shows a box ends start-up there.
  startup_->SetStopRequested([this] { return closed_; });
}

TfMain::~TfMain() {
  bus_.reset();
  uForms::FreeForms();
  Glb::WriteLog("Application closed");
}

bool TfMain::OnWindowBus() const { return bus_ && bus_->valid(); }

void TfMain::SetTitle(const QString& title) {
  setWindowTitle(title);
  if (bus_) bus_->setTitle(title);
}

bool TfMain::FormCreate() {
  const QString cannotGoOn = Txt(816);
  startFailed_ = true;
  firstShow_ = true;
  quitRequested_ = false;
  messages_ = TMainMessages();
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
    SetTitle(Glb::GetTitle());
    if (closed_) return false;
    startup_->AfterConnect();
    startFailed_ = false;
    if (closed_) return false;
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

void TfMain::CmdExec(TCmd& cmd) {
  const QString kind = QString::fromLatin1(cmd.ClassName());
  try {
    if (kind == "TCmdWriteLog") {
      Glb::WriteLog(static_cast<TCmdWriteLog&>(cmd).Text, 0);
      cmd.Result = true;
    } else if (kind == "TCmdExecFn") {
      auto& fn = static_cast<TCmdExecFn&>(cmd);
      if (QWidget* open = findOpenForm(fn.Name)) {
        fn.FoundForm = open;
        fn.Result = true;
      } else {
        fn.ErrorText.clear();
        fn.Result = uForms::ExecCmd(fn.Name, fn.FoundForm, fn.ErrorText);
      }
    } else {
      TFormEntry::CmdExec(cmd);
    }
  } catch (const EConsoleError& e) {
    CmdFailed(cmd, kind, "TfMain.CmdExec", e.message());
  } catch (const std::exception& e) {
    CmdFailed(cmd, kind, "TfMain.CmdExec", QString::fromUtf8(e.what()));
  }
}

QWidget* TfMain::FindFormByName(const QString& name, bool show) {
  TCmdExecFn cmd(this, name);
  CmdExec(cmd);
  if (!cmd.Result) {
    Glb::WriteLog(cmd.ErrorText, 1);
    CPr::ShowError(cmd.ErrorText);
  }
  QWidget* form = cmd.FoundForm;
  if (form != nullptr && show) {
    // Lets a list window finish its deferred start-up.
    TWinMessageEvent finish(WinMsg::kMsg466, 0, 0);
    QCoreApplication::sendEvent(form, &finish);
    if (isReferenceListForm(form)) {
      CPr::ShowAsMDIChild(form);
    } else {
      if (form->isVisible() && !form->isModal()) form->hide();
      form->setWindowModality(Qt::ApplicationModal);
      form->show();
    }
  }
  return form;
}

bool TfMain::RemoveRec(int acId) { return TMainLogic(dm_.cBase().database()).RemoveRec(acId); }

void TfMain::CloseChildProcesses() {
  IControlPanel* panel = uForms::ControlPanel();
  if (panel == nullptr) return;
  std::vector<TStartedProcess>& started = panel->StartedProcesses();
  while (!started.empty()) {
    PostToProcessWindows(started.front().pid, kWmClose);
    started.erase(started.begin());
  }
}

QAction* TfMain::addItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  return action;
}

void TfMain::addFormItem(QMenu* menu, const char* name, const QString& caption, const QString& form,
                         bool show) {
  connect(addItem(menu, name, caption), &QAction::triggered, this,
          [this, form, show] { FindFormByName(form, show); });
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
  connect(addItem(monitoring, "aView2", "Панель контроля ЗРН"), &QAction::triggered, this,
          &TfMain::aView2Execute);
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
  connect(addItem(settings, "miFilters", "Фильтры"), &QAction::triggered, this,
          &TfMain::miFiltersClick);
  addItem(settings, "aLoader", "Загрузка данных");

  QMenu* window = bar->addMenu("Окно");
  window->setObjectName("miWindow");
  connect(addItem(window, "miCascade", "Каскадом"), &QAction::triggered, mdi_,
          &QMdiArea::cascadeSubWindows);
  connect(addItem(window, "miTileHorizontal", "Сверху вниз"), &QAction::triggered, mdi_,
          [this] { tileInStrips(mdi_, Qt::Vertical); });
  connect(addItem(window, "miTileVertical", "Слева направо"), &QAction::triggered, mdi_,
          [this] { tileInStrips(mdi_, Qt::Horizontal); });

  QMenu* help = bar->addMenu("Помощь");
  help->setObjectName("miHelp");
  connect(addItem(help, "miAbout", "О программе"), &QAction::triggered, this,
          &TfMain::miAboutClick);

  QToolBar* tools = addToolBar("Панель");
  tools->setObjectName("ToolBar");
  QAction* objects = tools->addAction("Справочник объектов ЗРН");
  objects->setObjectName("tbRequest");
  connect(objects, &QAction::triggered, this, [this] { FindFormByName("fRequest", true); });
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
  if (!startup_->ChangeConnection()) return;
  // The program ends here whatever windows are open: a quit would ask every
  // window to close, and this one refuses while the platform's core runs.
  quitRequested_ = true;
  QCoreApplication::exit(0);
}

void TfMain::aView2Execute() {
  if (QWidget* panel = FindFormByName("fView2", false)) CPr::ShowAsMDIChild(panel);
}

void TfMain::miFiltersClick() {
  QWidget* editor = FindFormByName("fCompoundFilter", false);
  if (editor == nullptr) return;
  editor->hide();
  editor->setWindowModality(Qt::ApplicationModal);
  editor->show();
}

void TfMain::miAboutClick() {
  if (about_ == nullptr) about_ = new TfAbout(this);
  about_->exec();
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
  // The platform's end asks no window; the operator's asks each.
  if (!FormCloseQuery() || (!quitRequested_ && !WindowsCloseQuery())) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
  closed_ = true;
  // Closing the main window ends the application, whatever else is open:
  // exit() ends every running loop at once (the application's, a box's, a
  // modal window's) and asks no window; a quit would ask each, and a list
  // window hides instead of closing. With no loop running there is none to
  // end, and exit() would end the next one as it starts; start-up sees
  // Closed().
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

bool TfMain::WindowsCloseQuery() {
  const QScopedValueRollback<bool> asking(askingWindows_, true);
  QList<QPointer<QWidget>> forms;
  const QList<QMdiSubWindow*> children = mdi_->subWindowList(QMdiArea::StackingOrder);
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if ((*it)->widget() != nullptr) forms << (*it)->widget();
  for (QWidget* w : QApplication::allWidgets())
    if (w != this && dynamic_cast<TFormEntry*>(w) != nullptr && !forms.contains(w)) forms << w;
  for (const QPointer<QWidget>& form : forms) {
    auto* entry = dynamic_cast<TFormEntry*>(form.data());
    const bool kept = entry != nullptr && !entry->ProgramCloseQuery();
    // A shutdown that came during a question has ended it: the rest goes
    // unasked and the close goes on as the program's end.
    if (quitRequested_) return true;
    if (kept) return false;
  }
  return true;
}

void TfMain::FormClose() {
  try {
    // Closed before start-up read them, the settings would be overwritten
    // with the defaults.
    if (startup_->SettingsLoaded()) AppData::SaveParams();
    SaveWindowPositions();
  } catch (...) {
    // Closing goes on whatever the settings steps do.
  }
}

bool TfMain::event(QEvent* event) {
  if (event->type() == TWinMessageEvent::eventType()) {
    auto* m = static_cast<TWinMessageEvent*>(event);
    WinMessage(m->msg(), m->wParam(), m->lParam(), true);
    return true;
  }
  return QMainWindow::event(event);
}

std::int64_t TfMain::BusMessage(const wb::Message& m) {
  const bool posted = m.delivery == wb::Delivery::posted;
  if (m.code == wb::kWmCopyData) {
    // Copy data only means something while its sender waits.
    if (!posted) CopyData(m.dwData, QByteArray(m.data.data(), qsizetype(m.data.size())));
  } else if (posted) {
    PostWinMessage(this, int(m.code), quintptr(m.wParam), qintptr(m.lParam));
  } else {
    WinMessage(int(m.code), quintptr(m.wParam), qintptr(m.lParam), false);
  }
  return 0;
}

void TfMain::WinMessage(int msg, quintptr wParam, qintptr lParam, bool posted) {
  switch (msg) {
    case WinMsg::kMsg402:
      if (messages_.HidesPanels(qintptr(wParam))) {
        if (QWidget* history = uForms::HistoryPanelForm()) history->hide();
        if (QWidget* control = uForms::ControlPanelForm()) control->hide();
      }
      break;
    case WinMsg::kMsg403:
      ObjectListChanged(qintptr(wParam));
      break;
    case WinMsg::kMsg404:
      if (IControlPanel* control = uForms::ControlPanel()) control->UpdateView();
      break;
    case WinMsg::kMsg5F6:
      if (wParam == 1 && lParam == 1) {
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
      }
      break;
    case WinMsg::kMsg5F7:
      try {
        RestoreWindowPositions();
      } catch (...) {
        // The working windows simply stay where they are.
      }
      break;
    case WinMsg::kMsgBD0:
      if (!posted) break;
      CloseChildProcesses();
      quitRequested_ = true;
      // While the operator's close asks, the close is under way already: the
      // question's loop ends and the close goes on without asking more.
      if (askingWindows_)
        QCoreApplication::exit(0);
      else
        close();
      break;
    case kMsgSavePanelPictures:
      if (const QString folder = PanelPicturesFolder(); posted && !folder.isEmpty())
        SavePanelPictures(folder, {uForms::ControlPanelForm(), uForms::HistoryPanelForm()});
      break;
    default:
      break;
  }
}

void TfMain::ObjectListChanged(qintptr wParam) {
  try {
    if (wParam <= 0)
      TMainLogic(dm_.cBase().database()).ImportObjectList(Globals().HostFolder);
    else
      RemoveRec(int(wParam));
  } catch (const EConsoleError& e) {
    LogAndShowError(e.message());
  } catch (const std::exception& e) {
    LogAndShowError(QString::fromUtf8(e.what()));
  }
  if (QWidget* request = findOpenForm("fRequest")) PostWinMessage(request, WinMsg::kMsg5F5);
  if (IControlPanel* control = uForms::ControlPanel()) {
    control->ClearMarks();
    control->UpdateView();
  }
  if (IHistoryPanel* history = uForms::HistoryPanel()) history->RefreshView(false);
  finder_->PostToTopLevel(kArchiveSearchTitle, WinMsg::kMsg404, 0, 0);
}

void TfMain::CopyData(std::uint64_t code, const QByteArray& bytes) {
  if (code == std::uint64_t(TMainMessages::kRights)) {
    const TRights r = TMainMessages::Apply49(bytes);
    if (!r.error.isEmpty()) LogAndShowError(r.error);
  } else if (code == std::uint64_t(TMainMessages::kDisplaySettings)) {
    ApplyDisplaySettings(bytes);
  }
}

void TfMain::ApplyDisplaySettings(const QByteArray& bytes) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const TDisplaySettings s =
      messages_.Apply48(bytes, screen != nullptr ? screen->size() : QSize(0, 0));
  if (!s.handled) return;
  QWidget* control = s.getControlPanel ? FindFormByName("fView2", false) : nullptr;
  if (control != nullptr) {
    placeForm(control, s.controlPanel);
    if (IControlPanel* panel = uForms::ControlPanel(); panel && s.relayoutControlPanel) {
      panel->ReProcessResolution();
      if (s.frameRate) panel->SetFrameRate(*s.frameRate);
      if (s.warnLive) panel->SetWarnBeforeLive(*s.warnLive);
    }
    if (s.controlPanel.visible) control->setVisible(*s.controlPanel.visible);
  }
  QWidget* history = s.getHistoryPanel ? FindFormByName("fView", false) : nullptr;
  if (history != nullptr) {
    placeForm(history, s.historyPanel);
    if (s.historyPanel.visible) history->setVisible(*s.historyPanel.visible);
    if (IHistoryPanel* panel = uForms::HistoryPanel(); panel && s.refreshHistoryPanel)
      panel->RefreshView(false);
  }
  IControlPanel* controlPanel = uForms::ControlPanel();
  IHistoryPanel* historyPanel = uForms::HistoryPanel();
  if (s.linkPanels && controlPanel != nullptr && historyPanel != nullptr) {
    historyPanel->SetControlPanelRefresh([controlPanel] { controlPanel->UpdateView(); });
    controlPanel->SetHistoryRefresh([historyPanel] { historyPanel->RefreshView(true); });
  }
  if (!s.error.isEmpty()) LogAndShowError(s.error);
}

void TfMain::SaveWindowPositions() {
  QList<TFormPlacement> placements;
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
    }
    placements.append(p);
  }
  SavePlacements(placements);
  // The windows go with the main window once the loops have ended: a close
  // accepted inside a box's or a modal window's loop may have a method of
  // one of them on the stack still, and a later processEvents() there would
  // run a deleteLater() at once.
}

void TfMain::RestoreWindowPositions() {
  bool maximized = true;
  QWidget* first = nullptr;
  for (const TFormPlacement& p : ReadPlacements(maximized)) {
    QWidget* form = FindFormByName(p.form, p.form != "fView2");
    if (form == nullptr) continue;
    if (p.form == "fView2") CPr::ShowAsMDIChild(form);
    QWidget* frame = form->parentWidget() != nullptr ? form->parentWidget() : form;
    QCoreApplication::processEvents();
    frame->showNormal();
    frame->setGeometry(p.left, p.top, p.width, p.height);
    if (first == nullptr) first = frame;
  }
  // Once all are placed: setting a later child to normal would take an
  // earlier child of the area out of its maximised state again.
  if (maximized && first != nullptr) {
    first->showMaximized();
    first->raise();
  }
}
