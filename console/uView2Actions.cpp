// The control panel's mouse and toolbar actions: marks, the ignore list,
// the object card and the reference windows of the tables menu.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>

#include "uAppData.h"
#include "uAtmFail.h"
#include "uCell.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uGuarded.h"
#include "uMessages.h"
#include "uProc.h"
#include "uRef.h"
#include "uShowDetails.h"
#include "uTileGrid.h"
#include "uView2.h"
#include "uView2ActionsLogic.h"
#include "uView2AlarmLogic.h"
#include "uView2Logic.h"
#include "ui18n.h"

namespace {

// Hands the grid's mouse releases and double clicks to the panel.
class TGridMouse : public QObject {
 public:
  TGridMouse(TfView2* panel, QObject* parent) : QObject(parent), panel_(panel) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease)
      panel_->gvMouseUp(static_cast<QMouseEvent*>(e));
    else if (e->type() == QEvent::MouseButtonDblClick)
      panel_->gvDblClick(static_cast<QMouseEvent*>(e));
    return QObject::eventFilter(watched, e);
  }

 private:
  TfView2* panel_;
};

}  // namespace

void TfView2::installActions() {
  gv_->viewport()->installEventFilter(new TGridMouse(this, this));
  connect(tbCutIgnore_, &QToolButton::clicked, this, &TfView2::tbCutIgnoreClick);
  connect(tbIgnore_, &QToolButton::clicked, this, &TfView2::tbIgnoreClick);
  connect(findChild<QAction*>("actShowDetails"), &QAction::triggered, this,
          &TfView2::actShowDetailsExecute);
  for (const view2::TRefItem& item : view2::RefItems()) {
    QAction* a = tablesMenu_->findChild<QAction*>(item.name);
    if (a == nullptr) continue;
    a->setData(item.tag);
    const int tag = item.tag;
    connect(a, &QAction::triggered, this, [this, a, tag] { ShowRefs(tag, a->text()); });
  }
  updateActions();
}

void TfView2::updateActions() {
  if (auto* a = findChild<QAction*>("actShowDetails")) a->setEnabled(!logic_->Tiles().empty());
}

void TfView2::tbCutIgnoreClick() {
  RunGuarded("TfView2.tbCutIgnoreClick", [this] {
    const auto& tiles = logic_->Tiles();
    if (std::none_of(tiles.begin(), tiles.end(), [](const TATMParam& t) { return t.Marked; })) {
      CPr::ShowInfo(Txt(186));
      return;
    }
    if (AppData::IsReadOnly()) return;
    const bool showIgnored = tbIgnore_->isChecked();
    if (!Glb::Confirm(FormatText(Txt(187), {Txt(showIgnored ? 189 : 188)}))) return;
    const auto moved = view2::MoveMarked(dm_, *logic_, showIgnored, [&](int acId) {
      if (OnIgnoreChanged) OnIgnoreChanged(*this, acId, showIgnored);
    });
    if (!moved.empty() && historyRefresh_) historyRefresh_();
    UpdateView();
  });
}

void TfView2::tbIgnoreClick() {
  RunGuarded("TfView2.tbIgnoreClick", [this] {
    ClearMarks();
    UpdateView();
  });
}

void TfView2::actShowDetailsExecute() {
  RunGuarded("TfView2.actShowDetailsExecute",
             [this] { TfShowDetails::ShowCard(dm_, this, 0); });
}

void TfView2::ShowAtmFail(const TATMParam& shown) {
  // A reload while the window is open must not touch what it shows.
  const TATMParam tile = shown;
  RunGuarded("TfView2.ShowAtmFail", [&] {
    const std::vector<qint32> ids = view2::FailIds(tile);
    if (ids.empty()) return;
    const QDateTime from = view2::EarliestBegin(dm_, ids);
    if (!from.isValid()) return;
    const QDateTime now = view2::LoadTime(dm_);
    if (FailWindow_ == nullptr) {
      auto* window = new TfAtmFail(dm_, this);
      FailWindow_ = window;
      OwnWindow(window);
    }
    auto* window = static_cast<TfAtmFail*>(FailWindow_.data());
    const TCellPrm& prm = logic_->CellPrm();
    const auto page = window->Logic().LoadPage(*cell_, prm, tile.AcId, from, now, {});
    const bool paged = page.rows >= TAtmFailLogic::kPageRows;
    if (paged) window->StartPaging(*cell_, page.last, from);
    window->SetData(tile.ObjectName, tile.AcId, paged, this, prm, now, from.msecsTo(now), from,
                    cell_->GetFails());
    window->exec();
  });
}

void TfView2::ShowRefs(int tag, const QString& caption) {
  (void)caption;
  RunGuarded("TfView2.ShowRefs", [&] {
    const QString name = view2::RefFormName(tag);
    TFormEntry* main = uForms::MainFormEntry();
    if (name.isEmpty() || main == nullptr) return;
    // The factory's windows live until the program ends: the last one is
    // hidden, never freed.
    if (RefWindow_ != nullptr) RefWindow_->hide();
    TCmdExecFn cmd(this, name);
    main->CmdExec(cmd);
    if (!cmd.Result) Glb::ShowFail(cmd.ErrorText);
    RefWindow_ = cmd.FoundForm;
    if (RefWindow_ == nullptr) return;
    OwnWindow(RefWindow_);
    TWinMessageEvent finish(WinMsg::kMsg466, 0, 0);
    QCoreApplication::sendEvent(RefWindow_, &finish);
    // A list window centres its pick itself: one already open as an MDI
    // child leaves its sub-window only for the pick.
    auto* list = dynamic_cast<TfRef*>(RefWindow_.data());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QPoint centre = screen->availableGeometry().center();
      if (list != nullptr) {
        list->PickCentre = centre;
      } else {
        QRect frame = RefWindow_->frameGeometry();
        frame.moveCenter(centre);
        RefWindow_->move(frame.topLeft());
      }
    }
    auto* entry = dynamic_cast<TFormEntry*>(RefWindow_.data());
    if (entry == nullptr) return;
    TCmdModalLookUp pick(this, 0);
    entry->CmdExec(pick);
    if (list != nullptr) list->PickCentre.reset();
    if (!pick.Result) CPr::ShowError(pick.ErrorText);
  });
}
