// The ATM device type as the platform drives it: the real module file loaded
// by the stand-in platform, under relay servers of PC1 and PC2.

#include "RelayFixture.h"
#include "dialogs/Dialogs.h"
#include "relayprogram/RunRecord.h"
#include "testing/ChildProcess.h"

namespace relaycfg::testing {
namespace {

constexpr const char* kDevice = "CAMRELAY_C_DVC";

// "key=value" of a profile text, empty when the key is missing.
std::string keyLine(const std::string& file, const std::string& key) {
  // The leading line feed ties the key to a line start, so a longer key that merely ends in it is
  // not found. In "[net386]\r\ndemonUPS=9000\r\n" the line feed is at 9 and the next carriage
  // return at 23, so the 13 characters from 10 on are returned.
  const size_t at = file.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  return file.substr(at + 1, file.find('\r', at) - at - 1);
}

class DeviceFixture : public RelayFixture {
 protected:
  void SetUp() override {
    RelayFixture::SetUp();
    vh::World& w = host_->world();
    w.addObject("CAMRELAY_C", "1", "Relay one").params["parent_id"] = "PC1";
    w.addObject("CAMRELAY_C", "2", "Relay two").params["parent_id"] = "PC2";
  }
  // A device that exists already, with the parameters given.
  void addDevice(const std::string& id, const std::string& server, const vh::Params& params) {
    // The object goes into the world as it is, without the defaults a created device gets, so a
    // parameter not given here is missing.
    vh::PlatformObject& o = host_->world().addObject(kDevice, id, "ATM " + id);
    for (const auto& [name, value] : params) o.params[name] = value;
    o.params["parent_id"] = server;
  }
  bool createDevice(const std::string& id, const std::string& server) {
    return host_->createObject(kDevice, id, "ATM " + id, {{"parent_id", server}});
  }
  // Opens the page, sets the edits given, applies; the system id edit after.
  std::string applyWith(const std::string& id, const std::map<int, std::string>& edits) {
    vh::SetupPage* page = host_->openPage(kDevice, id);
    // Failures come back as bracketed texts that no expected id equals, so a comparison of the
    // result names the step that failed.
    if (page == nullptr) return "(no page)";
    for (const auto& [control, text] : edits) page->control(control)->setText(text);
    if (!host_->applyPage()) return "(not applied)";
    const std::string shown = page->control(7000)->text();
    return host_->closePage() ? shown : "(not closed)";
  }
  std::string eventCount(const std::string& id) {
    platform::registry::RegKey k;
    // Stays in place when the key cannot be opened, which tells a missing key from a stored 0.
    std::string value = "(no key)";
    if (k.open(platform::registry::Hive::LocalMachine,
               "SOFTWARE\\ZelSoft\\HALVO\\MonitoringEvents" + id) == 0)
      k.queryString("CountOfEvents", value);
    return value;
  }
};

// --- defaults -------------------------------------------------------------------

struct ChoiceCase {
  std::string name;
  std::vector<vh::Params> others;  // devices already under relay server 1
  std::string server;              // of the new device
  std::string portIP, demonUPS, systemID;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ChoiceTest : public DeviceFixture, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceTest, NewDeviceTakesTheFirstFreePortsAndId) {
  const ChoiceCase& c = GetParam();
  for (size_t i = 0; i < c.others.size(); ++i) addDevice(std::to_string(10 + i), "1", c.others[i]);
  ASSERT_TRUE(createDevice("30", c.server));
  EXPECT_EQ(param(kDevice, "30", "portIP"), c.portIP);
  EXPECT_EQ(param(kDevice, "30", "demonUPS"), c.demonUPS);
  EXPECT_EQ(param(kDevice, "30", "systemID"), c.systemID);
  EXPECT_FALSE(fs::exists(systemFolder() / ("net" + c.systemID + ".ini")));
}

// Each port is searched for on its own: with 7778 used and 7777 free, gap_below takes 7777 while
// demonUPS still moves on to 8889. In the last case the used values belong to a device of PC1, so
// a device of PC2 starts from the first values again.
INSTANTIATE_TEST_SUITE_P(
    Device, ChoiceTest,
    ::testing::Values(
        ChoiceCase{"first_device", {}, "1", "7777", "8888", "386"},
        ChoiceCase{"second_device",
                   {{{"portIP", "7777"}, {"demonUPS", "8888"}, {"systemID", "386"}}},
                   "1", "7778", "8889", "387"},
        ChoiceCase{"gap_below",
                   {{{"portIP", "7778"}, {"demonUPS", "8888"}, {"systemID", "386"}}},
                   "1", "7777", "8889", "387"},
        ChoiceCase{"other_computers_devices_do_not_count",
                   {{{"portIP", "7777"}, {"demonUPS", "8888"}, {"systemID", "386"}}},
                   "2", "7777", "8888", "386"}),
    [](const auto& tc) { return tc.param.name; });

struct DefaultCase {
  std::string param, value;
};
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.param; }

class DeviceDefaultTest : public DeviceFixture, public ::testing::WithParamInterface<DefaultCase> {};

// The device sits under the server of PC2, which shows that defaults are set for another
// computer's device too.
TEST_P(DeviceDefaultTest, NewDeviceGetsTheDefault) {
  ASSERT_TRUE(createDevice("30", "2"));
  EXPECT_EQ(param(kDevice, "30", GetParam().param), GetParam().value);
}

// idRay defaults to the slot number plus one, so slot 0 gives 1 and slot 15 gives 16. The
// parameter also serves as the test's name, so it can be listed once only.
INSTANTIATE_TEST_SUITE_P(
    Device, DeviceDefaultTest,
    ::testing::Values(DefaultCase{"idCams", ""}, DefaultCase{"timeShowSubt", "1"},
                      DefaultCase{"sbtSrcEvent", "1"}, DefaultCase{"transport", "0"},
                      DefaultCase{"baudRate", "5"}, DefaultCase{"formatCOM", "8N1"},
                      DefaultCase{"inMonitoring", "120"}, DefaultCase{"portTcpSuperL", "7777"},
                      DefaultCase{"addrIPSuperL", "0.0.0.0"}, DefaultCase{"ipBuffSize", "4"},
                      DefaultCase{"termoSensor", "0"}, DefaultCase{"idRay0", "1"},
                      DefaultCase{"idRay15", "16"}, DefaultCase{"enSendFile0", "1"},
                      DefaultCase{"enSendFile1", "0"}, DefaultCase{"strTitle0", "ВИБРОДАТЧИК"},
                      DefaultCase{"strTitle9", "РАСШ. ДАТЧИК"},
                      DefaultCase{"lengthAVI3", "2"}, DefaultCase{"speedAVI3", "11"}),
    [](const auto& tc) { return tc.param.param; });

// Makes a host of its own so that the version text is in the registry before the module is loaded.
// 4.10.1 counts as newer than 4.8.3 only when compared by numbers, and the clip length then starts
// at 0 instead of the 2 listed above.
TEST_F(RelayFixture, NewPlatformVersionStartsClipsAtTheFirstLength) {
  setMachineText("SOFTWARE\\Kavrel\\VELTRANE", "InstallVersion", "4.10.1");
  vh::VideoHost host;
  host.world().addType("CAMRELAY_C_DVC", "CAMRELAY_C", "ATM device");
  std::string error;
  ASSERT_NE(host.load(RELAYCFG_MODULE_PATH, std::nullopt, &error), nullptr) << error;
  ASSERT_TRUE(host.createObject("CAMRELAY_C_DVC", "30", "ATM", {}));
  EXPECT_EQ(host.world().find("CAMRELAY_C_DVC", "30")->params.at("lengthAVI5"), "0");
}

// --- page fill and apply ------------------------------------------------------------

TEST_F(DeviceFixture, ApplyWritesTheDeviceFileByteForByte) {
  ASSERT_TRUE(createDevice("30", "1"));
  ASSERT_TRUE(host_->changeObject(kDevice, "30",
                                  {{"addrIPSuperL", "10.1.2.3"}, {"superLight", "1"}}));
  // The file takes the port as typed, 08888, while the parameter holds the number 8888, the value
  // it already had.
  applyWith("30", {{7097, "08888"}});
  EXPECT_EQ(readBytes(systemFolder() / "net386.ini"), golden("net386-client.ini"));
  EXPECT_EQ(param(kDevice, "30", "demonUPS"), "8888");
}

TEST_F(DeviceFixture, PageShowsCamerasAndSensors) {
  // There are three camera numbers but two caption flags: the flags set the count, so camera 3 is
  // left off the page. Slot 4 is listed under the number 5, and its line begins with the id of its
  // sensor, 21.
  addDevice("30", "1",
            {{"systemID", "400"}, {"demonUPS", "8890"}, {"idCams", "12,7,3"},
             {"idDayArch", "60,5,9"}, {"idTitleEn", "1,0"}, {"showRay4", "1"},
             {"idRay4", "21"}, {"enSendFile4", "2"}, {"canTitle4", "0"}});
  vh::SetupPage* page = host_->openPage(kDevice, "30");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->control(7000)->text(), "400");
  EXPECT_EQ(page->control(7097)->text(), "8890");
  EXPECT_EQ(page->control(7055)->lines(),
            (std::vector<std::string>{"    12" + std::string(18, ' ') + "    60  (титры)",
                                      "    7" + std::string(19, ' ') + "      5   "}));
  EXPECT_EQ(page->control(7062)->text(), "Число камер: 2");
  EXPECT_EQ(page->control(7056)->lines(),
            (std::vector<std::string>{"    21                  Датчик расширения 5  (avi)"}));
  EXPECT_EQ(page->control(7063)->text(), "Число датчиков: 1");
}

