#include "uRef.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "grid/BandedView.h"
#include "grid/Navigator.h"
#include "grid/VerticalGrid.h"
#include "uBase.h"
#include "uFormat.h"
#include "uForms.h"
#include "uGlobal.h"
#include "uGridMenuLogic.h"
#include "uMessages.h"
#include "uProc.h"
#include "uRefRcd.h"
#include "uVslCol.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

constexpr int kMsgFocusGrid = 0x464;
constexpr int kMsgRestoreAfterLookUp = 0x465;
constexpr int kMenuFlags = GridMenu::kListWindowFlags;

// The main window, which serves the list windows' own commands.
TFormEntry* mainEntry() { return uForms::MainFormEntry(); }

void handOnFront(QMdiSubWindow* hidden);

// Tells its form, once each key or click of the operator in it is done,
// where the focus is then: the control the operator uses. The focus that
// Qt moves on its own (a sub-window shown, maximised or hidden) is not one.
class TOperatorHand : public QObject {
 public:
  TOperatorHand(QWidget* form, std::function<void()> used)
      : QObject(form), form_(form), used_(std::move(used)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type t = e->type();
    if ((t == QEvent::KeyPress || t == QEvent::MouseButtonPress) && watched->isWidgetType() &&
        form_->isAncestorOf(static_cast<QWidget*>(watched)))
      QMetaObject::invokeMethod(this, [this] { used_(); }, Qt::QueuedConnection);
    return false;
  }

 private:
  QWidget* form_;
  std::function<void()> used_;
};

}  // namespace

TfRef::TfRef(TdmBase& dm, const QString& name, QWidget* parent)
    : QWidget(parent),
      TFormEntry(true),
      dm_(dm),
      logic_(std::make_unique<TRefLogic>(dm, name, QString(), false)) {
  setObjectName(name);
  logic_->BuildColumns = false;
  buildUi();
}

TfRef::TfRef(TdmBase& dm, const QString& name, const QString& title, const QString& select,
             const QString& where, const QString& orderBy, const QStringList& cols,
             const QStringList& lookUps, bool readOnly, QWidget* parent)
    : QWidget(parent),
      TFormEntry(true),
      dm_(dm),
      logic_(std::make_unique<TRefLogic>(dm, name, title, readOnly)) {
  setObjectName(name);
  if (cols.isEmpty()) throw EConsoleError(FormatText(Txt(790), {name}));
  logic_->Select = select;
  logic_->Where = where;
  logic_->OrderBy = orderBy;
  for (const QString& l : lookUps) AddLookUpSpecifier(l, QString());
  for (const QString& c : cols) AddColSpecifier(c);
  buildUi();
  setWindowTitle(title);
  lbRefTitle_->setText(title);
  if (readOnly) SetReadOnly(true, QString());
}

TfRef::~TfRef() {
  SaveLayouts();
  vgRowHeaders_->removeEventFilter(this);
  vgRowHeaders_ = nullptr;
  // The shared record editor must not keep this window's data, nor what
  // is typed into it.
  TfRefRcd* editor = RecordEditorIfMade();
  if (editor != nullptr && editor->Opener() == this) {
    editor->vg()->closeOpenEditor(false);
    editor->close();
  }
  // The views borrow the logic's models; they go first, unwatched.
  StdEventSets.clear();
  const QObjectList kids = children();
  for (QObject* child : kids)
    if (child->isWidgetType()) delete child;
}

