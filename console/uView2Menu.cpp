// The control panel's tile menu: the video data, live video per camera,
// the operator's own commands and their editor.
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include "process/Process.h"
#include "uEditPopUpMenu.h"
#include "uGlobal.h"
#include "uGuarded.h"
#include "uProc.h"
#include "uTileGrid.h"
#include "uVideodata.h"
#include "uUserCommands.h"
#include "uView2.h"
#include "uView2ActionsLogic.h"
#include "uView2Logic.h"
#include "uView2MenuLogic.h"
#include "ui18n.h"

namespace {

// The operator's programs run on their own; the ones that ended are reaped
// at the next start.
platform::process::StartedChildren& userCommandChildren() {
  static platform::process::StartedChildren children;
  return children;
}

QIcon categoryIcon(int picture) {
  static const view2::TIconPictures pictures = view2::BuiltInPictures();
  if (picture < 0 || size_t(picture) >= pictures.active.size()) return QIcon();
  return QIcon(QPixmap::fromImage(pictures.active[size_t(picture)]));
}

// Viewers that ended are reaped and forgotten, so that none stays a zombie
// and the shutdown never closes a process that took a reused id.
void forgetEnded(std::vector<TStartedProcess>& started) {
  std::erase_if(started, [](const TStartedProcess& p) {
    return platform::process::waitForExit(pid_t(p.pid), 0).state !=
           platform::process::WaitState::running;
  });
}

}  // namespace

bool TfView2::copyTile(int acId, TATMParam& tile) const {
  for (const TATMParam& t : logic_->Tiles())
    if (t.AcId == acId) {
      tile = t;
      return true;
    }
  return false;
}

int TfView2::tileAt(QPoint p, QRect* rect) const {
  int col = 0, row = 0;
  if (!gv_->CellAt(p, col, row)) return -1;
  const int index = row * gv_->ColCount() + col;
  if (index < 0 || size_t(index) >= logic_->Tiles().size()) return -1;
  if (rect != nullptr) *rect = gv_->CellRect(col, row);
  return index;
}

void TfView2::gvMouseUp(QMouseEvent* e) {
  RunGuarded("TfView2.gvMouseUp", [&] {
    QRect rect;
    const int index = tileAt(e->position().toPoint(), &rect);
    int hit = 0;
    if (index >= 0) {
      const QPoint down = gv_->MouseDown();
      const TConsoleGlobals& g = Globals();
      hit = view2::HitIcon(geometry_, g.IconColumns, g.IconRows, rect, down.x(), down.y());
    }
    const auto effect =
        view2::MouseEffect(e->button(), false, e->modifiers(), index >= 0, hit);
    if (effect == view2::TMouseEffect::ToggleMark) {
      // The tile under the point of the press.
      const int marked = tileAt(gv_->MouseDown());
      if (marked >= 0) ToggleMark(marked);
    } else if (effect == view2::TMouseEffect::Menu) {
      const TATMParam tile = logic_->Tiles()[size_t(index)];
      buildPopupMenu(tile);
      if (PopupMenu_->actions().isEmpty()) return;
      PopupMenu_->popup(gv_->viewport()->mapToGlobal(e->position().toPoint()));
    } else if (effect == view2::TMouseEffect::DetailInfo) {
      DetailInfo();
    }
  });
}

void TfView2::gvDblClick(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) DetailInfo();
}

void TfView2::ToggleMark(int index) {
  if (index < 0 || size_t(index) >= logic_->Tiles().size()) return;
  logic_->SetMarked(index, !logic_->Tiles()[size_t(index)].Marked);
  gv_->viewport()->update();
}

