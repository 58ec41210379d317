// The setup commands of the ATM device page and the relay server's dialog
// buttons, on module objects made here over the stand-in platform, with the
// dialogs scripted through the module's dialog seam.

#include <functional>

#include "DialogSeam.h"
#include "RelayFixture.h"
#include "TesqCamRelay.h"
#include "TesqCamRelayDevice.h"
#include "dialogs/Dialogs.h"

namespace relaycfg::testing {
namespace {

// Drives the device and relay server objects directly through fill, command and apply, and checks
// what a pressed button leaves on the page and in the parameters. Dialogs and message boxes are
// answered by a script: a test sets a handler that edits the dialog's logic object and returns
// true to confirm. The page and the state message are shared by these steps, so a device must be
// opened before a button is pressed, and the parameters show a command's effect only once the page
// has been applied.
constexpr const char* kDevice = "CAMRELAY_C_DVC";

// Each dialog answers as its handler says (Cancel when none); every message
// box is recorded with its text and answered from `answer`.
struct ScriptedDialogs final : DialogSeam {
  std::function<bool(JournalDialogValues&)> journal;
  std::function<bool(SyncDialogLogic&)> sync;
  std::function<bool(LinkDialogLogic&)> link;
  std::function<bool(SensorDialogLogic&)> sensor;
  std::function<bool(CameraListLogic&)> cameras;
  std::vector<std::string> messages;
  int answer = platform::dialogs::kIdYes;
  // Counts the dialogs asked for, including those without a handler, so a test can tell a
  // cancelled dialog from one that was never reached. Message boxes are not counted.
  int opened = 0;

  template <class F, class T>
  bool run(F& handler, T& dialog) {
    ++opened;
    return handler ? handler(dialog) : false;
  }
  bool runJournal(JournalDialogValues& v) override { return run(journal, v); }
  bool runSync(SyncDialogLogic& d) override { return run(sync, d); }
  bool runLink(LinkDialogLogic& d) override { return run(link, d); }
  bool runSensor(SensorDialogLogic& d) override { return run(sensor, d); }
  bool runCameras(CameraListLogic& d) override { return run(cameras, d); }
  int message(const std::string& text, const std::string&, unsigned) override {
    messages.push_back(text);
    return answer;
  }
};

// The world has two computers: relay server 1 and grabber G1 belong to PC1, which the tests treat
// as this computer, and G2 belongs to PC2. Objects that must be filtered out go under parents of
// PC2.
class CommandFixture : public RelayFixture {
 protected:
  void SetUp() override {
    RelayFixture::SetUp();
    setDialogs(&dialogs_);
    vh::World& w = host_->world();
    w.addType("GRABBER", "SLAVE", "Grabber");
    w.addType("CAM", "GRABBER", "Camera");
    w.addType("GRAY", "GRABBER", "Sensor");
    w.addType("CAM_TITLE", "CAM", "Captioner");
    w.addObject("GRABBER", "G1", "Grabber one").params["parent_id"] = "PC1";
    w.addObject("GRABBER", "G2", "Grabber two").params["parent_id"] = "PC2";
    w.addObject("CAMRELAY_C", "1", "Relay one").params["parent_id"] = "PC1";
    device_ = std::make_unique<TesqCamRelayDevice>(&host_->host());
  }
  void TearDown() override {
    // The seam was given the address of a member, so it is cleared before the fixture dies; left
    // set, it would point at a destroyed object in the next test.
    setDialogs(nullptr);
    RelayFixture::TearDown();
  }
  void add(const std::string& type, const std::string& id, const std::string& parent,
           const vh::Params& params = {}) {
    vh::PlatformObject& o = host_->world().addObject(type, id, type + " " + id);
    for (const auto& [name, value] : params) o.params[name] = value;
    o.params["parent_id"] = parent;
  }
  // Cameras 3, 4 and 12 and sensors 21 to 23 hang under G1 and so belong to PC1; camera 8 under G2
  // must not be offered. T3 is a captioner under camera 3, which makes 3 the one camera that has
  // one.
  void platformWithCamerasAndSensors() {
    for (const char* id : {"3", "4", "12"}) add("CAM", id, "G1");
    add("CAM", "8", "G2");
    add("CAM_TITLE", "T3", "3");
    for (const char* id : {"21", "22", "23"}) add("GRAY", id, "G1");
  }
  // The device 30 with its defaults and the parameters given, as the
  // platform keeps it, with the page filled from it.
  void openDevice(const vh::Params& params) {
    add(kDevice, "30", "1");
    state_ = host_->stateOf(kDevice, "30");
    // Defaults go in first so that the test's parameters override them, and the page is filled
    // last so that it shows the merged result.
    device_->SetDefaults(state_.get());
    for (const auto& [name, value] : params) state_->SetParam(name.c_str(), value.c_str());
    device_->FillSetupPage(&page_, state_.get());
  }
  void press(int control) { device_->OnSetupCommand(&page_, control); }
  // Applies the page before reading, because until then a command's changes are not in the
  // parameters. After one call, further parameters can be read from state_ directly.
  std::string applied(const std::string& name) {
    device_->ApplySetupPage(&page_, state_.get());
    return state_->GetParam(name.c_str()).str();
  }

