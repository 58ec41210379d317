// The control panel where the operator uses it: the tile menu and its
// items, the clicks and marks, the toolbar's ignore buttons, legend, object
// card and tables, the failure decoding of a tile, and the command editor.
#include <gtest/gtest.h>

#include <optional>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "ViewDatabase.h"
#include "WaitFor.h"
#include "process/Process.h"
#include "registry/RegKey.h"
#include "relayprogram/RunRecord.h"
#include "testing/TempRoot.h"
#include "uEditPopUpMenu.h"
#include "uEditPopUpMenuLogic.h"
#include "uFormat.h"
#include "uForms.h"
#include "uMain.h"
#include "uMainBus.h"
#include "uRef.h"
#include "uPrompter.h"
#include "uTileGrid.h"
#include "uUserCommands.h"
#include "uView2.h"
#include "uView2Logic.h"

namespace fs = std::filesystem;
namespace reg = platform::registry;
using platform::relayprogram::readRecord;
using platform::relayprogram::waitForRecord;

namespace {

// Upper limit in milliseconds for the waits on started viewers and commands. They run as processes
// of their own, so their records appear some time after the click and have to be waited for.
constexpr int kPatienceMs = 10000;

// Runs check on the next modal window that opens, then closes it; false
// when none opened within the time.
class ModalWatch {
 public:
  // Must be built before the action that opens the window: a modal window keeps the caller inside
  // its own event loop, and only a timer already running can fire there, look at the window and
  // close it so that the caller returns. With an empty check the window is just named and closed.
  explicit ModalWatch(std::function<void(QWidget*)> check) : check_(std::move(check)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      // No modal window yet, so the timer goes on. A watch that has seen nothing stays armed until
      // it is destroyed and would close a later window as well.
      if (w == nullptr) return;
      // Stopped before the check runs, so a check that lets events through cannot start a second
      // round on the same window.
      timer_.stop();
      seen_ = w->objectName();
      if (check_) check_(w);
      w->close();
    });
    timer_.start();
  }
  // The object name of the window that was closed, or an empty string when no modal window opened.
  // Tests use the empty answer to prove that nothing opened.
  const QString& seen() const { return seen_; }

 private:
  std::function<void(QWidget*)> check_;
  QTimer timer_;
  QString seen_;
};

// A main window that hands out one reference window per name and records
// what it was asked; the reference windows record the pick they are given.
class TRefStandIn : public QWidget, public TFormEntry {
 public:
  // A modal pick is answered with success without showing anything, so the panel's call returns at
  // once and needs no ModalWatch. Commands of other classes go on to the base class.
  void CmdExec(TCmd& cmd) override {
    if (QString(cmd.ClassName()) == "TCmdModalLookUp") {
      picks << static_cast<TCmdModalLookUp&>(cmd).Key.toInt();
      cmd.Result = true;
    } else {
      TFormEntry::CmdExec(cmd);
    }
  }
  QList<int> picks;
};

// No test hands this window to the panel. The panel's table items find it by themselves while it
// exists, so creating it inside a test is enough to catch their requests.
class TMainStandIn : public QWidget, public TFormEntry {
 public:
  TMainStandIn() { setObjectName("fMain"); }
  // Takes the command as a TCmdExecFn and answers with a plain pointer to the window. The window
  // stays owned by the map, so the pointer holds only as long as this main window lives.
  void CmdExec(TCmd& cmd) override {
    auto& fn = static_cast<TCmdExecFn&>(cmd);
    asked << fn.Name;
    // The map gives an empty pointer for a name it has not met, so the window is made on the first
    // request and the same one is returned on later requests.
    auto& form = forms[fn.Name];
    if (form == nullptr) {
      form = std::make_unique<TRefStandIn>();
      form->setObjectName(fn.Name);
    }
    fn.FoundForm = form.get();
    fn.Result = true;
  }
  QStringList asked;
  std::map<QString, std::unique_ptr<TRefStandIn>> forms;
};