void TfView2::buildPopupMenu(const TATMParam& tile) {
  if (PopupMenu_ == nullptr) {
    PopupMenu_ = new QMenu(this);
    PopupMenu_->setObjectName("PopupMenu");
  }
  // clear() frees only the menu's own actions: the camera sub-menu owns its
  // action and its camera items, so it goes by itself.
  for (QMenu* sub : PopupMenu_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
    sub->deleteLater();
  PopupMenu_->clear();
  TView2MenuLogic menu(dm_);
  QSqlRecord atm;
  if (!menu.ObjectRow(tile.AcId, atm)) return;
  const int acId = tile.AcId;
  QAction* video = PopupMenu_->addAction(Txt(897));
  video->setObjectName("miVideoData");
  video->setData(acId);
  connect(video, &QAction::triggered, this, [this, acId] { ShowVideoData(acId); });
  const auto cameras = view2::CameraItems(atm, tile);
  if (!cameras.empty()) {
    QMenu* sub = PopupMenu_->addMenu(Txt(233));
    sub->menuAction()->setObjectName("miCameras");
    sub->menuAction()->setData(acId);
    for (const view2::TCameraItem& c : cameras) {
      QAction* item = sub->addAction(categoryIcon(c.picture), c.caption);
      item->setObjectName(QString("miCamera%1").arg(c.camera));
      item->setData(acId);
      const int camera = c.camera;
      connect(item, &QAction::triggered, this, [this, acId, camera] { ShowVideo(acId, camera); });
    }
    PopupMenu_->addSeparator();
  }
  addUserCommands(acId);
  QAction* editor = PopupMenu_->addAction(Txt(234));
  editor->setObjectName("miEditMenu");
  editor->setData(acId);
  connect(editor, &QAction::triggered, this, &TfView2::EditPopUpMenu);
}

void TfView2::addUserCommands(int acId) {
  std::vector<TUserCommand> commands;
  if (!userCommands::Load(commands)) return;
  for (size_t i = 0; i < commands.size(); ++i) {
    QAction* item = PopupMenu_->addAction(commands[i].caption);
    const int j = int(i) + 1;
    item->setObjectName(QString("miCommand%1").arg(j));
    item->setData(acId);
    connect(item, &QAction::triggered, this, [this, acId, j] { RunExec(acId, j); });
  }
  if (!commands.empty()) PopupMenu_->addSeparator();
}

void TfView2::ShowVideo(int acId, int camera) {
  RunGuarded("TfView2.ShowVideo", [&] {
    TATMParam tile;
    if (!copyTile(acId, tile)) return;
    const view2::TLiveSettings settings{Globals().ArchiveForbidden, WarnBeforeLive, CameraFps,
                                        Globals().HostFolder};
    const view2::TLiveVideo live = TView2MenuLogic(dm_).LiveVideo(tile, camera, settings);
    if (!live.error.isEmpty()) CPr::ShowError(live.error);
    if (!live.start) return;
    std::vector<std::string> argv;
    for (const QString& a : live.argv) argv.push_back(a.toStdString());
    forgetEnded(ViewerProcesses);
    const auto started = platform::process::spawn(argv);
    if (started)
      ViewerProcesses.push_back({started.pid});
    else
      Glb::WriteLog("ERROR: Can't create process: " + view2::CommandLineText(live.argv), 1);
  });
}

void TfView2::RunExec(int acId, int command) {
  RunGuarded("TfView2.RunExec", [&] {
    TUserCommand c;
    if (!userCommands::ReadOne(command, c)) return;
    TView2MenuLogic menu(dm_);
    const QString address =
        c.params.contains("<ip>") ? menu.CommandAddress(acId) : QString("127.0.0.1");
    const QStringList args = TView2MenuLogic::CommandArgv(c, address);
    if (args.isEmpty()) return;
    std::vector<std::string> argv;
    for (const QString& a : args) argv.push_back(a.toStdString());
    const auto started = platform::process::spawn(argv);
    if (!started)
      Glb::WriteLog("ERROR: Can't create process: " + view2::CommandLineText(args), 1);
    userCommandChildren().reapEnded();
    if (started) userCommandChildren().add(started.pid);
  });
}

void TfView2::ShowVideoData(int acId) {
  RunGuarded("TfView2.ShowVideoData", [&] {
    TATMParam tile;
    if (!copyTile(acId, tile)) return;
    TfVideodata::ShowForObject(dm_, this, tile.AcId);
    if (tile.HasToWatch > 0) UpdateView();
  });
}

void TfView2::EditPopUpMenu() {
  RunGuarded("TfView2.EditPopUpMenu", [&] {
    if (MenuEditor_ != nullptr) MenuEditor_->deleteLater();
    auto* editor = new TfEditPopUpMenu(this);
    editor->setWindowFlag(Qt::Window);
    MenuEditor_ = editor;
    OwnWindow(editor);
    editor->exec();
  });
}