  ScriptedDialogs dialogs_;
  std::unique_ptr<TesqCamRelayDevice> device_;
  vh::SetupPage page_;
  std::unique_ptr<Msg> state_;
};

// --- sensors ---------------------------------------------------------------------

struct WarningCase {
  std::string name;
  bool cameras, sensors;
  int inUse;
  int control;
  std::string message;
};
// googletest finds PrintTo by argument-dependent lookup and so reports a failing case by its name
// instead of a byte dump.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }
class SensorWarningTest : public CommandFixture, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(SensorWarningTest, WarnsAndOpensNoDialog) {
  const WarningCase& c = GetParam();
  if (c.cameras) add("CAM", "3", "G1");
  if (c.sensors) add("GRAY", "21", "G1");
  vh::Params params;
  for (int n = 0; n < c.inUse; ++n) params.push_back({"showRay" + std::to_string(n), "1"});
  openDevice(params);
  // The change command needs a selected line: without one it ends silently, before any warning,
  // and its case would fail.
  page_.control(7056)->SetCurSel(0);
  press(c.control);
  EXPECT_EQ(dialogs_.opened, 0);
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{c.message});
}

// The cases fix the order of the checks: with neither cameras nor sensors in the tree the sensor
// warning comes, and with both present the sixteen used slots are the one reason left to refuse.
// Case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, SensorWarningTest,
    ::testing::Values(
        WarningCase{"sixteen_in_use", true, true, 16, 1154,
                    "В системе не может быть больше 16 датчиков"},
        WarningCase{"no_sensor_objects", true, false, 1, 1154,
                    "В дереве настроек \"Велтрейн\" нет лучей"},
        WarningCase{"no_sensor_objects_on_change", false, false, 1, 1159,
                    "В дереве настроек \"Велтрейн\" нет лучей"},
        WarningCase{"no_cameras", false, true, 1, 1154, "В дереве настроек \"Велтрейн\" нет камер"}),
    [](const auto& tc) { return tc.param.name; });

TEST_F(CommandFixture, ChangeWorksWithSixteenInUse) {
  platformWithCamerasAndSensors();
  vh::Params params;
  for (int n = 0; n < 16; ++n) params.push_back({"showRay" + std::to_string(n), "1"});
  openDevice(params);
  page_.control(7056)->SetCurSel(2);
  dialogs_.sensor = [](SensorDialogLogic& d) {
    EXPECT_EQ(d.kinds(), std::vector<int>{2});
    d.name = "NEW";
    d.captions = false;
    d.setFrames(false);
    return d.accept().close;
  };
  press(1159);
  EXPECT_EQ(dialogs_.opened, 1);
  EXPECT_EQ(applied("strTitle2"), "NEW");
  EXPECT_EQ(state_->GetParam("showRay2").str(), "1");
}