class View2MenuTest : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it has to be asked
    // for here. Otherwise the lines below would run on a database that is not ready.
    if (HasFatalFailure()) return;
    setPrompter(&prompter_);
    // Leaves just the link names inserted below, so that Alpha surely has none.
    exec("delete from atm_ray_name");
    Globals().HostFolder = "C:\\Halvo\\";
    Globals().ArchiveForbidden = false;
    install("livepane", "c/Halvo/system/livepane");
    install("picshow", "c/Tools/my tools/probe");
    atm(1, "Alpha");
    atm(2, "Bravo \"B\"");
    atm(3, "Charlie");
    // Camera 1 has the id 701. Camera 2 is present with the id 0, which the menu shows as [?] and
    // for which live video is refused.
    exec("update atm_list set camcnt=2, cam11=1, camid11=701, cam12=1, camid12=0 where ac_id=2");
    exec("insert into atm_ray_name (ac_id, ht_id, rayname) values "
         "(2, 2, 'link \"two\" x'), (3, 2, 'rs232')");
    // Created after the rows are written, because the panel is expected to hold the three tiles
    // without an explicit reload.
    panel_ = std::make_unique<TfView2>(dm_);
    panel_->resize(800, 600);
    panel_->show();
    // The clicks are aimed at cell rectangles, so the window must be on the screen and laid out
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
    ASSERT_EQ(panel_->Logic().Tiles().size(), 3u);
  }
  void TearDown() override {
    // The viewers would outlive the test, so they are ended here, and before the reset because the
    // list of them belongs to the panel. When SetUp stopped early there is no panel and the loop
    // gets an empty list.
    for (const TStartedProcess& p : panel_ ? panel_->ViewerProcesses : std::vector<TStartedProcess>{})
      platform::process::terminate(pid_t(p.pid));
    // The panel goes before the prompter it may ask and before the base class takes down the
    // database it reads.
    panel_.reset();
    setPrompter(nullptr);
    Globals().HostFolder.clear();
    ViewDatabase::TearDown();
  }
  void install(const char* standIn, const char* path) {
    const fs::path target = root_.path() / path;
    fs::create_directories(target.parent_path());
    fs::create_symlink(fs::path(ZRN_VIEWERS_FOLDER) / standIn, target);
  }
  // Writes the operator's commands to the registry. The panel needs no notice, since a right-click
  // reads them again when it builds the menu.
  void commands(const std::vector<TUserCommand>& list) {
    QString error;
    ASSERT_TRUE(userCommands::Save(list, error)) << error.toStdString();
  }
  // The place of an object in the panel's present order, or -1 when it has no tile. A reload can
  // move tiles, so the tests ask again each time and keep no index.
  int indexOf(int ac) const {
    for (size_t i = 0; i < panel_->Logic().Tiles().size(); ++i)
      if (panel_->Logic().Tiles()[i].AcId == ac) return int(i);
    return -1;
  }
  // Turns a tile index into a viewport point, counting row by row: with 4 columns index 5 is
  // column 1, row 1. The default offset lies left of the first icon and above the icon row at y
  // 37, so such a click hits the tile and no icon.
  QPoint tilePoint(int index, QPoint offset = {5, 30}) const {
    TTileGrid* gv = panel_->Grid();
    return gv->CellRect(index % gv->ColCount(), index / gv->ColCount()).topLeft() + offset;
  }
  // An icon's place: the first icon column and row.
  QPoint iconPoint(int index) const {
    // Four pixels in from the icon's corner, because the border pixels themselves do not count as
    // a hit.
    const auto& g = panel_->TileGeometry();
    return tilePoint(index, {g.iconX[0] + 4, g.iconY[0] + 4});
  }
  // The events go to the viewport, since a scrolling widget takes its mouse input there and the
  // cell rectangles are in its coordinates.
  void rightClick(QPoint p) {
    QWidget* vp = panel_->Grid()->viewport();
    QTest::mousePress(vp, Qt::RightButton, {}, p);
    QTest::mouseRelease(vp, Qt::RightButton, {}, p);
  }
  // Right-clicks the object's tile and returns the menu, or null when the click opened none. A
  // menu still open is hidden first, so being visible afterwards proves that this click opened it.
  // The items are rebuilt by each call, so actions taken from an earlier call must not be used
  // again.
  QMenu* menuOf(int ac) {
    if (panel_->PopupMenu() != nullptr) panel_->PopupMenu()->hide();
    rightClick(tilePoint(indexOf(ac)));
    QMenu* m = panel_->PopupMenu();
    return m != nullptr && m->isVisible() ? m : nullptr;
  }
  // The search goes down into submenus, so miCamera1 is found from the top menu although it sits
  // in the camera menu. Null when there is no such item.
  QAction* item(QMenu* menu, const QString& name) {
    for (QAction* a : menu->findChildren<QAction*>(name)) return a;
    return nullptr;
  }
  // Lists the top level alone, in display order, with a dash for a separator, so one comparison
  // checks both the items and their grouping.
  QStringList itemNames(QMenu* menu) {
    QStringList names;
    for (QAction* a : menu->actions()) names << (a->isSeparator() ? "-" : a->objectName());
    return names;
  }

  // Stands for the drives of the machine during a test and is removed with the fixture.
  platform::testing::TempRoot root_;
  TScriptedPrompter prompter_;
  std::unique_ptr<TfView2> panel_;
};

