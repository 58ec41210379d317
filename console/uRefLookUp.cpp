// TfRef's lookups and both sides of the modal pick: the list window that
// runs modally to let the operator pick rows, and the window whose lookup
// editor asks another window for a value.
#include <QApplication>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <utility>

#include "grid/BandedView.h"
#include "grid/LookupCombo.h"
#include "grid/VerticalGrid.h"
#include "uBase.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uMessages.h"
#include "uProc.h"
#include "uRef.h"
#include "uRefRcd.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

// Posted to the window by LookUpRef once a pick is over, whether or not a value was taken. The
// flag sent with it is 1 when the lookup editor sat in an inspector while the record editor was
// visible, otherwise 0.
constexpr int kMsgRestoreAfterLookUp = 0x465;

// The search begins with the object itself, so an o that is already a T is its own result; a null
// o gives null.
template <typename T>
T* ancestorOf(QObject* o) {
  for (QObject* p = o; p != nullptr; p = p->parent())
    if (auto* hit = dynamic_cast<T*>(p)) return hit;
  return nullptr;
}

// Moves a window so that it lies on the desktop as far as it fits.
void fitOnDesktop(QWidget* w) {
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect desk = screen->availableGeometry();
  // QRect's right() and bottom() name the last pixel inside, hence the + 1. On a desktop covering
  // 0 to 1919, a window 800 wide at x 1500 moves to 1920 - 800 = 1120. The left and top limits
  // come last, so a window larger than the desktop keeps its upper left corner in sight.
  QPoint at = w->pos();
  if (at.x() + w->width() > desk.right() + 1) at.setX(desk.right() + 1 - w->width());
  if (at.y() + w->height() > desk.bottom() + 1) at.setY(desk.bottom() + 1 - w->height());
  at.setX(std::max(at.x(), desk.left()));
  at.setY(std::max(at.y(), desk.top()));
  w->move(at);
}

}  // namespace

// The three buttons are looked up by object name and used unchecked, so they must exist before
// this runs. The zero-interval timer puts off leaving the pick until control is back in an event
// loop, because the button's click arrives inside the loop of runPick.
void TfRef::bindLookUpEditors() {
  logic_->LookUpDropDown = [this](QObject* editor, int) { return LookUpEditEvent(editor); };
  auto* ok = findChild<QPushButton*>("btOk");
  auto* cancel = findChild<QPushButton*>("btCancel");
  auto* leave = findChild<QPushButton*>("btLeaveShow");
  connect(ok, &QPushButton::clicked, this, [this] { EndPick(kMrOk); });
  connect(cancel, &QPushButton::clicked, this, [this] { EndPick(kMrCancel); });
  connect(leave, &QPushButton::clicked, this, [this] {
    if (EndPick(kMrCancel)) btLeaveShowClick();
  });
  tmLeaveShow_ = new QTimer(this);
  tmLeaveShow_->setObjectName("tmLeaveShow");
  tmLeaveShow_->setSingleShot(true);
  tmLeaveShow_->setInterval(0);
  connect(tmLeaveShow_, &QTimer::timeout, this, [this] { tmLeaveShowTimer(); });
}

// The keys are read only after the pick has ended, since they depend on modalResult_: after
// anything but OK the list is empty.
int TfRef::CmdModalLookUp(const QVariant& key) {
  const int result = ShowModalLocate(key, QString());
  SelectedKeys = GetSelectedKeys();
  return result;
}

int TfRef::CmdModalLookUpExt(const QVariant& key, const QString& fieldName,
                             const QStringList& fieldNames) {
  const int result = ShowModalLocate(key, fieldName);
  SelectedFields = GetSelectedFields(fieldNames);
  return result;
}

QVariantList TfRef::GetSelectedKeys() {
  SelectedKeys = logic_->GetSelectedKeys(modalResult_ == kMrOk);
  return SelectedKeys;
}

QList<QVariantList> TfRef::GetSelectedFields(const QStringList& fieldNames) {
  SelectedFields = logic_->GetSelectedFields(modalResult_ == kMrOk, fieldNames);
  return SelectedFields;
}

bool TfRef::Locate(const QVariant& key, const QString& fieldName) {
  if (InitPending()) Init();
  if (!CheckSaved()) return false;
  return logic_->Locate(key, fieldName);
}