TEST_F(CommandFixture, AddedSensorTakesTheChosenSlot) {
  platformWithCamerasAndSensors();
  openDevice({{"idCams", "3,4"}, {"idDayArch", "60,60"}, {"idTitleEn", "1,1"}});
  dialogs_.sensor = [](SensorDialogLogic& d) {
    d.chooseKind(4);  // slot 4
    d.sensorIndex = 1;
    EXPECT_EQ(d.input().sensors[1].id, "22");
    // Camera 3 has the captioner T3 as a child object, camera 4 has none.
    EXPECT_TRUE(d.input().cameras[0].hasCaptioner);
    EXPECT_FALSE(d.input().cameras[1].hasCaptioner);
    d.cameraIndex = 0;
    return d.accept().close;
  };
  press(1154);
  EXPECT_EQ(page_.control(7063)->text(), "Число датчиков: 1");
  ASSERT_EQ(page_.control(7056)->lines().size(), 1u);
  EXPECT_EQ(applied("showRay4"), "1");
  EXPECT_EQ(state_->GetParam("idRay4").str(), "22");
  EXPECT_EQ(state_->GetParam("idCamForAlrm4").str(), "3");
}

TEST_F(CommandFixture, SensorsOfOtherDevicesAreHandedIn) {
  platformWithCamerasAndSensors();
  // Sensor 23 counts as used because showRay3 is on; 99 sits in slot 5 without showRay5 and must
  // not be reported.
  add(kDevice, "31", "1", {{"idCams", "12"}, {"showRay3", "1"}, {"idRay3", "23"},
                           {"idRay5", "99"}});
  openDevice({});
  dialogs_.sensor = [](SensorDialogLogic& d) {
    EXPECT_EQ(d.input().otherSensorIds, std::vector<std::string>{"23"});
    EXPECT_EQ(d.input().otherCameras, std::vector<std::string>{"12"});
    EXPECT_EQ(d.input().cameras.size(), 3u);  // camera 8 belongs to PC2
    return false;
  };
  press(1154);
  EXPECT_EQ(dialogs_.opened, 1);
}

struct RemoveCase {
  std::string name;
  int answer;
  std::string showRay4, count;
};
void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }
class RemoveSensorTest : public CommandFixture, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveSensorTest, SecondOfThreeFreesItsSlot) {
  openDevice({{"showRay0", "1"}, {"showRay4", "1"}, {"showRay9", "1"}, {"idRay4", "44"}});
  dialogs_.answer = GetParam().answer;
  page_.control(7056)->SetCurSel(1);
  press(1151);
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{"Вы уверены ?"});
  EXPECT_EQ(page_.control(7063)->text(), GetParam().count);
  EXPECT_EQ(applied("showRay4"), GetParam().showRay4);
  EXPECT_EQ(state_->GetParam("idRay4").str(), "44");
  EXPECT_EQ(state_->GetParam("showRay9").str(), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RemoveSensorTest,
    ::testing::Values(RemoveCase{"yes", platform::dialogs::kIdYes, "0", "Число датчиков: 2"},
                      RemoveCase{"no", platform::dialogs::kIdNo, "1", "Число датчиков: 3"}),
    [](const auto& tc) { return tc.param.name; });

TEST_F(CommandFixture, RemoveWithoutSelectionAsksNothing) {
  openDevice({{"showRay0", "1"}});
  press(1151);
  press(1159);
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(dialogs_.opened, 0);
}

// --- cameras ---------------------------------------------------------------------