struct SystemIdCase {
  std::string name;
  std::string typed;
  // A refused text stays on the page while the parameter keeps the old id, so shown and systemID
  // can differ.
  std::string shown;      // edit 7000 after apply
  std::string systemID;   // the parameter after apply
  std::string file;       // the device file there is afterwards
};
void PrintTo(const SystemIdCase& c, std::ostream* os) { *os << c.name; }

class SystemIdTest : public DeviceFixture, public ::testing::WithParamInterface<SystemIdCase> {};

TEST_P(SystemIdTest, OnlyAFreeIdOfDigitsNamesTheFile) {
  const SystemIdCase& c = GetParam();
  // Device 40 owns id 500 and its file; whatever is typed for device 30, that file must stay byte
  // for byte.
  addDevice("40", "1", {{"systemID", "500"}, {"demonUPS", "8889"}, {"portIP", "7778"}});
  writeBytes(systemFolder() / "net500.ini", "[net500]\r\n");
  ASSERT_TRUE(createDevice("30", "1"));
  // This first apply writes net386.ini, so that the second has an old file to remove or keep.
  applyWith("30", {});
  ASSERT_TRUE(fs::exists(systemFolder() / "net386.ini"));
  EXPECT_EQ(applyWith("30", {{7000, c.typed}}), c.shown);
  EXPECT_EQ(param(kDevice, "30", "systemID"), c.systemID);
  EXPECT_TRUE(fs::exists(systemFolder() / c.file)) << c.file;
  if (c.file != "net386.ini") {
    EXPECT_FALSE(fs::exists(systemFolder() / "net386.ini"));
  }
  EXPECT_EQ(readBytes(systemFolder() / "net500.ini"), "[net500]\r\n");
  vh::SetupPage* page = host_->openPage(kDevice, "30");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->control(7000)->text(), c.systemID);
}

