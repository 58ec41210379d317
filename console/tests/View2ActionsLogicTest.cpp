// The control panel's actions without the window: the mouse rules, marks
// across reloads, the ignore list, the tile menu's cameras and live-video
// checks, the operator's commands and their editor's registry round trip.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ViewDatabase.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"
#include "uEditPopUpMenuLogic.h"
#include "uFormat.h"
#include "uPrompter.h"
#include "uProc.h"
#include "uUserCommands.h"
#include "uView2ActionsLogic.h"
#include "uView2Logic.h"
#include "uView2MenuLogic.h"

namespace reg = platform::registry;

namespace {

struct MouseCase {
  const char* name;
  Qt::MouseButton button;
  bool doubleClick;
  Qt::KeyboardModifiers mods;
  bool onTile;
  int hit;
  view2::TMouseEffect effect;
};

void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class MouseRule : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseRule, GivesItsEffect) {
  const MouseCase& c = GetParam();
  EXPECT_EQ(view2::MouseEffect(c.button, c.doubleClick, c.mods, c.onTile, c.hit), c.effect);
}

using E = view2::TMouseEffect;
INSTANTIATE_TEST_SUITE_P(
    Grid, MouseRule,
    ::testing::Values(
        MouseCase{"ShiftClickMarks", Qt::LeftButton, false, Qt::ShiftModifier, true, 0,
                  E::ToggleMark},
        MouseCase{"ShiftClickOnAnIconMarksToo", Qt::LeftButton, false, Qt::ShiftModifier, true, 3,
                  E::ToggleMark},
        MouseCase{"ShiftClickPastTheLastTile", Qt::LeftButton, false, Qt::ShiftModifier, false, 0,
                  E::None},
        MouseCase{"ClickOpensDetails", Qt::LeftButton, false, Qt::NoModifier, true, 2,
                  E::DetailInfo},
        MouseCase{"DoubleClickOpensDetails", Qt::LeftButton, true, Qt::ShiftModifier, true, 0,
                  E::DetailInfo},
        MouseCase{"RightAwayFromIconsOpensTheMenu", Qt::RightButton, false, Qt::NoModifier, true,
                  0, E::Menu},
        MouseCase{"RightOnAnIconOpensNothing", Qt::RightButton, false, Qt::NoModifier, true, 1,
                  E::None},
        MouseCase{"RightOnAnEmptyCell", Qt::RightButton, false, Qt::NoModifier, false, 0,
                  E::None},
        MouseCase{"MiddleButton", Qt::MiddleButton, false, Qt::NoModifier, true, 0, E::None}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RefItems, EachTagAsksForItsForm) {
  const std::map<std::string, QString> expected = {
      {"miRequest", "fRequest"},          {"miOwners", "atm_owner"},
      {"miExecType", "atm_form"},         {"miServiceType", "atm_service_type"},
      {"miNetOperators", "atm_link_operator"}, {"miNetChannels", "atm_link"},
      {"miVeltProStatus", "atm_status"},  {"miIncassType", "atm_cash_type"},
      {"miServiceFirms", "atm_service_company"}, {"miAccessLvl", "atm_access_level"},
      {"miSettingsExt", "atm_ext_desc"},  {"miViewType", "atm_decis_type"},
      {"miTypeATM", "atm_model"}};
  ASSERT_EQ(view2::RefItems().size(), expected.size());
  for (const auto& item : view2::RefItems())
    EXPECT_EQ(view2::RefFormName(item.tag), expected.at(item.name)) << item.name;
  EXPECT_TRUE(view2::RefFormName(-1).isEmpty()) << "the separator";
}

struct ArgvCase {
  const char* name;
  QString params;
  QString address;
  QStringList args;  // after the program
};

void PrintTo(const ArgvCase& c, std::ostream* os) { *os << c.name; }

class CommandArgv : public ::testing::TestWithParam<ArgvCase> {};

TEST_P(CommandArgv, KeepsTheAddressOneArgument) {
  const ArgvCase& c = GetParam();
  const QStringList argv =
      TView2MenuLogic::CommandArgv({"Ping", "ping", c.params}, c.address);
  ASSERT_FALSE(argv.isEmpty());
  EXPECT_EQ(argv.mid(1), c.args);
}

INSTANTIATE_TEST_SUITE_P(
    Params, CommandArgv,
    ::testing::Values(
        ArgvCase{"Plain", "-n 3 <ip>", "10.0.0.7", {"-n", "3", "10.0.0.7"}},
        ArgvCase{"OnlyTheFirstMarkIsReplaced", "<ip> <ip>", "10.0.0.7", {"10.0.0.7", "<ip>"}},
        ArgvCase{"MarkInsideAWord", "--host=<ip>:80", "h", {"--host=h:80"}},
        ArgvCase{"AddressWithBlanksAndAQuote", "-t <ip> -v", "my \"ray\" name",
                 {"-t", "my \"ray\" name", "-v"}},
        ArgvCase{"QuotedParameterStaysWhole", "\"a b\" <ip>", "x", {"a b", "x"}},
        ArgvCase{"MarkIsCaseExact", "<IP>", "x", {"<IP>"}},
        ArgvCase{"NoParameters", "", "x", {}}),
    [](const auto& param) { return std::string(param.param.name); });

class View2ActionsDb : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    if (HasFatalFailure()) return;
    exec("delete from atm_ray_name");
    logic_ = std::make_unique<TView2Logic>(dm_);
    setPrompter(&prompter_);
  }
  void TearDown() override {
    setPrompter(nullptr);
    ViewDatabase::TearDown();
  }
  int indexOf(int ac) {
    for (size_t i = 0; i < logic_->Tiles().size(); ++i)
      if (logic_->Tiles()[i].AcId == ac) return int(i);
    return -1;
  }
  std::vector<int> ignored() {
    std::vector<int> out;
    QSqlQuery q(dm_.cBase().database());
    EXPECT_TRUE(q.exec("select ai_ac_id from atm_ignore order by ai_ac_id"));
    while (q.next()) out.push_back(q.value(0).toInt());
    return out;
  }
  // An empty file where the console looks for the viewer.
  static QString installViewer() {
    const QString viewer = CPr::NativePath("C:\\Halvo\\system\\livepane.exe");
    QDir().mkpath(QFileInfo(viewer).absolutePath());
    QFile(viewer).open(QIODevice::WriteOnly);
    return viewer;
  }
  QString log() {
    QString text;
    for (const QString& name : QDir(dir_.path()).entryList({"*.log"}, QDir::Files)) {
      QFile f(dir_.filePath(name));
      if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
  }

  platform::testing::TempRoot root_;
  TScriptedPrompter prompter_;
  std::unique_ptr<TView2Logic> logic_;
};