TEST_F(CommandFixture, CancelledCameraDialogLeavesNoTrace) {
  platformWithCamerasAndSensors();
  add(kDevice, "31", "1", {{"idCams", "4"}});
  openDevice({{"idCams", "12"}, {"idDayArch", "30"}, {"idTitleEn", "1"}});
  std::vector<std::string> freeSeen;
  dialogs_.cameras = [&](CameraListLogic& d) {
    freeSeen.clear();
    for (const FreeCamera& c : d.freeCameras()) freeSeen.push_back(c.number);
    d.moveRight({0});
    return false;
  };
  press(1155);
  // The second press is the real check: the handler moved camera 3 to the right before cancelling,
  // so a kept move would leave no free camera now.
  press(1155);
  EXPECT_EQ(freeSeen, std::vector<std::string>{"3"});  // 4: other device, 12: this one, 8: PC2
  EXPECT_EQ(page_.control(7055)->lines().size(), 1u);
  EXPECT_EQ(applied("idCams"), "12");
}

TEST_F(CommandFixture, ChosenCamerasReplaceTheTable) {
  platformWithCamerasAndSensors();
  openDevice({{"idCams", "12"}, {"idDayArch", "30"}, {"idTitleEn", "1"}});
  dialogs_.cameras = [](CameraListLogic& d) {
    d.daysText = "7";
    d.captions = false;
    // The free cameras are 3 and 4. Their indexes are passed in reverse, yet they are added in
    // list order, giving 12,3,4.
    d.moveRight({1, 0});
    return true;
  };
  press(1155);
  EXPECT_EQ(page_.control(7062)->text(), "Число камер: 3");
  EXPECT_EQ(page_.control(7055)->GetCurSel(), 2);
  EXPECT_EQ(applied("idCams"), "12,3,4");
  // The 7 days and the switched-off captions reach just the added cameras; camera 12 keeps 30 and
  // 1.
  EXPECT_EQ(state_->GetParam("idDayArch").str(), "30,7,7");
  EXPECT_EQ(state_->GetParam("idTitleEn").str(), "1,0,0");
}

// --- link ------------------------------------------------------------------------

TEST_F(CommandFixture, UnreadableAddressOpensNoLinkDialog) {
  openDevice({{"addrIPSuperL", "1000.0.0.1"}});
  press(1158);
  EXPECT_EQ(dialogs_.opened, 0);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0], "Ошибка загрузки данных из базы \"Велтрейн\" (addrIPSuperL)");
}

TEST_F(CommandFixture, LinkDialogValuesComeBack) {
  openDevice({{"addrIPSuperL", "0.0.0.0"}, {"portIP", "7777"}, {"portTcpSuperL", "7000"},
              {"inMonitoring", "120"}, {"superLight", "0"}, {"formatCOM", "8N1"}});
  dialogs_.link = [](LinkDialogLogic& d) {
    // With superLight 0 the port field shows portIP; mode 1 switches it to portTcpSuperL. What is
    // typed afterwards therefore goes to portTcpSuperL, and portIP keeps 7777.
    EXPECT_EQ(d.portText, "7777");
    d.setMode(1);
    EXPECT_EQ(d.portText, "7000");
    d.portText = "09001";
    d.address = {10, 0, 0, 7};
    d.pollText = "030";
    return d.accept().close;
  };
  press(1158);
  // Typed numbers are stored without leading zeros: 09001 becomes 9001 and 030 becomes 30.
  EXPECT_EQ(applied("portTcpSuperL"), "9001");
  EXPECT_EQ(state_->GetParam("portIP").str(), "7777");
  EXPECT_EQ(state_->GetParam("superLight").str(), "1");
  EXPECT_EQ(state_->GetParam("addrIPSuperL").str(), "10.0.0.7");
  EXPECT_EQ(state_->GetParam("inMonitoring").str(), "30");
}

// --- relay server buttons ----------------------------------------------------------