// Blanks go before the check: " 4 1 2 " becomes 412, and two blanks become an empty text that is
// refused but shown empty. The id becomes part of a file name, so a text with dots and a backslash
// must not get through.
INSTANTIATE_TEST_SUITE_P(
    Device, SystemIdTest,
    ::testing::Values(SystemIdCase{"blanks_removed", " 4 1 2 ", "412", "412", "net412.ini"},
                      SystemIdCase{"letters_refused", "41a", "41a", "386", "net386.ini"},
                      SystemIdCase{"path_refused", "..\\x", "..\\x", "386", "net386.ini"},
                      SystemIdCase{"empty_refused", "  ", "", "386", "net386.ini"},
                      SystemIdCase{"ten_digits_refused", "1234567890", "1234567890", "386",
                                   "net386.ini"},
                      SystemIdCase{"id_of_another_device_refused", "500", "500", "386",
                                   "net386.ini"}),
    [](const auto& tc) { return tc.param.name; });

struct PortCase {
  // An empty fileLine means that the file has no demonUPS line, since keyLine answers a missing
  // key that way.
  std::string name, typed, demonUPS, fileLine;
};
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class PortTest : public DeviceFixture, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortTest, ManagementPortIsTakenWhenItFits) {
  ASSERT_TRUE(createDevice("30", "1"));
  applyWith("30", {{7097, GetParam().typed}});
  EXPECT_EQ(param(kDevice, "30", "demonUPS"), GetParam().demonUPS);
  EXPECT_EQ(keyLine(readBytes(systemFolder() / "net386.ini"), "demonUPS"), GetParam().fileLine);
}