// Takes the window out of its MDI frame, runs it as an application-modal dialog and puts it back
// with its former size and visibility. Returns only when the pick has ended. The key is merely
// left in PendingKey and PendingField with pendingLocate_ set; no row is located here.
int TfRef::ShowModalLocate(const QVariant& key, const QString& fieldName) {
  QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  QWidget* frame = sub ? static_cast<QWidget*>(sub) : this;
  const bool wasVisible = frame->isVisible() && !isHidden();
  const bool wasMaximized = frame->isMaximized();
  const QPoint oldPos = frame->pos();
  const QSize oldSize = frame->size();
  // Measured while the frame is still in place: after hiding and reparenting, the position on the
  // screen could no longer be derived from it.
  const QRect onScreen(frame->mapToGlobal(QPoint(0, 0)), frame->size());
  frame->hide();
  if (sub) {
    sub->setWindowState(Qt::WindowNoState);
    sub->setWidget(nullptr);
  }
  // A window of its own while the pick runs, where the child stood.
  setParent(nullptr, Qt::Dialog);
  resize(onScreen.size().expandedTo(minimumSize()));
  move(onScreen.topLeft());
  // The exchange empties PickCentre, so a requested centre serves one pick only and the next one
  // opens where the child stood.
  if (const std::optional<QPoint> centre = std::exchange(PickCentre, std::nullopt)) {
    QRect place = frameGeometry();
    place.moveCenter(*centre);
    move(place.topLeft());
  }
  PendingKey = key;
  PendingField = fieldName;
  pendingLocate_ = true;
  fitOnDesktop(this);
  // Taken after fitOnDesktop, so only what the operator drags counts as movement, not the
  // correction. With the child at (40, 30), the dialog shown at (500, 300) and dragged to (520,
  // 310), the child returns to (60, 40). Negative results become 0.
  const QPoint shownAt = pos();
  plBtm_->show();
  setWindowModality(Qt::ApplicationModal);
  const int result = runPick();
  const QPoint moved = pos() - shownAt;
  hide();
  setWindowModality(Qt::NonModal);
  plBtm_->hide();
  const QPoint back(std::max(0, oldPos.x() + moved.x()), std::max(0, oldPos.y() + moved.y()));
  // The frame is held by a QPointer because it may be destroyed while the pick's event loop runs;
  // the window then stays a top-level one. Maximizing comes after move and resize, so that the
  // normal geometry is set first.
  if (sub) {
    sub->setWidget(this);
    sub->move(back);
    sub->resize(oldSize);
    if (wasMaximized) sub->setWindowState(Qt::WindowMaximized);
    // The window was hidden on its own after the pick, so it is shown again inside the frame;
    // whether it is seen then depends on the frame's visibility.
    show();
    sub->setVisible(wasVisible);
    if (wasVisible) sub->lower();
  } else {
    move(back);
    resize(oldSize);
    setVisible(wasVisible);
  }
  QCoreApplication::processEvents();
  return result;
}

// The loop lives on this stack frame, so pickLoop_ is valid only during exec. The result starts as
// cancel, so a loop that ends without EndPick counts as a cancelled pick.
int TfRef::runPick() {
  QEventLoop loop;
  pickLoop_ = &loop;
  modalResult_ = kMrCancel;
  show();
  raise();
  activateWindow();
  loop.exec(QEventLoop::DialogExec);
  pickLoop_ = nullptr;
  return modalResult_;
}

// False when no pick is running or PickEnding refuses, and the pick then goes on. The result is
// stored before quit because runPick returns it as soon as the loop ends.
bool TfRef::EndPick(int result) {
  if (pickLoop_ == nullptr || !PickEnding(result)) return false;
  modalResult_ = result;
  pickLoop_->quit();
  return true;
}

void TfRef::btLeaveShowClick() { tmLeaveShow_->start(); }

void TfRef::tmLeaveShowTimer() {
  // The pick's window is put back first.
  if (PickRunning()) return tmLeaveShow_->start();
  tmLeaveShow_->stop();
  TfRefRcd* editor = RecordEditorIfMade();
  if (editor != nullptr && editor->isVisible()) editor->hide();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
    sub->setWindowState(sub->windowState() & ~Qt::WindowMaximized);
  CPr::ShowAsMDIChild(this);
}