TEST_F(View2MenuTest, TheMenuHoldsVideoDataCamerasCommandsAndTheEditor) {
  commands({{"Ping", "C:\\Tools\\my tools\\probe", "<ip>"}, {"Web", "web.exe", ""}});
  QMenu* menu = menuOf(2);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(itemNames(menu), QStringList({"miVideoData", "miCameras", "-", "miCommand1",
                                          "miCommand2", "-", "miEditMenu"}));
  QMenu* cameras = item(menu, "miCameras")->menu();
  ASSERT_NE(cameras, nullptr);
  const QString camera = Glb::SharedText(217);
  ASSERT_EQ(cameras->actions().size(), 2);
  EXPECT_EQ(cameras->actions()[0]->text(), FormatText(camera, {1}) + " [701]");
  // Camera 2 has the id 0, so a question mark takes the place of the number.
  EXPECT_EQ(cameras->actions()[1]->text(), FormatText(camera, {2}) + " [?]");
  EXPECT_EQ(menu->actions()[0]->text(), Txt(897));
  EXPECT_EQ(menu->actions().back()->text(), Txt(234));
  EXPECT_EQ(item(menu, "miCommand1")->text(), "Ping");
  // Items without data are passed over. The others, those of the camera menu included, must carry
  // the object's number, by which they find the object again after the tiles have moved.
  for (QAction* a : menu->findChildren<QAction*>()) {
    if (a->isSeparator() || !a->data().isValid()) continue;
    EXPECT_EQ(a->data().toInt(), 2) << "the ac_id";
  }

  menu = menuOf(1);
  ASSERT_NE(menu, nullptr);
  // The separator that follows the camera menu for Bravo is gone too, so the menu does not start a
  // group with nothing before it.
  EXPECT_EQ(itemNames(menu),
            QStringList({"miVideoData", "miCommand1", "miCommand2", "-", "miEditMenu"}))
      << "no cameras: no camera menu";
}

// A "Count" beyond the commands written (a damaged value) reads only those.
TEST_F(View2MenuTest, AHugeCountReadsOnlyTheCommandsWritten) {
  commands({{"Ping", "C:\\Tools\\my tools\\probe", "<ip>"}, {"Web", "web.exe", ""}});
  reg::RegKey key;
  ASSERT_EQ(key.open(reg::Hive::CurrentUser, userCommands::kKey), reg::kErrorSuccess);
  // Set after the list is saved, so two real commands stand beside a count of 99999999.
  ASSERT_EQ(key.setString("Count", "99999999"), reg::kErrorSuccess);
  QMenu* menu = menuOf(1);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(itemNames(menu),
            QStringList({"miVideoData", "miCommand1", "miCommand2", "-", "miEditMenu"}));
}

// Each right-click builds the menu afresh: the camera menu of the last one
// is freed with its items, so exactly one is left.
TEST_F(View2MenuTest, ASecondRightClickLeavesOneCameraMenu) {
  QMenu* menu = menuOf(2);
  ASSERT_NE(menu, nullptr);
  // A QPointer turns null when its object is deleted, which makes the freeing visible without
  // touching freed memory.
  const QPointer<QMenu> first = item(menu, "miCameras")->menu();
  ASSERT_FALSE(first.isNull());
  ASSERT_NE(menuOf(2), nullptr);
  // An object given to deleteLater is deleted only when its posted event is handled. The test is
  // not inside an event loop here, so it sends those events itself.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "the last camera menu is freed";
  // The searches include grandchildren, so an old camera menu or item still hanging somewhere
  // below the menu would raise the count to 2.
  EXPECT_EQ(menu->findChildren<QMenu*>().size(), 1);
  EXPECT_EQ(menu->findChildren<QAction*>("miCameras").size(), 1);
  EXPECT_EQ(menu->findChildren<QAction*>("miCamera1").size(), 1);
  QAction* cameras = item(menu, "miCameras");
  ASSERT_NE(cameras, nullptr);
  // Being a child of the menu is not enough to be shown; the item must also be in its action list.
  EXPECT_TRUE(menu->actions().contains(cameras));
}

TEST_F(View2MenuTest, NoMenuOnAnIconOrForAnObjectListedTwice) {
  rightClick(iconPoint(indexOf(1)));
  EXPECT_TRUE(panel_->PopupMenu() == nullptr || !panel_->PopupMenu()->isVisible());
  // Only the table changes and the panel is not reloaded, so Charlie still has one tile to click.
  // The menu can be refused only because the click itself looks at the rows.
  exec("insert into atm_list (ac_id, name) values (3, 'Charlie again')");
  EXPECT_EQ(menuOf(3), nullptr);
}