// Parameter and file follow different rules. Zeros alone go to the file as typed but leave the
// parameter at 8888; a value above 60000 is kept out of both, so the file has no demonUPS line.
// Leading zeros do not count against the limit: 0060000 passes as 60000, 0060001 fails.
INSTANTIATE_TEST_SUITE_P(
    Device, PortTest,
    ::testing::Values(PortCase{"plain", "9000", "9000", "demonUPS=9000"},
                      PortCase{"leading_zero", "09000", "9000", "demonUPS=09000"},
                      PortCase{"highest", "60000", "60000", "demonUPS=60000"},
                      PortCase{"above_highest", "60001", "8888", ""},
                      PortCase{"six_digits", "123456", "8888", ""},
                      PortCase{"empty", "", "8888", ""},
                      PortCase{"zeros_only", "000", "8888", "demonUPS=000"},
                      PortCase{"zero", "0", "8888", "demonUPS=0"},
                      PortCase{"zeros_before_highest", "0060000", "60000", "demonUPS=0060000"},
                      PortCase{"zeros_before_above_highest", "0060001", "8888", ""}),
    [](const auto& tc) { return tc.param.name; });

// Neither the typed 999 nor the file of the default id 386 may appear, because server 2 belongs to
// PC2.
TEST_F(DeviceFixture, DeviceOfAnotherComputerWritesNothing) {
  ASSERT_TRUE(createDevice("30", "2"));
  applyWith("30", {{7000, "999"}});
  EXPECT_EQ(param(kDevice, "30", "systemID"), "386");
  EXPECT_FALSE(fs::exists(systemFolder() / "net386.ini"));
  EXPECT_FALSE(fs::exists(systemFolder() / "net999.ini"));
}

// --- change and deletion --------------------------------------------------------------

TEST_F(DeviceFixture, ChangedSettingRestartsTheRelayWithThree) {
  ASSERT_TRUE(createDevice("30", "1"));
  ASSERT_TRUE(host_->changeObject(kDevice, "30", {{"strTitle3", "ДВЕРЬ"}}));
  // The record may come after changeObject has returned, so the test waits for it with a limit
  // instead of reading it at once.
  EXPECT_TRUE(platform::relayprogram::waitForRecord("RestartHalvo", "started 3", 10000));
  ASSERT_FALSE(host_->sent().empty());
  EXPECT_EQ(host_->sent().back().text().rfind("React CAMRELAY_C_DVC 30 SETUP_DEVICE", 0), 0u);
}

// Each setting of the device restarts the relay program on its own; the
// sensor settings in a slot of their own each.
class ChangedDeviceSettingTest : public DeviceFixture,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(ChangedDeviceSettingTest, RestartsTheRelayWithThree) {
  ASSERT_TRUE(createDevice("30", "1"));
  // No start may be recorded yet: one left from the creation would satisfy the wait below without
  // the change having done anything.
  ASSERT_TRUE(platform::relayprogram::readRecord("RestartHalvo").empty());
  // No default is 12345, as a number or as a text.
  ASSERT_TRUE(host_->changeObject(kDevice, "30", {{GetParam(), "12345"}}));
  EXPECT_TRUE(platform::relayprogram::waitForRecord("RestartHalvo", "started 3", 10000));
}