TEST_F(View2ActionsDb, MarksFollowTheirObjectsWhenAReloadReordersTheTiles) {
  atm(10, "Bravo");
  atm(20, "Delta");
  logic_->LoadObj();
  logic_->SetMarked(indexOf(20), true);
  atm(30, "Alpha");  // sorts first: every tile moves on by one
  atm(40, "Charlie");
  logic_->UpdateView();
  ASSERT_EQ(logic_->Tiles().size(), 4u);
  for (const auto& t : logic_->Tiles()) EXPECT_EQ(t.Marked, t.AcId == 20) << t.AcId;
  EXPECT_EQ(indexOf(20), 3);
}

TEST_F(View2ActionsDb, IgnoringThreeMarkedObjectsWritesExactlyThoseThree) {
  for (int ac : {1, 2, 3, 4, 5}) atm(ac, QString("Object %1").arg(ac));
  exec("insert into atm_ignore (ai_ac_id) values (2)");  // already there
  logic_->LoadObj();
  for (int ac : {1, 3, 4}) logic_->SetMarked(indexOf(ac), true);
  std::vector<int> told;
  const auto moved = view2::MoveMarked(dm_, *logic_, false, [&](int ac) { told.push_back(ac); });
  EXPECT_EQ(moved, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(told, moved);
  EXPECT_EQ(ignored(), (std::vector<int>{1, 2, 3, 4}));
  for (const auto& t : logic_->Tiles()) EXPECT_FALSE(t.Marked);
}

TEST_F(View2ActionsDb, BackFromTheIgnoreListDeletesTheMarkedOnes) {
  for (int ac : {1, 2, 3, 4}) atm(ac, QString("Object %1").arg(ac));
  exec("insert into atm_ignore (ai_ac_id) values (1), (2), (3), (4)");
  logic_->SetShowIgnored(true);
  logic_->LoadObj();
  ASSERT_EQ(logic_->Tiles().size(), 4u);
  for (int ac : {1, 2, 4}) logic_->SetMarked(indexOf(ac), true);
  int calls = 0;
  const auto moved = view2::MoveMarked(dm_, *logic_, true, [&](int) { ++calls; });
  EXPECT_EQ(moved, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(ignored(), (std::vector<int>{3}));
}

TEST_F(View2ActionsDb, CameraItemsComeFromTheirColumns) {
  atm(7, "Kiosk");
  // Cameras 1 .. 10 in cam11 .. cam20, 11 and 12 in cam41 and cam42.
  exec("update atm_list set camcnt=12, cam11=1, camid11=501, cam12=0, camid12=502,"
       " camid13=0, cam41=1, camid41=541, cam42=1, camid42=542 where ac_id=7");
  TView2MenuLogic menu(dm_);
  QSqlRecord row;
  ASSERT_TRUE(menu.ObjectRow(7, row));
  TATMParam tile;
  tile.AcId = 7;
  const auto items = view2::CameraItems(row, tile);
  ASSERT_EQ(items.size(), 12u);
  const QString camera = Glb::SharedText(217);
  EXPECT_EQ(items[0].caption, FormatText(camera, {1}) + " [501]");
  EXPECT_EQ(items[0].picture, view2::kCameraWorks);
  EXPECT_EQ(items[1].picture, view2::kCameraDown) << "cam12 does not work";
  EXPECT_EQ(items[2].caption, FormatText(camera, {3}) + " [?]");
  EXPECT_EQ(items[10].camId, 541);
  EXPECT_EQ(items[11].camId, 542);
  tile.Cause20 = 4;  // the video link is down: every camera shows so
  for (const auto& item : view2::CameraItems(row, tile)) EXPECT_EQ(item.picture, view2::kCameraDown);
}

TEST_F(View2ActionsDb, CameraCountIsCutToTheColumnsThereAre) {
  atm(7, "Kiosk");
  atm(8, "Kiosk 2");
  exec("update atm_list set camcnt=40, camid62=932 where ac_id=7");
  TView2MenuLogic menu(dm_);
  QSqlRecord row;
  ASSERT_TRUE(menu.ObjectRow(7, row));
  const auto items = view2::CameraItems(row, TATMParam{});
  ASSERT_EQ(items.size(), size_t(view2::kMaxCameras));
  EXPECT_EQ(items.back().camId, 932);
  ASSERT_TRUE(menu.ObjectRow(8, row));
  EXPECT_TRUE(view2::CameraItems(row, TATMParam{}).empty()) << "CamCnt NULL: no cameras";
  exec("insert into atm_list (ac_id, name) values (8, 'Twice')");
  EXPECT_FALSE(menu.ObjectRow(8, row)) << "two rows: no menu";
  EXPECT_FALSE(menu.ObjectRow(99, row));
}

TEST_F(View2ActionsDb, CommandAddressIsTheVideoLinkUnlessRs232) {
  atm(1, "A");
  atm(2, "B");
  atm(3, "C");
  exec("insert into atm_ray_name (ac_id, ht_id, rayname) values (1, 2, '10.1.2.3'),"
       " (2, 2, 'RS232'), (3, 5, '10.9.9.9')");
  TView2MenuLogic menu(dm_);
  EXPECT_EQ(menu.CommandAddress(1), "10.1.2.3");
  EXPECT_EQ(menu.CommandAddress(2), "127.0.0.1");
  EXPECT_EQ(menu.CommandAddress(3), "127.0.0.1") << "another device's name";
}

struct LiveCase {
  const char* name;
  std::function<void(TATMParam&, view2::TLiveSettings&, TScriptedPrompter&)> arrange;
  int camera;
  int text;  // the refusal's text; 0: none shown
  bool start;
  bool asked;  // the warning before live video was shown
};

void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }

class LiveVideo : public View2ActionsDb, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(LiveVideo, ChecksInTheirOrder) {
  const LiveCase& c = GetParam();
  atm(5, "Branch \"North\" 5");
  exec("update atm_list set camcnt=2, cam11=1, camid11=777, camid12=0 where ac_id=5");
  exec("insert into atm_ray_name (ac_id, ht_id, rayname) values (5, 2, 'srv 9')");
  const QString viewer = installViewer();
  TATMParam tile;
  tile.AcId = 5;
  tile.ObjectName = "Branch \"North\" 5";
  view2::TLiveSettings settings{false, true, 12, "C:\\Halvo\\"};
  prompter_.answerMessage(TModalResult::OK);
  if (c.arrange) c.arrange(tile, settings, prompter_);
  const auto live = TView2MenuLogic(dm_).LiveVideo(tile, c.camera, settings);
  const QString expected = c.text == 223
                               ? FormatText(Txt(223), {QString("C:\\Elsewhere\\system\\livepane.exe")})
                           : c.text != 0 ? Txt(c.text)
                                         : QString();
  EXPECT_EQ(live.error, expected);
  EXPECT_EQ(live.start, c.start);
  bool asked = false;
  for (const auto& a : prompter_.asked()) asked = asked || a.text == Txt(898);
  EXPECT_EQ(asked, c.asked);
  if (c.start) {
    EXPECT_EQ(live.argv, QStringList({viewer, "srv 9", "777", "12",
                                      "Branch \"North\" 5 - " +
                                          FormatText(Glb::SharedText(217), {1}) + " [777]"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Checks, LiveVideo,
    ::testing::Values(
        LiveCase{"Starts", {}, 1, 0, true, true},
        LiveCase{"ArchiveForbidden",
                 [](auto&, auto& s, auto&) { s.archiveForbidden = true; }, 1, 218, false, false},
        LiveCase{"LinkDown", [](auto& tile, auto&, auto&) { tile.Cause2 = 3; }, 1, 219, false, false},
        LiveCase{"WarningCancelled",
                 [](auto&, auto&, auto& p) {
                   p.clear();
                   p.answerMessage(TModalResult::Cancel);
                 },
                 1, 0, false, true},
        LiveCase{"NoWarningWhenSwitchedOff",
                 [](auto&, auto& s, auto&) { s.warnBeforeLive = false; }, 1, 0, true, false},
        LiveCase{"CameraWithoutId", {}, 2, 220, false, true},
        LiveCase{"ViewerMissing",
                 [](auto&, auto& s, auto&) { s.hostFolder = "C:\\Elsewhere\\"; }, 1, 223, false,
                 true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(View2ActionsDb, LiveVideoNeedsOneVideoLinkThatIsNoSerialLine) {
  atm(5, "A");
  exec("update atm_list set camcnt=1, camid11=777 where ac_id=5");
  const QString viewer = installViewer();
  TATMParam tile;
  tile.AcId = 5;
  const view2::TLiveSettings settings{false, false, 0, "C:\\Halvo\\"};
  TView2MenuLogic menu(dm_);
  EXPECT_EQ(menu.LiveVideo(tile, 1, settings).error, Txt(221));
  exec("insert into atm_ray_name (ac_id, ht_id, rayname) values (5, 2, 'rs232')");
  EXPECT_EQ(menu.LiveVideo(tile, 1, settings).error, Txt(222));
  exec("delete from atm_list where ac_id=5");
  const auto gone = menu.LiveVideo(tile, 1, settings);
  EXPECT_FALSE(gone.start);
  EXPECT_TRUE(gone.error.isEmpty()) << "an object gone meanwhile answers nothing";
}

TEST_F(View2ActionsDb, TheEditorsListMakesTheRoundTripThroughTheRegistry) {
  TEditPopUpMenuLogic editor;
  editor.LoadCommands();
  EXPECT_TRUE(editor.Rows().empty()) << "no key: an empty list";
  reg::RegKey key;
  EXPECT_NE(key.open(reg::Hive::CurrentUser, userCommands::kKey), reg::kErrorSuccess);
  const std::vector<TUserCommand> three = {
      {"Ping", "C:\\Tools\\ping.exe", "-n 3 <ip>"},
      {"Telnet", "C:\\Program Files\\telnet.exe", "<ip> 23"},
      {"Web", "C:\\Tools\\web.exe", "http://<ip>/"}};
  QString error;
  for (const auto& c : three) {
    editor.BeginAdd();
    ASSERT_TRUE(editor.Apply(c, error)) << error.toStdString();
  }
  std::vector<TUserCommand> read;
  ASSERT_TRUE(userCommands::Load(read));
  EXPECT_EQ(read, three);
  TUserCommand edited;
  ASSERT_TRUE(editor.BeginEdit(0, edited));
  edited.params = "-n 5 <ip>";
  ASSERT_TRUE(editor.Apply(edited, error));
  ASSERT_TRUE(editor.Delete(1, error));
  ASSERT_TRUE(userCommands::Load(read));
  EXPECT_EQ(read, (std::vector<TUserCommand>{edited, three[2]}));
  TUserCommand stale;
  ASSERT_TRUE(userCommands::ReadOne(3, stale));
  EXPECT_EQ(stale, three[2]) << "index 3 stays, Count no longer reaches it";
  TEditPopUpMenuLogic again;
  again.LoadCommands();
  EXPECT_EQ(again.Rows(), read);
}

TEST_F(View2ActionsDb, ACommandNamedAsTheCameraMenuOrWithoutProgramIsRefused) {
  TEditPopUpMenuLogic editor;
  editor.LoadCommands();
  struct Case {
    QString caption, path;
    bool ok;
  } cases[] = {{Glb::SharedText(233), "x.exe", false},
               {"", "x.exe", false},
               {"Ping", "", false},
               {"Ping", "x.exe", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(TEditPopUpMenuLogic::CanApply(c.caption, c.path), c.ok) << c.caption.toStdString();
    QString error;
    editor.BeginAdd();
    EXPECT_EQ(editor.Apply({c.caption, c.path, ""}, error), c.ok);
  }
  EXPECT_EQ(editor.Rows().size(), 1u);
}

TEST_F(View2ActionsDb, ADamagedCountIsTakenAsNoCommandsAndLogged) {
  for (const char* count : {"abc", "-2", ""}) {
    reg::RegKey key;
    ASSERT_EQ(key.create(reg::Hive::CurrentUser, userCommands::kKey), reg::kErrorSuccess);
    key.setString("Count", count);
    key.setString("Descr_Menu_000001", "Ping");
    std::vector<TUserCommand> read{{"x", "y", "z"}};
    EXPECT_TRUE(userCommands::Load(read)) << count;
    EXPECT_TRUE(read.empty()) << count;
  }
  EXPECT_TRUE(log().contains("Count \"abc\"")) << log().toStdString();
}

TEST_F(View2ActionsDb, ACountBeyondTheCommandsWrittenReadsThoseAndIsLogged) {
  QString error;
  ASSERT_TRUE(userCommands::Save({{"Ping", "ping", ""}, {"Web", "web", ""}}, error));
  reg::RegKey key;
  ASSERT_EQ(key.open(reg::Hive::CurrentUser, userCommands::kKey), reg::kErrorSuccess);
  key.setString("Count", "99999999");
  std::vector<TUserCommand> read;
  ASSERT_TRUE(userCommands::Load(read));
  EXPECT_EQ(read.size(), 2u);
  int count = 0;
  ASSERT_TRUE(userCommands::ReadCount(count));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(log().contains("Count \"99999999\"")) << log().toStdString();
}

}  // namespace