void TfRef::buildTop() {
  auto* plTop = new QWidget(this);
  plTop->setObjectName("plTop");
  auto* row = new QHBoxLayout(plTop);
  row->setContentsMargins(2, 2, 2, 2);
  plTopLeft_ = new QLabel(plTop);
  plTopLeft_->setObjectName("plTopLeft");
  plTopLeft_->setText(Txt(340));
  nvRef_ = new pg::Navigator(plTop);
  nvRef_->setObjectName("nvRef");
  btInspector_ = new QToolButton(plTop);
  btInspector_->setObjectName("btInspector");
  btInspector_->setCheckable(true);
  btInspector_->setFocusPolicy(Qt::NoFocus);
  btInspector_->setText("I");
  auto* plTitle = new QWidget(plTop);
  plTitle->setObjectName("plTitle");
  auto* titleRow = new QHBoxLayout(plTitle);
  titleRow->setContentsMargins(0, 0, 0, 0);
  lbRefTitle_ = new QLabel(plTitle);
  lbRefTitle_->setObjectName("lbRefTitle");
  lbRefTitle_->setEnabled(false);
  titleRow->addWidget(lbRefTitle_);
  row->addWidget(plTopLeft_);
  row->addWidget(nvRef_);
  row->addWidget(btInspector_);
  row->addStretch(1);
  row->addWidget(plTitle);
  static_cast<QVBoxLayout*>(layout())->addWidget(plTop);
}

void TfRef::buildUi() {
  setMinimumSize(300, 200);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  buildTop();
  auto* plRef = new QWidget(this);
  plRef->setObjectName("plRef");
  auto* refLayout = new QVBoxLayout(plRef);
  refLayout->setContentsMargins(0, 0, 0, 0);
  spInspector_ = new QSplitter(Qt::Horizontal, plRef);
  spInspector_->setObjectName("spInspector");
  vg_ = new pg::VerticalGrid(spInspector_);
  vg_->setObjectName("vg");
  vg_->setRowHeaderWidth(218);
  vgRowHeaders_ = vg_->verticalHeader()->viewport();
  vgRowHeaders_->installEventFilter(this);
  auto* gRef = new QWidget(spInspector_);
  gRef->setObjectName("gRef");
  auto* gridLayout = new QVBoxLayout(gRef);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gv_ = new pg::BandedView(gRef);
  gv_->setObjectName("gv");
  gv_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                       QAbstractItemView::SelectedClicked);
  gridLayout->addWidget(gv_);
  spInspector_->addWidget(vg_);
  spInspector_->addWidget(gRef);
  spInspector_->setStretchFactor(1, 1);
  spInspector_->setCollapsible(1, false);
  refLayout->addWidget(spInspector_, 1);
  auto* plSubBtn = new QWidget(plRef);
  plSubBtn->setObjectName("plSubBtn");
  plSubBtn->hide();
  refLayout->addWidget(plSubBtn);
  root->addWidget(plRef, 1);

  plBtm_ = new QWidget(this);
  plBtm_->setObjectName("plBtm");
  auto* buttons = new QHBoxLayout(plBtm_);
  for (const char* name : {"btOk", "btCancel", "btLeaveShow"}) {
    auto* b = new QPushButton(plBtm_);
    b->setObjectName(name);
    buttons->addWidget(b);
  }
  plBtm_->hide();
  root->addWidget(plBtm_);
  bindModels();
  bindLookUpEditors();
  Localize();
  // The window's focus goes to its grid (an MDI child is focused as a whole).
  setFocusProxy(gv_);
  qApp->installEventFilter(new TOperatorHand(this, [this] {
    QWidget* now = QApplication::focusWidget();
    if (focusSettled_ && now != nullptr && isAncestorOf(now)) activeControl_ = now;
  }));
}