// Does nothing while another modal window is active, so a nested pick is not covered by the window
// that asked for it.
void TfRef::WMMsgRestoreAfterLookUp(quintptr wParam) {
  if (QApplication::activeModalWidget() != nullptr) return;
  if (wParam == 1) {
    window()->raise();
    window()->activateWindow();
    if (TfRefRcd* editor = RecordEditorIfMade()) editor->show();
    return;
  }
  CPr::ShowAsMDIChild(this);
}

// key goes in as the row to start from and is replaced only after OK with at least one row picked;
// of several rows the first one counts. A failed command shows its text, while a cancelled pick or
// a form that cannot be used gives false silently.
bool TfRef::ModalLookUp(const QString& formName, QVariant& key, const QString& fieldName) {
  auto* entry = dynamic_cast<TFormEntry*>(OpenForm(formName, {}, {}, false));
  if (entry == nullptr) return false;
  if (fieldName.isEmpty()) {
    TCmdModalLookUp cmd(this, key);
    entry->CmdExec(cmd);
    if (!cmd.Result) {
      showError(cmd.ErrorText);
      return false;
    }
    if (cmd.ModalResult != kMrOk || cmd.Keys.isEmpty()) return false;
    key = cmd.Keys.front();
    return true;
  }
  // The same field serves to find the row and as the only one requested, so the first value of the
  // first row is the result.
  TCmdModalLookUpExt cmd(this, key, fieldName, {fieldName});
  entry->CmdExec(cmd);
  if (!cmd.Result) {
    showError(cmd.ErrorText);
    return false;
  }
  if (cmd.ModalResult != kMrOk || cmd.Values.isEmpty() || cmd.Values.front().isEmpty())
    return false;
  key = cmd.Values.front().front();
  return true;
}

// Finds the lookup by comparing the combo's list source with each lookup's query, so the list must
// come from this window's own lookups. False lets the drop-down go on as usual, as for a lookup
// without an editor form; true means handled, even when the pick was cancelled.
bool TfRef::LookUpEditEvent(QObject* sender) {
  const QString prefix = FormatText(Txt(744), {"TfRef.LookUpEditEvent"}) + "\n";
  auto* combo = dynamic_cast<pg::LookupCombo*>(sender);
  if (combo == nullptr) {
    showError(prefix + FormatText(Txt(796), {"TcxLookupComboBox"}));
    return false;
  }
  if (!combo->list() || combo->list()->source == nullptr) {
    showError(prefix + FormatText(Txt(797), {"LookUpListSource"}));
    return false;
  }
  const auto& lookUps = logic_->LookUps();
  const auto it = std::find_if(lookUps.begin(), lookUps.end(), [&](const TLookUpSpecifier& l) {
    return l.Query.get() == combo->list()->source;
  });
  if (it == lookUps.end()) {
    showError(prefix + FormatText(Txt(798), {"LookUpListSource"}));
    return false;
  }
  if (it->EditorForm.isEmpty()) return false;
  LookUpRef(sender, it->EditorForm, combo->readOnly(), QString());
  return true;
}