TEST_F(CommandFixture, SyncButtonListsThisComputersDevicesAndKeepsTheSourceById) {
  add(kDevice, "30", "1");
  add(kDevice, "31", "1");
  add("CAMRELAY_C", "2", "PC2");
  add(kDevice, "40", "2");
  // Both devices now have one name, so only the id can tell them apart; a search by name could
  // pick 30 instead of 31.
  host_->world().find(kDevice, "31")->name = host_->world().find(kDevice, "30")->name;
  TesqCamRelay server(&host_->host());
  std::unique_ptr<Msg> state = host_->stateOf("CAMRELAY_C", "1");
  state->SetParamInt("idSrcObj", 31);
  server.FillSetupPage(&page_, state.get());
  dialogs_.sync = [](SyncDialogLogic& d) {
    EXPECT_EQ(d.devices().size(), 2u);
    // Device 40 is left out because its server belongs to PC2; of 30 and 31, the source 31 is at
    // index 1.
    EXPECT_EQ(d.selected(), 1);
    d.thresholdText = "9";
    d.syncOn = true;
    return d.accept().close;
  };
  server.OnSetupCommand(&page_, 1153);
  server.ApplySetupPage(&page_, state.get());
  EXPECT_EQ(state->GetParam("idSrcObj").str(), "31");
  EXPECT_EQ(state->GetParam("valSynATM").str(), "9");
  EXPECT_EQ(state->GetParam("enableSynATM").str(), "1");
}

TEST_F(CommandFixture, SyncButtonWithoutDevicesOpensNothing) {
  TesqCamRelay server(&host_->host());
  std::unique_ptr<Msg> state = host_->stateOf("CAMRELAY_C", "1");
  server.FillSetupPage(&page_, state.get());
  server.OnSetupCommand(&page_, 1153);
  EXPECT_EQ(dialogs_.opened, 0);
}

struct JournalCase {
  std::string name, period, size, archPeriod, archSize;
};
void PrintTo(const JournalCase& c, std::ostream* os) { *os << c.name; }
class JournalTest : public CommandFixture, public ::testing::WithParamInterface<JournalCase> {};

// A typed 024 is stored as 24, while an empty text or 000 leaves archPeriod at 168. The flag and
// the months are taken in each case, so refused texts do not discard the rest of the dialog.
TEST_P(JournalTest, EmptyOrZeroTextsKeepTheOldValues) {
  TesqCamRelay server(&host_->host());
  std::unique_ptr<Msg> state = host_->stateOf("CAMRELAY_C", "1");
  state->SetParamInt("archPeriod", 168);
  state->SetParamInt("archSize", 100);
  state->SetParamInt("archDel", 2);
  server.FillSetupPage(&page_, state.get());
  dialogs_.journal = [&](JournalDialogValues& v) {
    EXPECT_EQ(v.monthsIndex, 2);
    EXPECT_EQ(v.periodText, "168");
    v.periodText = GetParam().period;
    v.sizeText = GetParam().size;
    v.flags[0] = true;
    v.monthsIndex = 5;
    return true;
  };
  // On the server's page 1151 opens the journal dialog; on the device's page the same id removes a
  // sensor.
  server.OnSetupCommand(&page_, 1151);
  server.ApplySetupPage(&page_, state.get());
  EXPECT_EQ(state->GetParam("archPeriod").str(), GetParam().archPeriod);
  EXPECT_EQ(state->GetParam("archSize").str(), GetParam().archSize);
  EXPECT_EQ(state->GetParam("archDel").str(), "5");
  EXPECT_EQ(state->GetParam("logCmdChar").str(), "1");
}

INSTANTIATE_TEST_SUITE_P(Commands, JournalTest,
                         ::testing::Values(JournalCase{"new_values", "024", "5", "24", "5"},
                                           JournalCase{"empty", "", "", "168", "100"},
                                           JournalCase{"zeros", "000", "0", "168", "100"}),
                         [](const auto& tc) { return tc.param.name; });

}  // namespace
}  // namespace relaycfg::testing