// One parameter is changed per case, so a setting left out of the module's comparison fails under
// its own name. Titles are tried in slots 0 and 15 to cover both ends of the slots.
INSTANTIATE_TEST_SUITE_P(
    Device, ChangedDeviceSettingTest,
    ::testing::Values(
        // compared as texts
        "systemID", "idCams", "idDayArch", "idTitleEn", "addrIPSuperL", "formatCOM",
        "strTitle0", "strTitle15",
        // compared as integers
        "demonUPS", "timeShowSubt", "sbtDateTime", "sbtNumbATM", "sbtCardState", "sbtPAN",
        "sbtAmount", "sbtSrcEvent", "superLight", "inMonitoring", "portTcpSuperL", "transport",
        "portIP", "portCOM", "baudRate", "ipBuffSize", "termoSensor",
        // a sensor slot's, spread over the slots
        "idRay0", "showRay1", "idCamForAlrm2", "enSendFile3", "waitShorox4", "rewndTime5",
        "countPic6", "intervTime7", "canTitle8", "sleepTitle9", "lengthAVI10", "speedAVI15"),
    [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

TEST_F(DeviceFixture, DeletionRemovesOnlyItsOwnFileAndClearsItsEvents) {
  // Port 0 lets the system pick a free port; the program reports it in its line "ready <port>",
  // and substr(6) below cuts off the word and the blank.
  platform::testing::ChildProcess relay({CAMRELAY_PATH, "--no-window", "--port", "0"});
  const std::string ready = relay.reply();
  ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
  const std::string port = ready.substr(6);
  addDevice("30", "1", {{"systemID", "386"}});
  addDevice("31", "1", {{"systemID", "387"}});
  // Device 30 has no demonUPS parameter, so the running program's port is given to the module only
  // through this file.
  writeBytes(systemFolder() / "net386.ini", "[net386]\r\ndemonUPS=" + port + "\r\n");
  writeBytes(systemFolder() / "net387.ini", "[net387]\r\ndemonUPS=1\r\n");
  setMachineText("SOFTWARE\\ZelSoft\\HALVO\\MonitoringEvents30", "CountOfEvents", "5");
  setMachineText("SOFTWARE\\ZelSoft\\HALVO\\MonitoringEvents31", "CountOfEvents", "4");

  ASSERT_TRUE(host_->deleteObject(kDevice, "30"));

  EXPECT_EQ(relay.reply(), "stop STOP_CRLY");
  EXPECT_FALSE(fs::exists(systemFolder() / "net386.ini"));
  EXPECT_EQ(readBytes(systemFolder() / "net387.ini"), "[net387]\r\ndemonUPS=1\r\n");
  EXPECT_EQ(eventCount("30"), "0");
  EXPECT_EQ(eventCount("31"), "4");
  // 3 is the common beginning of both ids; a key under it would mean that an id was cut short.
  EXPECT_EQ(eventCount("3"), "(no key)");
  ASSERT_EQ(host_->sent().size(), 1u);
  EXPECT_EQ(host_->sent()[0].text(), "React CAMRELAY_C_DVC 30 DELETE");
  EXPECT_TRUE(platform::relayprogram::readRecord("RestartHalvo").empty());
}

// --- commands through the platform ------------------------------------------------------

struct RemoveCase {
  std::string name;
  int answer;
  std::string showRay4;
};
void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }
class PlatformRemoveTest : public DeviceFixture, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(PlatformRemoveTest, RemovedSensorIsAskedAboutAndFreedAtApply) {
  addDevice("30", "1", {{"systemID", "386"}, {"showRay0", "1"}, {"showRay4", "1"},
                        {"idRay4", "44"}});
  vh::SetupPage* page = host_->openPage(kDevice, "30");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->control(7056)->lines().size(), 2u);
  page->control(7056)->SetCurSel(1);
  // Set before the press, because the question is asked and answered inside pressPage.
  platform::dialogs::scriptMessageBoxAnswer(GetParam().answer);
  ASSERT_TRUE(host_->pressPage(1151));
  ASSERT_TRUE(host_->applyPage());
  EXPECT_EQ(param(kDevice, "30", "showRay4"), GetParam().showRay4);
  EXPECT_EQ(param(kDevice, "30", "idRay4"), "44");
  EXPECT_NE(readBytes(platform::dialogs::questionLog()).find("Вы уверены ?"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Device, PlatformRemoveTest,
                         ::testing::Values(RemoveCase{"yes", platform::dialogs::kIdYes, "0"},
                                           RemoveCase{"no", platform::dialogs::kIdNo, "1"}),
                         [](const auto& tc) { return tc.param.name; });

// This world holds no sensor objects, so the add command ends in the warning; a part of its text
// is looked up in the log of the message boxes.
TEST_F(DeviceFixture, AddWithoutPlatformSensorsWarnsThroughTheMachinesMessageBox) {
  addDevice("30", "1", {{"systemID", "386"}});
  ASSERT_NE(host_->openPage(kDevice, "30"), nullptr);
  ASSERT_TRUE(host_->pressPage(1154));
  EXPECT_NE(readBytes(platform::dialogs::questionLog()).find("нет лучей"), std::string::npos);
}

}  // namespace
}  // namespace relaycfg::testing