bool TfRef::LookUpRef(QObject* sender, const QString& editorForm, bool readOnly,
                      const QString& fieldName) {
  // An in-place editor may be destroyed while the modal pick runs, so the combo, grid and
  // inspector are guarded pointers, and the list and cell are taken beforehand.
  QPointer<pg::LookupCombo> combo = dynamic_cast<pg::LookupCombo*>(sender);
  if (combo == nullptr) {
    showError(FormatText(Txt(744), {"LookUpRef"}) +
              FormatText(Txt(801), {"Sender", "TcxCustomEdit"}));
    return false;
  }
  QPointer<pg::VerticalGrid> inspector = ancestorOf<pg::VerticalGrid>(combo);
  QPointer<pg::BandedView> view = inspector ? nullptr : ancestorOf<pg::BandedView>(combo);
  const std::shared_ptr<pg::LookupList> list = combo->list();
  QVariant value;
  if (!combo->key(value)) value = QVariant();
  const QModelIndex cell = inspector ? inspector->currentIndex()
                                     : (view ? view->currentIndex() : QModelIndex());
  const bool picked = ModalLookUp(editorForm, value, fieldName);
  TfRefRcd* editor = RecordEditorIfMade();
  const bool editorShown = editor != nullptr && editor->isVisible();
  if (view || inspector) PostWinMessage(this, kMsgRestoreAfterLookUp, inspector && editorShown);
  if (!picked) {
    if (inspector) inspector->closeOpenEditor(false);
    return false;
  }
  // Read-only is tested after the pick: the other window can still be opened, but a picked value
  // is refused with text 802.
  if (readOnly || (combo == nullptr && !view && !inspector)) {
    showError(Txt(802));
    return false;
  }
  QString error;
  QVariant stored;
  if (view && view->dataSet() != nullptr && cell.isValid()) {
    view->closeOpenEditor(false);
    const QString field = view->bandedModel()->column(view->modelColumn(cell.column())).fieldName;
    // A data set in browse is put into edit first; an insert or edit already open is used as it
    // is. A refusal at either step fills error and leaves stored invalid.
    pg::DataSet& ds = *view->dataSet();
    if ((!ds.isBrowse() || ds.edit(&error)) && ds.setFieldValue(field, value, &error))
      stored = ds.fieldValue(field);
  } else if (inspector && cell.isValid()) {
    inspector->closeOpenEditor(false);
    pg::VerticalGridModel& m = *inspector->gridModel();
    const int row = inspector->modelRow(cell.row());
    if (row >= 0 && m.setValue(row, value, &error)) stored = m.value(row);
  } else if (combo) {
    // A combo whose list lacks the new key may give nothing back. The picked value then stands in,
    // so the test below leads to reading the list again instead of text 803.
    combo->setKey(value);
    if (!combo->key(stored) || stored.isNull()) stored = value;
  }
  if (!error.isEmpty()) {
    showError(Txt(802) + "\n" + error);
    return false;
  }
  // What was stored is compared with what was picked: with 17 picked and 12 read back, text 803
  // appears. It also appears when no branch above stored a valid value.
  if (stored != value) {
    showError(Txt(803));
  } else if (list && list->recordOf(value) < 0) {
    // The picked key is new to the list: its rows are read again.
    for (const TLookUpSpecifier& l : logic_->LookUps())
      if (l.Query.get() == list->source) {
        l.Query->refresh();
        logic_->RefreshLookUps(nullptr, {});
      }
    // The list must hold the new row before the key is set again, so the reload comes first.
    if (combo) {
      combo->reload();
      combo->setKey(value);
    }
    gv_->viewport()->update();
  }
  return true;
}

void TfRef::RefreshLookUps(pg::DataSet* dataSet, const QStringList& lookUpNames) {
  // Failures are passed over: the rows stay as they were. The list's rows
  // read again take what is typed into the window's editors first.
  if (dataSet == &logic_->qRef() && !TakeOpenEditors()) return;
  logic_->RefreshLookUps(dataSet, lookUpNames);
}

void TfRef::SetLookUpListSource(const std::vector<TLookUpItem>& items,
                                const QString& lookUpName) {
  const QString prefix = FormatText(Txt(744), {"TfRef.SetLookUpListSource"}) + "\n";
  logic_->LookUpDataSource(lookUpName);  // 795 before anything is bound
  for (const TLookUpItem& item : items) {
    // Each item gets a list of its own, because the field shown can differ from item to item. A
    // column takes precedence over a row, and both over a combo; an unsuitable item is reported
    // and the rest are still bound.
    auto list = logic_->MakeLookUpList(lookUpName, item.LookUpField);
    if (item.Column != nullptr || item.Row != nullptr) {
      const pg::EditorKind kind = item.Column ? item.Column->editor : item.Row->editor;
      if (kind != pg::EditorKind::LookupCombo) {
        showError(prefix + Txt(800));
        continue;
      }
      (item.Column ? item.Column->lookup : item.Row->lookup) = list;
    } else if (item.Combo != nullptr) {
      item.Combo->setList(list);
    } else {
      showError(prefix + Txt(799));
    }
  }
  gv_->viewport()->update();
  vg_->viewport()->update();
}

// Columns without a LookUp property are passed over. A name that is not defined raises
// EConsoleError 795, which leaves the columns after it unbound.
void TfRef::BindLookUpColumns(pg::BandedModel& model) {
  for (int i = 0; i < model.columnCount(); ++i) {
    const QString name = model.column(i).properties.value("LookUp").toString();
    if (!name.isEmpty())
      SetLookUpListSource({TLookUpItem{&model.column(i), nullptr, nullptr, nullptr,
                                       model.column(i).properties.value("LookUpField").toString()}},
                          name);
  }
}