void TfRef::bindModels() {
  logic_->GetExtWhere = [this] { return GetExtWhere(); };
  logic_->SetHooks(
      {[this](const QString& line) { WriteLog(line); }, [this] { return GetWorkPlaceID(); }});
  // Editors that can be written open without their text selected.
  gv_->setAutoSelect(false);
  vg_->setAutoSelect(false);
  gv_->setModels(&logic_->gv(), &logic_->qRef());
  gv_->setErrorHandler([this](const QString& text) { showError(text); });
  vg_->setGridModel(&logic_->vg());
  vg_->setErrorHandler([this](const QString& text) { showError(text); });
  nvRef_->bind(gv_, &logic_->qRef());
  nvRef_->setErrorHandler([this](const QString& text) { showError(text); });
  nvRef_->setBeforeAction([this](pg::Navigator::Button b) {
    // What is typed and not yet entered goes into the edit first, whatever
    // the button does with it (a refresh or an insert posts it, Cancel
    // gives it up with the rest), in every window; a refused text stops it.
    return TakeOpenEditors() && NavigatorAction(b);
  });
  logic_->gv().addObserver([this](pg::BandedModel::Change c) {
    updateRecordCount();
    // Columns that came after the start-up (a first open that failed) get
    // their inspector rows...
    if (c == pg::BandedModel::Change::Structure && !InitPending() && logic_->vg().rowCount() == 0 &&
        logic_->gv().columnCount() > 0) {
      TRefLogic::BuildInspector(logic_->gv(), logic_->vg(), false);
      vg_->rebuild();
      // and the operator's layout, which the start-up could not apply yet.
      if (layoutsRead_) loadLayouts(true);
    }
  });
  connect(gv_, &QAbstractItemView::doubleClicked, this, [this] { StdEventViewDblClick(gv_); });
  // The question about unsaved changes and the audit lines name the window
  // as its title does, whoever sets it (a descendant's texts, a language).
  connect(this, &QWidget::windowTitleChanged, this,
          [this](const QString& title) { logic_->SetCaption(title); });
}

void TfRef::showError(const QString& text) const { CPr::ShowError(text); }

void TfRef::Localize() {
  const std::pair<const char*, int> buttons[] = {
      {"btLeaveShow", 174}, {"btCancel", 176}, {"btOk", 175}};
  for (const auto& [name, text] : buttons)
    if (auto* b = findChild<QPushButton*>(name)) b->setText(Txt(text));
  if (recordCount_ < 0) plTopLeft_->setText(Txt(340));
  btInspector_->setToolTip(Txt(352));
  spInspector_->setToolTip(Txt(865));
  pg::BandedModel& m = logic_->gv();
  m.beginUpdate();
  m.band(logic_->MainBand())->caption = Txt(868);
  m.band(logic_->FixedBand())->caption = Txt(748);
  m.endUpdate();
}

void TfRef::Init() {
  LoadParams();
  QString openError, lookUpError;
  const bool ok = logic_->Init(&openError, &lookUpError);
  if (!openError.isEmpty()) showError(openError);
  if (!ok) {
    showError(lookUpError);
    throw EConsoleError(lookUpError);
  }
  PrepareView();
}

void TfRef::PrepareView() {
  Localize();
  TRefLogic::BuildInspector(logic_->gv(), logic_->vg(), false);
  vg_->rebuild();
  AttachStdEvents(gv_, vg_, spInspector_, btInspector_, lbRefTitle_);
  setSplitterOpen(spInspector_, false);
  menuFlags_ = kMenuFlags;
  SetupPopupMenu(menuFlags_);
  loadLayouts();
  updateRecordCount();
}

void TfRef::Reopen() {
  // Reading the rows anew drops an edit not yet posted: asked first, as a
  // pick's locate does; a Cancel keeps the rows and the edit.
  if (!CheckCellSaved()) return;
  QString error;
  if (!logic_->Reopen(&error)) showError(error);
}

bool TfRef::EndEdit(bool post) {
  QString error;
  const bool browse = logic_->EndEdit(post, &error);
  if (!error.isEmpty()) showError(error);
  return browse;
}

bool TfRef::NavigatorAction(pg::Navigator::Button b) {
  if (b == pg::Navigator::Refresh) {
    // The lookups first, so that the rows find their texts; then the
    // navigator's own refresh keeps the row.
    QStringList names;
    for (const TLookUpSpecifier& l : logic_->LookUps()) names << l.Name;
    logic_->RefreshLookUps(nullptr, names);
    return true;
  }
  if (b != pg::Navigator::Delete) return true;
  DeleteRecords();
  return false;  // done here, over every selected row
}