TEST_F(View2MenuTest, ShiftClickMarksTheTileUnderThePress) {
  QWidget* vp = panel_->Grid()->viewport();
  const int bravo = indexOf(2);
  // A shift-click toggles the mark: this one sets it, and the second one on the same tile further
  // down takes it away.
  QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, tilePoint(bravo));
  EXPECT_TRUE(panel_->Logic().Tiles()[size_t(bravo)].Marked);
  QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, tilePoint(indexOf(3)));
  EXPECT_FALSE(panel_->Logic().Tiles()[size_t(indexOf(3))].Marked) << "a plain click marks nothing";
  QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, tilePoint(bravo));
  EXPECT_FALSE(panel_->Logic().Tiles()[size_t(bravo)].Marked);
  // Index 5 lies beyond the three tiles, whose indexes are 0 to 2, so the click meets an empty
  // place and must change no mark.
  QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, tilePoint(5));
  for (const auto& t : panel_->Logic().Tiles()) EXPECT_FALSE(t.Marked) << "past the last tile";
}

// Each menu item and toolbar button in turn, with what it must do.
TEST_F(View2MenuTest, EachMenuItemAndButtonDoesWhatItSays) {
  commands({{"Probe", "C:\\Tools\\my tools\\probe", "-t <ip> -v"}});
  // Builds a fresh menu and runs one item by its name. The menu is hidden first, so that it is not
  // still open when the item shows a window. A failed ASSERT leaves only this lambda, and the test
  // goes on.
  auto trigger = [&](int ac, const QString& name) {
    QMenu* menu = menuOf(ac);
    ASSERT_NE(menu, nullptr);
    QAction* a = item(menu, name);
    ASSERT_NE(a, nullptr) << name.toStdString();
    menu->hide();
    a->trigger();
  };
  auto click = [&](const char* button) {
    auto* b = panel_->findChild<QToolButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
  };
  const QString title = "Bravo \"B\" - " + FormatText(Glb::SharedText(217), {1}) + " [701]";

  // Live video refused while archives are forbidden.
  Globals().ArchiveForbidden = true;
  trigger(2, "miCamera1");
  EXPECT_EQ(prompter_.messageTexts(), QStringList{Txt(218)});
  EXPECT_TRUE(readRecord("livepane").empty());
  Globals().ArchiveForbidden = false;

  // Live video: after the warning, the viewer with the link, the camera id,
  // the frame rate and the title, each one argument.
  prompter_.clear();
  panel_->SetFrameRate(15);
  // The answer is laid ready beforehand, because the item asks during the trigger call and does
  // not return until it has one.
  prompter_.answerMessage(TModalResult::OK);
  trigger(2, "miCamera1");
  EXPECT_EQ(prompter_.messageTexts(), QStringList{Txt(898)});
  // The record puts each argument in its own brackets, so a link name or title broken at a space
  // or a quote would show as extra brackets.
  EXPECT_TRUE(waitForRecord(
      "livepane", "started [link \"two\" x] [701] [15] [" + title.toStdString() + "]",
      kPatienceMs));
  ASSERT_EQ(panel_->ViewerProcesses.size(), 1u);
  EXPECT_TRUE(platform::process::isAlive(pid_t(panel_->ViewerProcesses[0].pid)))
      << "the viewer stays until the console closes it";

  // The item names its object: a reload that moves the tile meanwhile
  // changes nothing.
  QMenu* menu = menuOf(2);
  ASSERT_NE(menu, nullptr);
  QAction* camera1 = item(menu, "miCamera1");
  menu->hide();
  // Aardvark sorts before the others and moves Bravo from index 1 to 2 while the item is still
  // held. An item that remembered the index would now start Alpha's video.
  atm(4, "Aardvark");
  panel_->UpdateView();
  ASSERT_EQ(indexOf(2), 2);
  prompter_.answerMessage(TModalResult::OK);
  camera1->trigger();
  // The second viewer writes its line in its own time, so the count is waited for before the two
  // lines are compared.
  ASSERT_TRUE(waitFor([] { return readRecord("livepane").size() == 2; }, kPatienceMs));
  EXPECT_EQ(readRecord("livepane")[1], readRecord("livepane")[0]) << "Bravo's camera again";
  exec("delete from atm_list where ac_id=4");
  panel_->UpdateView();

  // A camera without an id.
  prompter_.clear();
  // With the warning off, the message about the missing id must be the only one.
  panel_->SetWarnBeforeLive(false);
  trigger(2, "miCamera2");
  EXPECT_EQ(prompter_.messageTexts(), QStringList{Txt(220)});

  // The operator's command gets the link's name as one argument.
  trigger(2, "miCommand1");
  // The name replaces <ip> inside a line that is split at spaces, yet its own spaces and quotes do
  // not split it: three arguments arrive, not five.
  EXPECT_TRUE(waitForRecord("probe", "started [-t] [link \"two\" x] [-v]", kPatienceMs));
  trigger(3, "miCommand1");
  EXPECT_TRUE(waitForRecord("probe", "started [-t] [127.0.0.1] [-v]", kPatienceMs))
      << "rs232: the local address";

  // The editor opens modally with the commands.
  ModalWatch editor([](QWidget* w) {
    auto* grid = w->findChild<QTableWidget*>("tvMenu");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 1);
  });
  trigger(2, "miEditMenu");
  EXPECT_EQ(editor.seen(), "fEditPopUpMenu");
  // The editor is still held by the panel after it has closed.
  EXPECT_NE(panel_->MenuEditor(), nullptr);

  // The video data of the object opens modally; a reload follows when it
  // had files to watch.
  int before = panel_->Reloads();
  ModalWatch files({});
  trigger(2, "miVideoData");
  EXPECT_EQ(files.seen(), "fVideodata");
  EXPECT_EQ(panel_->Reloads(), before) << "nothing to watch: no reload";

  // The ignore toggle without marks, then with two marked objects.
  prompter_.clear();
  click("tbCutIgnore");
  EXPECT_EQ(prompter_.messageTexts(), QStringList{Txt(186)});
  std::vector<std::pair<int, bool>> told;
  // Notes whom the panel reports and which list it was showing at that moment; false means the
  // analysed objects.
  panel_->OnIgnoreChanged = [&](TfView2&, int ac, bool showing) { told.push_back({ac, showing}); };
  panel_->ToggleMark(indexOf(1));
  panel_->ToggleMark(indexOf(3));
  prompter_.clear();
  prompter_.answerMessage(TModalResult::Yes);
  // Counted before the click, so that two objects changed together can be shown to cost one reload
  // and not two.
  const int reloads = panel_->Reloads();
  click("tbCutIgnore");
  EXPECT_EQ(prompter_.messageTexts(), QStringList{FormatText(Txt(187), {Txt(188)})});
  EXPECT_EQ(told, (std::vector<std::pair<int, bool>>{{1, false}, {3, false}}));
  EXPECT_EQ(scalar("select string_agg(ai_ac_id::text, ',' order by ai_ac_id) from atm_ignore")
                .toString(),
            "1,3");
  EXPECT_EQ(panel_->Reloads(), reloads + 1);
  ASSERT_EQ(panel_->Logic().Tiles().size(), 1u) << "only Bravo is analysed";

  // The ignored objects: marks cleared, one reload.
  panel_->ToggleMark(0);
  click("tbIgnore");
  EXPECT_EQ(panel_->Logic().Tiles().size(), 2u);
  for (const auto& t : panel_->Logic().Tiles()) EXPECT_FALSE(t.Marked);
  // Still measured from the count taken before the ignore click: one reload for that click and one
  // for this.
  EXPECT_EQ(panel_->Reloads(), reloads + 2);

  // The legend and the object card open modally.
  ModalWatch legend({});
  click("tbLegend");
  EXPECT_EQ(legend.seen(), "fLegend2");
  ModalWatch card({});
  click("tbShowDetails");
  EXPECT_EQ(card.seen(), "fShowDetails");
}