bool TfRef::TakeOpenEditors(bool gridTaken) {
  if (!gridTaken) gv_->closeOpenEditor(false);
  // Each data set has one editor open at most, whichever view opened it.
  bool taken = true;
  for (pg::DataSet* ds : WatchedDataSets()) taken = taken && ds->takeTyped();
  return taken;
}

std::vector<pg::DataSet*> TfRef::WatchedDataSets() {
  std::vector<pg::DataSet*> out{&logic_->qRef()};
  TfRefRcd* editor = RecordEditorIfMade();
  if (editor != nullptr && editor->isVisible() && editor->Opener() == this)
    if (pg::DataSet* ds = editor->rows().dataSet(); ds != nullptr && ds != out.front())
      out.push_back(ds);
  return out;
}

bool TfRef::Settled() {
  for (pg::DataSet* ds : WatchedDataSets())
    if (!ds->settled()) return false;
  return !TypingElsewhere();
}

void TfRef::RereadWhenSettled(std::function<void()> reread) {
  const bool waiting = bool(pendingReread_);
  pendingReread_ = std::move(reread);
  if (!waiting) RunPendingReread();
}

void TfRef::RunPendingReread() {
  if (!pendingReread_) return;
  if (Settled()) {
    const auto reread = std::move(pendingReread_);
    pendingReread_ = nullptr;
    reread();
    return;
  }
  // Looked at again once a data set settles: queued, so that the re-read
  // never runs inside the post, cancel or close that settled it.
  QPointer<TfRef> self(this);
  const auto again = [self] {
    QMetaObject::invokeMethod(
        qApp, [self] { if (!self.isNull()) self->RunPendingReread(); }, Qt::QueuedConnection);
  };
  for (pg::DataSet* ds : WatchedDataSets())
    if (!ds->settled()) ds->whenSettled(again);
}

bool TfRef::CheckCellSaved() { return CheckSaved() && TakeOpenEditors(); }

bool TfRef::ProgramCloseQuery() { return Settled() || CheckSaved(); }

bool TfRef::CheckSaved() {
  // A record with nothing changed, not even a text typed, goes unasked.
  if (!logic_->qRef().modified()) return IsBrowse() || EndEdit(false);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->mdiArea()->setActiveSubWindow(sub);
  raise();
  // A text typed is part of the change from its first key: taken on Yes,
  // given up with the rest on No, still being typed after Cancel.
  return logic_->CheckSaved(nullptr, [this] { return TakeOpenEditors(); });
}

bool TfRef::SetReadOnly(bool value, const QString& dataSetName) {
  const bool result = logic_->SetReadOnly(value, dataSetName);
  if (logic_->FormReadOnly() || dataSetName.isEmpty() || dataSetName == logic_->qRef().name()) {
    const bool writable = !logic_->IsReadOnly(QString());
    for (auto b : {pg::Navigator::Insert, pg::Navigator::Delete, pg::Navigator::Edit})
      nvRef_->setButtonVisible(b, writable);
  }
  return result;
}

bool TfRef::SetInitState(int& state) {
  const bool same = logic_->SetInitState(state);
  SetReadOnly(logic_->IsReadOnly(QString()), QString());
  return same;
}

void TfRef::CmdExec(TCmd& cmd) {
  const QString kind = QString::fromLatin1(cmd.ClassName());
  try {
    if (InitPending()) Init();
    if (kind == "TCmdModalLookUp" || kind == "TCmdModalLookUpExt") {
      // One pick at a time: the window is the pick.
      if (PickRunning()) throw EConsoleError(FormatText(Txt(783), {kind}));
      auto* pick = dynamic_cast<TCmdModalLookUp*>(&cmd);
      auto* pickExt = dynamic_cast<TCmdModalLookUpExt*>(&cmd);
      if (pick != nullptr) {
        pick->ModalResult = CmdModalLookUp(pick->Key);
        pick->Keys = SelectedKeys;
      } else if (pickExt != nullptr) {
        pickExt->ModalResult =
            CmdModalLookUpExt(pickExt->Key, pickExt->FieldName, pickExt->FieldNames);
        pickExt->Values = SelectedFields;
      } else {
        return TFormEntry::CmdExec(cmd);
      }
      // The window that asked comes back on top.
      if (cmd.Form != nullptr) {
        cmd.Form->window()->raise();
        cmd.Form->window()->activateWindow();
      }
      cmd.Result = true;
      return;
    }
    TFormEntry::CmdExec(cmd);
  } catch (const EConsoleError& e) {
    CmdFailed(cmd, kind, "TfRef.CmdExec", e.message());
  } catch (const std::exception& e) {
    CmdFailed(cmd, kind, "TfRef.CmdExec", QString::fromUtf8(e.what()));
  }
}

QWidget* TfRef::OpenForm(const QString& name, const QStringList& params1,
                         const QStringList& params2, bool show) {
  TFormEntry* main = mainEntry();
  if (main == nullptr) return nullptr;
  TCmdExecFn cmd(this, name, params1, params2);
  main->CmdExec(cmd);
  if (!cmd.Result) showError(cmd.ErrorText);
  QWidget* form = cmd.FoundForm;
  if (form == nullptr || !show) return form;
  if (cmd.ShowKind == "R") {
    Glb::ShowAsMDIChild(form);
  } else if (cmd.ShowKind == "F") {
    form->show();
  } else if (cmd.ShowKind == "M") {
    if (form->isVisible() && !form->isModal()) form->hide();
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
  }
  return form;
}

void TfRef::WriteLog(const QString& text) {
  TFormEntry* main = mainEntry();
  if (main == nullptr) return;
  TCmdWriteLog cmd(this, text);
  main->CmdExec(cmd);
  if (!cmd.Result) showError(cmd.ErrorText);
}

int TfRef::GetWorkPlaceID() {
  TFormEntry* main = mainEntry();
  if (main == nullptr) return 0;
  TCmdGetWorkPlaceID cmd(this);
  main->CmdExec(cmd);
  if (cmd.Result) return cmd.WorkPlaceID;
  showError(cmd.ErrorText);
  return 0;
}

bool TfRef::DeleteRecords(pg::BandedView* view) {
  if (view == nullptr) view = gv_;
  pg::DataSet* ds = view->dataSet();
  // A view deletes its own rows, and only where its data set takes deletes.
  if (ds == nullptr || !ds->isOpen() || IsReadOnly(ds->name())) return false;
  QString error;
  if (ds == &logic_->qRef()) {
    // What is typed and not entered becomes the record's change, which the
    // delete then settles: dropped with its row, or asked about.
    if (!TakeOpenEditors()) return false;
    if (logic_->IsReferenced("atm_list", &error)) {
      showError(Txt(892));
      return false;
    }
    // A check that cannot run deletes nothing.
    if (!error.isEmpty()) {
      showError(error);
      return false;
    }
  }
  if (!TRefLogic::AskDelete(*view->bandedModel(), *ds)) return false;
  if (!logic_->DeleteSelected(*view->bandedModel(), *ds, &error)) {
    if (!error.isEmpty()) showError(error);
    return false;
  }
  return true;
}

bool TfRef::event(QEvent* e) {
  if (e->type() == TWinMessageEvent::eventType()) {
    const int msg = static_cast<TWinMessageEvent*>(e)->msg();
    try {
      if (msg == WinMsg::kMsg466 && InitPending()) Init();
    } catch (const EConsoleError& error) {
      Glb::WriteLog(error.message(), 1);
    }
    if (msg == kMsgFocusGrid) WMMsgFocusGrid();
    if (msg == kMsgRestoreAfterLookUp)
      WMMsgRestoreAfterLookUp(static_cast<TWinMessageEvent*>(e)->wParam());
    return true;
  }
  if (e->type() == QEvent::WindowActivate) PostWinMessage(this, kMsgFocusGrid);
  return QWidget::event(e);
}