// An object entered without a name has its live video and its video
// data like any other: the items find its tile by its number.
TEST_F(View2MenuTest, AnObjectWithoutANameHasItsVideoAndItsVideoData) {
  exec("insert into atm_list (ac_id, name, camcnt, cam11, camid11) values (5, null, 1, 1, 705);"
       "insert into atm_ray_name (ac_id, ht_id, rayname) values (5, 2, 'link five')");
  // The row was added after the panel had loaded, so it has no tile until this reload.
  panel_->UpdateView();
  ASSERT_GE(indexOf(5), 0);
  panel_->SetWarnBeforeLive(false);
  panel_->SetFrameRate(15);
  // The title starts with the dash, because the missing name counts as an empty one.
  const QString title = " - " + FormatText(Glb::SharedText(217), {1}) + " [705]";
  const struct {
    const char* item;
    QString modal;   // the window it opens modally, empty: none
    QString viewer;  // the viewer's record, empty: none
  } cases[] = {
      {"miCamera1", "", "started [link five] [705] [15] [" + title + "]"},
      {"miVideoData", "fVideodata", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    QMenu* menu = menuOf(5);
    ASSERT_NE(menu, nullptr);
    QAction* a = item(menu, c.item);
    ASSERT_NE(a, nullptr);
    menu->hide();
    // A new watch for each case. The one for live video sees no window and keeps polling, so it
    // has to be gone before the next case opens its own.
    ModalWatch window({});
    a->trigger();
    EXPECT_EQ(window.seen(), c.modal);
    if (!c.viewer.isEmpty()) {
      EXPECT_TRUE(waitForRecord("livepane", c.viewer.toStdString(), kPatienceMs));
    }
  }
  EXPECT_TRUE(prompter_.messageTexts().isEmpty())
      << prompter_.messageTexts().join("|").toStdString();
}

TEST_F(View2MenuTest, TheViewersStartedCloseWhenTheMainWindowAsks) {
  panel_->SetWarnBeforeLive(false);
  QMenu* menu = menuOf(2);
  ASSERT_NE(menu, nullptr);
  menu->hide();
  menu->findChild<QAction*>("miCamera1")->trigger();
  ASSERT_EQ(panel_->ViewerProcesses.size(), 1u);
  const qint64 pid = panel_->ViewerProcesses[0].pid;
  // The call returns how many windows it reached. The viewer needs a moment to open its window, so
  // it is repeated until the answer is 1.
  ASSERT_TRUE(waitFor([&] { return PostToProcessWindows(pid, 0x0010) == 1; }, kPatienceMs));
  EXPECT_TRUE(waitForRecord("livepane", "closed", kPatienceMs));
  EXPECT_EQ(platform::process::waitForExit(pid_t(pid), kPatienceMs).state,
            platform::process::WaitState::exited);
  // The process has ended and its number may be given to another one, so TearDown must not find it
  // in the list.
  panel_->ViewerProcesses.clear();
}

TEST_F(View2MenuTest, TablesOpenTheirWindowAsAPickListAndHideTheLastOne) {
  TMainStandIn main;
  auto* tables = panel_->findChild<QToolButton*>("btTables");
  ASSERT_NE(tables, nullptr);
  auto pick = [&](const char* name) {
    QAction* a = tables->menu()->findChild<QAction*>(name);
    ASSERT_NE(a, nullptr) << name;
    a->trigger();
  };
  pick("miOwners");
  pick("miTypeATM");
  pick("miRequest");
  EXPECT_EQ(main.asked, QStringList({"atm_owner", "atm_model", "fRequest"}));
  for (const char* name : {"atm_owner", "atm_model", "fRequest"}) {
    ASSERT_TRUE(main.forms.count(name));
    EXPECT_EQ(main.forms[name]->picks, QList<int>{0}) << name << ": a pick with key 0";
  }
  // The panel keeps the last window asked for, here the third one.
  EXPECT_EQ(panel_->RefWindow(), main.forms["fRequest"].get());
  EXPECT_FALSE(main.forms["atm_owner"]->isVisible()) << "hidden, and still there";
}

TEST_F(View2MenuTest, ATableOpensAsAModalPickOfTheRealListWindow) {
  // Starts from an empty list of forms, so the windows come from the registrations made on the
  // next line and not from an earlier test.
  uForms::ClearRegistrations();
  RegisterReferenceForms(dm_);
  {
    // The inner block ends the main window before the forms are freed below.
    TfMain main(dm_);
    QAction* owners =
        panel_->findChild<QToolButton*>("btTables")->menu()->findChild<QAction*>("miOwners");
    ModalWatch first({});
    owners->trigger();
    EXPECT_EQ(first.seen(), "atm_owner");
    QPointer<QWidget> window = panel_->RefWindow();
    ASSERT_NE(window, nullptr);
    ModalWatch second({});
    owners->trigger();
    EXPECT_EQ(second.seen(), "atm_owner");
    // The second pick must come back with the very window of the first, not with a new one of the
    // same name.
    EXPECT_EQ(panel_->RefWindow(), window.data()) << "the factory's window, reused";
    EXPECT_TRUE(prompter_.messageTexts().isEmpty())
        << prompter_.messageTexts().join("|").toStdString();
  }
  uForms::FreeForms();
  uForms::ClearRegistrations();
}

// The pick of a table stands in the centre of the screen, whether the
// factory has just made the list window or the operator had it open as an
// MDI child; that child gets its window back where it stood.
TEST_F(View2MenuTest, ATablesPickIsCentredOnTheScreen) {
  uForms::ClearRegistrations();
  RegisterReferenceForms(dm_);
  {
    TfMain main(dm_);
    main.resize(900, 700);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    const struct {
      const char* item;
      const char* form;
      bool openFirst;  // through the main window, as an MDI child
    } cases[] = {
        {"miOwners", "atm_owner", false},
        {"miExecType", "atm_form", true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.form);
      // Stays null when the list was not opened first. Otherwise it shows whether the MDI frame
      // survived while its list was away.
      QPointer<QMdiSubWindow> sub;
      if (c.openFirst) {
        QWidget* list = main.FindFormByName(c.form, true);
        ASSERT_NE(list, nullptr);
        sub = qobject_cast<QMdiSubWindow*>(list->parentWidget());
        ASSERT_NE(sub, nullptr);
        // The corner is far from the centre, so a pick that left the list where it stood, or a
        // frame put back elsewhere, would be noticed.
        sub->move(0, 0);
      }
      QPoint shownCentre;
      // The position is taken while the window is up, because afterwards the list may be back
      // inside its MDI frame.
      ModalWatch pick([&](QWidget* w) { shownCentre = w->frameGeometry().center(); });
      panel_->findChild<QToolButton*>("btTables")->menu()->findChild<QAction*>(c.item)->trigger();
      ASSERT_EQ(pick.seen(), c.form);
      // Centred before it shows; the frame it gets then adds its width.
      EXPECT_LE(std::abs(shownCentre.x() - centre.x()), 3) << shownCentre.x();
      EXPECT_LE(std::abs(shownCentre.y() - centre.y()), 3) << shownCentre.y();
      if (!c.openFirst) continue;
      ASSERT_NE(sub, nullptr);
      // After the pick the list is inside the same frame again, and the frame has not moved.
      EXPECT_EQ(panel_->RefWindow()->parentWidget(), sub.data());
      EXPECT_EQ(sub->pos(), QPoint(0, 0));
    }
    EXPECT_TRUE(prompter_.messageTexts().isEmpty())
        << prompter_.messageTexts().join("|").toStdString();
  }
  uForms::FreeForms();
  uForms::ClearRegistrations();
}

TEST_F(View2MenuTest, ATilesFailuresOpenInTheDecodingWindowWhichIsReused) {
  const int fa = failure(1, -30, kOpen);
  cause(fa, 1, 3, -30, kOpen);
  panel_->UpdateView();
  // A copy, since the panel's own list can be replaced by a reload while the test still needs
  // these values.
  const TATMParam tile = panel_->Logic().Tiles()[size_t(indexOf(1))];
  ASSERT_NE(tile.Cause3, 0);
  bool showing = false;
  // Asked while the window is open, inside the blocking call; the last line of the test checks the
  // opposite state.
  ModalWatch first([&](QWidget*) { showing = panel_->IsFailWindowShowing(); });
  panel_->ShowAtmFail(tile);
  EXPECT_EQ(first.seen(), "fAtmFail");
  EXPECT_TRUE(showing);
  QDialog* window = panel_->FailWindow();
  ModalWatch clicked({});
  // A plain click beside the icons of a tile with failures leads to the same window as the direct
  // call.
  QTest::mouseClick(panel_->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    tilePoint(indexOf(1)));
  EXPECT_EQ(clicked.seen(), "fAtmFail") << "a click away from the icons";
  ModalWatch second({});
  panel_->ShowAtmFail(tile);
  EXPECT_EQ(panel_->FailWindow(), window);
  TATMParam dark = tile;
  // Cause3 was the only thing lit, so with 0 the tile has nothing to decode and the call returns
  // without a window.
  dark.Cause3 = 0;
  panel_->ShowAtmFail(dark);  // nothing lit: nothing opens
  EXPECT_FALSE(panel_->IsFailWindowShowing());
}

// A tile's failure rows: (cause rows) -> the decoding window pages (its
// bottom panel shows) once they fill the query's 200 rows.
TEST_F(View2MenuTest, TheDecodingWindowPagesFromTwoHundredRows) {
  const struct {
    int causes;
    bool paged;
  } cases[] = {{199, false}, {200, true}, {201, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.causes);
    exec("delete from fail_cause; delete from fail_atm");
    const int fa = failure(1, -300, kOpen);
    // Writes all the rows in one statement, each starting one second after the last and all with
    // the open end date, so every one of them belongs to the tile's present failure.
    exec(QString("insert into fail_cause (fa_id, ac_id, c_id, bd, ed) select %1, 1, 3,"
                 " timestamp %2 + g * interval '1 second', '30000101' from generate_series(1, %3)"
                 " as g")
             .arg(fa)
             .arg(ts(-300))
             .arg(c.causes));
    panel_->UpdateView();
    const TATMParam tile = panel_->Logic().Tiles()[size_t(indexOf(1))];
    ASSERT_NE(tile.Cause3, 0);
    // Stays empty when the panel plBottom is not found. An empty value equals neither true nor
    // false, so a missing panel fails the unpaged case as well.
    std::optional<bool> paged;
    ModalWatch watch([&](QWidget* w) {
      // Read while the window is open, since the parts of a closed window always count as not
      // visible.
      if (QWidget* bottom = w->findChild<QWidget*>("plBottom")) paged = bottom->isVisible();
    });
    panel_->ShowAtmFail(tile);
    ASSERT_EQ(watch.seen(), "fAtmFail");
    EXPECT_EQ(paged, c.paged);
  }
}

// The command editor on its own.
TEST_F(View2MenuTest, TheEditorsButtonsAddEditAndDelete) {
  commands({{"One", "one.exe", "1"}, {"Two", "two.exe", "2"}, {"Three", "three.exe", "3"}});
  // Created after the commands are saved, so it opens with three rows.
  TfEditPopUpMenu editor;
  editor.show();
  auto* grid = editor.tvMenu();
  auto button = [&](const char* name) { return editor.findChild<QToolButton*>(name); };
  auto edit = [&](const char* name) { return editor.findChild<QLineEdit*>(name); };
  auto panel = [&](const char* name) { return editor.findChild<QWidget*>(name); };
  ASSERT_EQ(grid->rowCount(), 3);
  EXPECT_FALSE(panel("BottomPanel")->isVisible());

  button("spAppend")->click();
  EXPECT_TRUE(panel("BottomPanel")->isVisible());
  EXPECT_FALSE(panel("NavigatorPanel")->isVisible());
  // This name is taken by the menu's own camera caption, so the editor hides its OK button
  // although both fields are filled.
  edit("edName")->setText(Glb::SharedText(233));
  edit("edPath")->setText("x.exe");
  EXPECT_FALSE(button("spOk")->isVisible()) << "the cameras' caption";
  edit("edName")->setText("Four");
  EXPECT_TRUE(button("spOk")->isVisible());
  // The file dialog is answered by the prompter, so the path has to be waiting before the button
  // is clicked.
  prompter_.answerFile(QString("C:\\Tools\\four.exe"));
  editor.findChild<QToolButton*>("edPathButton")->click();
  EXPECT_EQ(edit("edPath")->text(), "C:\\Tools\\four.exe");
  button("spOk")->click();
  EXPECT_FALSE(panel("BottomPanel")->isVisible());
  ASSERT_EQ(grid->rowCount(), 4);
  EXPECT_EQ(grid->item(3, 0)->text(), "4");
  TUserCommand read;
  // Commands are numbered from 1, so the new fourth one is number 4 although its row index is 3.
  ASSERT_TRUE(userCommands::ReadOne(4, read));
  EXPECT_EQ(read, (TUserCommand{"Four", "C:\\Tools\\four.exe", ""}));

  // Row index 1 is command number 2, "Two".
  grid->selectRow(1);
  button("spEdit")->click();
  EXPECT_EQ(edit("edName")->text(), "Two");
  edit("edParams")->setText("22");
  button("sbCancel")->click();
  ASSERT_TRUE(userCommands::ReadOne(2, read));
  EXPECT_EQ(read.params, "2") << "cancel saves nothing";

  // The row is chosen again before each delete, so the test does not depend on what the step
  // before left selected.
  grid->selectRow(1);
  prompter_.answerMessage(TModalResult::Cancel);
  button("spDelete")->click();
  EXPECT_EQ(grid->rowCount(), 4);
  grid->selectRow(1);
  prompter_.answerMessage(TModalResult::OK);
  button("spDelete")->click();
  ASSERT_EQ(grid->rowCount(), 3);
  // The rows close up after the delete: Three moves to row index 1, and Four, formerly number 4,
  // is now number 3.
  EXPECT_EQ(grid->item(1, 1)->text(), "Three");
  EXPECT_EQ(grid->item(2, 0)->text(), "3");
  std::vector<TUserCommand> all;
  // Reads the stored list again, to show that the command is gone from the registry and not just
  // from the table.
  ASSERT_TRUE(userCommands::Load(all));
  EXPECT_EQ(all.size(), 3u);
}

}  // namespace