void TfRef::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A list window opens maximized in the main window, once; the operator's
  // later choice stands.
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (sub != nullptr && !maximizedOnce_ && !PickRunning()) {
    maximizedOnce_ = true;
    // An MDI child is activated by its area, not as a window.
    if (QMdiArea* area = sub->mdiArea())
      connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
        if (active == nullptr) return;
        if (active == parentWidget())
          PostWinMessage(this, kMsgFocusGrid);
        else
          focusSettled_ = false;
      });
    sub->showMaximized();
  }
  // The area may have activated the sub-window before the hook above was
  // there: the window looks for its focus once it is up.
  PostWinMessage(this, kMsgFocusGrid);
  try {
    if (InitPending()) Init();
    if (pendingLocate_) {
      pendingLocate_ = false;
      Locate(PendingKey, PendingField);
      PendingKey = QVariant();
      PendingField.clear();
    }
  } catch (const EConsoleError& error) {
    Glb::WriteLog(error.message(), 1);
  }
}

void TfRef::closeEvent(QCloseEvent* e) {
  // Closed list windows are hidden, never freed.
  e->ignore();
  if (PickRunning()) {
    EndPick(kMrCancel);
    return;
  }
  // The question about unsaved changes covers what is typed in the grid,
  // the inspector and the record editor; an editor left open after it has
  // nothing to write (the grid's is dropped, the others taken).
  TfRefRcd* editor = RecordEditorIfMade();
  const bool ownEditor = editor != nullptr && editor->isVisible() && editor->Opener() == this;
  if (!CheckSaved() || !TakeOpenEditors(false)) return;
  if (ownEditor) editor->hide();
  focusSettled_ = false;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    sub->hide();
    handOnFront(sub);
  } else {
    hide();
  }
}

namespace {

// The window the operator is in: an MDI child while it is its area's active
// sub-window in the active main window, any other form while it is active.
bool isFrontWindow(const QWidget* form) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
    const QMdiArea* area = sub->mdiArea();
    return area != nullptr && area->activeSubWindow() == sub &&
           QApplication::activeWindow() == form->window();
  }
  return form->isActiveWindow();
}


// A hidden sub-window keeps neither the front nor the keys: the next one in
// front is activated (its form then takes its focus), the main window takes
// the keys when none is left.
void handOnFront(QMdiSubWindow* hidden) {
  QMdiArea* area = hidden->mdiArea();
  if (area == nullptr) return;
  const QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::StackingOrder);
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (*it != hidden && (*it)->isVisible()) {
      area->setActiveSubWindow(*it);
      return;
    }
  area->setActiveSubWindow(nullptr);
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || hidden->isAncestorOf(focus) || !focus->isVisible())
    area->window()->setFocus();
}

}  // namespace

void TfRef::WMMsgFocusGrid() {
  // Every list window of the main window hears its activation; one behind
  // that took the focus would be activated by the area, and the window in
  // front would take it back, for ever.
  if (!isFrontWindow(this)) return;
  // The form's active control has the focus, not the first control Qt
  // gave it; with none usable (or while modal) the grid takes it.
  QWidget* control = activeControl_;
  const bool usable = control != nullptr && isAncestorOf(control) && control->isVisible() &&
                      control->isEnabled() && control->width() >= 2 && control->height() >= 2 &&
                      !isModal();
  if (!usable) control = gv_;
  // An editor open in it keeps what is being typed.
  QWidget* focus = QApplication::focusWidget();
  if (focus != control && !control->isAncestorOf(focus)) control->setFocus(Qt::OtherFocusReason);
  focusSettled_ = true;
}

void RegisterReferenceForms(TdmBase& dm) {
  uForms::RegisterReferenceForm([&dm](const TRefTableDef& t) -> QWidget* {
    return new TfRef(dm, QString::fromLatin1(t.name), Txt(t.titleText),
                     QString::fromLatin1(t.select), QString::fromLatin1(t.where),
                     QString::fromLatin1(t.orderBy), uForms::ColumnSpecifiers(t), {}, false);
  });
}
