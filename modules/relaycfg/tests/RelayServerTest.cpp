// The relay server type as the platform drives it: the real module file
// loaded by the stand-in platform.

#include <functional>

#include "RelayFixture.h"
#include "relayprogram/RunRecord.h"
#include "testing/ChildProcess.h"

namespace relaycfg::testing {
namespace {

// Upper limit in milliseconds for records written by other processes, which may arrive after the
// call that caused them.
constexpr int kPatienceMs = 10000;

// GoogleTest accepts only letters, digits and underscores in the names of parameterized tests. The
// cast matters because isalnum is undefined for negative char values.
std::string caseName(const std::string& name) {
  std::string out;
  for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

// --- type answers -----------------------------------------------------------

struct AnswerCase {
  std::string name;
  // Picks one field and turns it into text, so a single test body can compare strings, numbers and
  // flags alike.
  std::function<std::string(const vh::TypeAnswers&)> answer;
  std::string expected;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }


// RelayFixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class TypeAnswerTest : public RelayFixture, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(TypeAnswerTest, AnswersAsTheRelayServerType) {
  vh::ModuleObject* object = host_->objectFor("CAMRELAY_C");
  // Stops here if the module did not register the type, since the next line dereferences the
  // pointer.
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(GetParam().answer(object->describe()), GetParam().expected);
}

// An absent extFlag becomes "-1", which cannot be mistaken for the expected "1".
INSTANTIATE_TEST_SUITE_P(
    Relay, TypeAnswerTest,
    ::testing::Values(
        AnswerCase{"type", [](const vh::TypeAnswers& a) { return a.objectType; }, "CAMRELAY_C"},
        AnswerCase{"parent", [](const vh::TypeAnswers& a) { return a.parentType; }, "SLAVE"},
        AnswerCase{"number", [](const vh::TypeAnswers& a) { return std::to_string(a.typeNumber); },
                   "70"},
        AnswerCase{"code", [](const vh::TypeAnswers& a) { return a.typeCode; }, "2001"},
        AnswerCase{"alias", [](const vh::TypeAnswers& a) { return a.typeAlias; }, "camrelay_c"},
        AnswerCase{"comment", [](const vh::TypeAnswers& a) { return a.typeComment; }, ""},
        AnswerCase{"flagA", [](const vh::TypeAnswers& a) { return std::to_string(a.flagA); }, "1"},
        AnswerCase{"flagB", [](const vh::TypeAnswers& a) { return std::to_string(a.flagB); }, "1"},
        AnswerCase{"flagF", [](const vh::TypeAnswers& a) { return std::to_string(a.flagF); }, "0"},
        AnswerCase{"extFlag",
                   [](const vh::TypeAnswers& a) { return std::to_string(a.extFlag.value_or(-1)); },
                   "1"},
        AnswerCase{"dialog", [](const vh::TypeAnswers& a) { return a.setupDialogName; },
                   "IDD_CAMRELAY_C_SETUP"},
        AnswerCase{"bitmap", [](const vh::TypeAnswers& a) { return a.bitmapName; }, "CAMRELAY_C"}),
    [](const auto& tc) { return caseName(tc.param.name); });

// --- defaults -----------------------------------------------------------------

struct DefaultCase {
  std::string param;
  std::string value;
};
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.param; }


class DefaultsTest : public RelayFixture, public ::testing::WithParamInterface<DefaultCase> {};

// The server belongs to PC2 while the machine is PC1, which shows that defaults are filled in for
// servers of other computers too.
TEST_P(DefaultsTest, NewServerGetsTheDefault) {
  createServer("5", "PC2");
  EXPECT_EQ(param("CAMRELAY_C", "5", GetParam().param), GetParam().value);
}

// The parameter names double as test names, so they must stay unique and free of other characters.
INSTANTIATE_TEST_SUITE_P(
    Relay, DefaultsTest,
    ::testing::Values(DefaultCase{"rmt_change", "0"}, DefaultCase{"load_svc", "0"},
                      DefaultCase{"interfaceKolvex", "150"}, DefaultCase{"logCmdChar", "0"},
                      DefaultCase{"logAlarmMsg", "1"}, DefaultCase{"logEventMsg", "1"},
                      DefaultCase{"logStatusMsg", "1"}, DefaultCase{"logCore", "1"},
                      DefaultCase{"archPeriod", "168"}, DefaultCase{"archSize", "100"},
                      DefaultCase{"archDel", "2"}, DefaultCase{"enableSynATM", "0"},
                      DefaultCase{"valSynATM", "5"}, DefaultCase{"idSrcObj", "0"},
                      DefaultCase{"enControlNet", "0"}, DefaultCase{"enRestartPort", "0"}),
    [](const auto& tc) { return tc.param.param; });

// A new relay server removes device files that no device owns any more, and
// keeps those of devices that still exist; another computer's server
// touches no file.
struct DeviceFileCase {
  std::string name;
  std::string computer;
  bool staleKept;
};
void PrintTo(const DeviceFileCase& c, std::ostream* os) { *os << c.name; }


class DeviceFileTest : public RelayFixture, public ::testing::WithParamInterface<DeviceFileCase> {};

// Creating server 5 triggers the cleanup. Ownership runs from the device's systemID through its
// relay server to the computer: 386 belongs to device 20, that to server 1, and that to PC1, so
// net386.ini stays. No device has 999, and other.ini does not follow the net naming at all.
TEST_P(DeviceFileTest, NewServerKeepsFilesOfLiveDevices) {
  writeBytes(systemFolder() / "net386.ini", "[net386]\r\ndemonUPS=8888\r\n");
  writeBytes(systemFolder() / "NET999.INI", "[net999]\r\ndemonUPS=8889\r\n");
  writeBytes(systemFolder() / "other.ini", "x");
  vh::World& w = host_->world();
  // Lower case here while the computer is called PC1; the live device's file has to survive all
  // the same.
  w.addObject("CAMRELAY_C", "1", "Old relay").params["parent_id"] = "pc1";
  vh::PlatformObject& device = w.addObject("CAMRELAY_C_DVC", "20", "ATM 386");
  device.params["parent_id"] = "1";
  device.params["systemID"] = "386";

  createServer("5", GetParam().computer);

  // These two files must outlast each case; only the fate of NET999.INI depends on whose server
  // was created.
  EXPECT_TRUE(fs::exists(systemFolder() / "net386.ini"));
  EXPECT_TRUE(fs::exists(systemFolder() / "other.ini"));
  EXPECT_EQ(fs::exists(systemFolder() / "NET999.INI"), GetParam().staleKept);
}

// The computer's name is compared without regard to case, so "pc1" cleans up just as "PC1" does,
// while a server of PC2 leaves even the stale file.
INSTANTIATE_TEST_SUITE_P(Relay, DeviceFileTest,
                         ::testing::Values(DeviceFileCase{"own_computer", "PC1", false},
                                           DeviceFileCase{"own_computer_other_case", "pc1", false},
                                           DeviceFileCase{"other_computer", "PC2", true}),
                         [](const auto& tc) { return tc.param.name; });

// --- setup page -----------------------------------------------------------------

struct ApplyCase {
  // The parameters and the edit that go into one press of apply, and the file and parameter
  // expected afterwards.
  std::string name;
  std::map<std::string, std::string> params;  // set before the page opens
  std::string edit;                           // edit 7007 before apply
  std::string goldenFile;
  std::string interfaceAfter;
};
void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }


class ApplyTest : public RelayFixture, public ::testing::WithParamInterface<ApplyCase> {};

// Opens the setup page, edits one control, applies, and then checks the three results of apply:
// the ini file, the stored parameters and the message sent to the platform.
TEST_P(ApplyTest, WritesCamrelayIniByteForByte) {
  const ApplyCase& c = GetParam();
  createServer("5", "PC1");
  // Written straight into the world, not through changeObject, so the module gets no change notice
  // and first meets the values when the page opens.
  for (const auto& [name, value] : c.params) host_->world().find("CAMRELAY_C", "5")->params[name] = value;
  vh::SetupPage* page = host_->openPage("CAMRELAY_C", "5");
  ASSERT_NE(page, nullptr);
  // Opening the page must have loaded the parameter into the control; otherwise the edit below
  // would prove little.
  EXPECT_EQ(page->control(7007)->text(), param("CAMRELAY_C", "5", "interfaceKolvex"));
  page->control(7007)->setText(c.edit);
  // An older file with a foreign section. It must be replaced as a whole, because the comparison
  // with the golden file allows no leftover line.
  writeBytes(iniFile(), "[Old]\r\nstale=1\r\n");

  ASSERT_TRUE(host_->applyPage());

  EXPECT_EQ(readBytes(iniFile()), golden(c.goldenFile));
  // The temporary file used on the way to the ini file must not remain.
  EXPECT_FALSE(fs::exists(systemFolder() / "tmpfilezel.tmp"));
  EXPECT_EQ(param("CAMRELAY_C", "5", "interfaceKolvex"), c.interfaceAfter);
  // Apply resets this flag: the second case starts with "1" and must end with "0".
  EXPECT_EQ(param("CAMRELAY_C", "5", "rmt_change"), "0");
  ASSERT_FALSE(host_->sent().empty());
  // The last message must carry the values as they stand after apply, so receivers do not see the
  // old ones.
  EXPECT_EQ(host_->sent().back().action, "SETUP");
  EXPECT_EQ(host_->sent().back().param("interfaceKolvex"), c.interfaceAfter);
}

// In the second case the control is emptied while the parameter is "151". The parameter stays
// "151", both stored and in the message, but the file is compared with the golden text for no
// interface.
INSTANTIATE_TEST_SUITE_P(
    Relay, ApplyTest,
    ::testing::Values(
        ApplyCase{"defaults", {}, "150", "camrelay-defaults.ini", "150"},
        ApplyCase{"empty_interface_keeps_parameter",
                  {{"interfaceKolvex", "151"}, {"enableSynATM", "1"}, {"valSynATM", "12"},
                   {"idSrcObj", "386"}, {"enControlNet", "1"}, {"logCmdChar", "1"},
                   {"logAlarmMsg", "0"}, {"logCore", "0"}, {"archPeriod", "24"},
                   {"archSize", "50"}, {"archDel", "0"}, {"rmt_change", "1"}},
                  "",
                  "camrelay-no-interface.ini",
                  "151"}),
    [](const auto& tc) { return tc.param.name; });

// Warnings of the page: which siblings the computer lacks.
struct WarningCase {
  // The siblings to create, and the label and button state they must lead to.
  std::string name;
  bool device, atm, activex;
  std::string atmId;
  std::string label;
  bool enabled;
};
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }


class WarningTest : public RelayFixture, public ::testing::WithParamInterface<WarningCase> {};

// Creates the chosen siblings before the page opens, because the label and the buttons are judged
// right after openPage.
TEST_P(WarningTest, LabelAndButtonsShowWhatIsMissing) {
  const WarningCase& c = GetParam();
  createServer("5", "PC1");
  vh::World& w = host_->world();
  if (c.device) {
    vh::PlatformObject& d = w.addObject("CAMRELAY_C_DVC", "20", "ATM");
    d.params["parent_id"] = "5";
  }
  // Present in every case but on PC2, so it must not count for a server on PC1; the "nothing" case
  // still expects its ATM warning.
  w.addObject("ATM_KAVREL", "0", "ATM elsewhere").params["parent_id"] = "PC2";
  // "Pc1" has to match PC1, or "all_present" would show a warning.
  if (c.atm) w.addObject("ATM_KAVREL", c.atmId, "ATM").params["parent_id"] = "Pc1";
  if (c.activex) w.addObject("ACTIVEX", "150", "Kolvex").params["parent_id"] = "PC1";

  vh::SetupPage* page = host_->openPage("CAMRELAY_C", "5");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->control(7123)->text(), c.label);
  // The three buttons go together: a single missing sibling disables them all.
  for (int id : {1151, 1152, 1153}) EXPECT_EQ(page->control(id)->enabled(), c.enabled) << id;
  // Disabled is not hidden. On its own computer the button stays visible, unlike on a server of
  // another computer.
  EXPECT_TRUE(page->control(1152)->visible());
}

// This fixture installs no language file, so each warning reads "res error". The label joins them
// without a separator: three missing siblings give the text three times, one gives it once. An ATM
// with id 0 counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Relay, WarningTest,
    ::testing::Values(WarningCase{"all_present", true, true, true, "7", "", true},
                      WarningCase{"nothing", false, false, false, "", "res errorres errorres error",
                                  false},
                      WarningCase{"atm_with_id_0", true, true, true, "0", "res error", false}),
    [](const auto& tc) { return tc.param.name; });

// The warnings in the platform's language, from its language file.
TEST_F(RelayFixture, WarningsComeFromThePlatformsLanguageFile) {
  setMachineText("SOFTWARE\\Kavrel\\Veltrane", "InstallPath", "C:\\Veltrane\\");
  setMachineText("SOFTWARE\\ZelSoft\\HALVO\\HalvoService", "CulturePath",
                 "C:\\Veltrane\\Languages\\en-US");
  const fs::path platform = root_.path() / "c" / "Veltrane";
  fs::create_directories(platform);
  fs::copy_file(PREFSTORE_LIBRARY_PATH, platform / "prefstore.so");
  writeBytes(platform / "Languages" / "en-US" / "camrelay_c.mdl.resources.dll",
             "37\tNO ATM DEVICE\\n\n39\tNO INTEGRATION INTERFACE\\n\n40\tNO ATM\\n\n");
  // With no sibling present all three warnings appear, in the order 39, 40, 37, which is not the
  // order of the language file.
  createServer("5", "PC1");
  vh::SetupPage* page = host_->openPage("CAMRELAY_C", "5");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->control(7123)->text(), "NO INTEGRATION INTERFACE\nNO ATM\nNO ATM DEVICE\n");
}

// --- another computer's server ------------------------------------------------

TEST_F(RelayFixture, ServerOfAnotherComputerIsLeftAlone) {
  createServer("7", "PC2");
  vh::SetupPage* page = host_->openPage("CAMRELAY_C", "7");
  ASSERT_NE(page, nullptr);
  // Hidden here, since the restart would concern a relay on another machine.
  EXPECT_FALSE(page->control(1152)->visible());
  EXPECT_EQ(page->control(7007)->text(), "150");
  page->control(7007)->setText("99");
  ASSERT_TRUE(host_->applyPage());
  ASSERT_TRUE(host_->pressPage(1152));
  ASSERT_TRUE(host_->changeObject("CAMRELAY_C", "7", {{"archSize", "7"}}));
  ASSERT_TRUE(host_->initObject("CAMRELAY_C", "7"));
  ASSERT_TRUE(host_->deleteObject("CAMRELAY_C", "7"));

  EXPECT_FALSE(fs::exists(iniFile()));
  EXPECT_TRUE(host_->sent().empty());
  EXPECT_TRUE(platform::relayprogram::readRecord("RestartHalvo").empty());
}

// --- restart ------------------------------------------------------------------

struct RestartCase {
  // How the relay process is started, and the record it must leave when it is told to stop.
  std::string name;
  std::vector<std::string> relayArgs;  // after the program
  bool deviceFile;                     // with the management port in net386.ini
  std::string stopRecord;
};
void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }


class RestartTest : public RelayFixture, public ::testing::WithParamInterface<RestartCase> {
 protected:
  // The stand-in relay program, ready to be stopped; its management port.
  int startRelay() {
    std::vector<std::string> argv{CAMRELAY_PATH};
    for (const std::string& a : GetParam().relayArgs) argv.push_back(a);
    relay_ = std::make_unique<platform::testing::ChildProcess>(argv);
    EXPECT_TRUE(relay_->started()) << relay_->error();
    const std::string ready = relay_->reply();
    EXPECT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    return std::atoi(ready.c_str() + 6);
  }
  std::unique_ptr<platform::testing::ChildProcess> relay_;
};

// A changed setting must first stop the running relay and then start the helper with 3. The stop
// is checked twice, by the relay's own reply and by its record.
TEST_P(RestartTest, ChangedSettingStopsAndRestartsWithThree) {
  const int port = startRelay();
  createServer("5", "PC1");  // before the device file, which no device owns
  if (GetParam().deviceFile)
    writeBytes(systemFolder() / "net386.ini",
               "[net386]\r\ntransport=0\r\ndemonUPS=" + std::to_string(port) + "\r\n");
  // The new server has archSize 100 by default, so 7 is a real change.
  ASSERT_TRUE(host_->changeObject("CAMRELAY_C", "5", {{"archSize", "7"}}));
  EXPECT_EQ(relay_->reply(), GetParam().stopRecord);
  EXPECT_TRUE(platform::relayprogram::waitForRecord("RestartHalvo", "started 3", kPatienceMs));
  EXPECT_TRUE(platform::relayprogram::waitForRecord("camrelay", GetParam().stopRecord, kPatienceMs));
}

// The first relay has a window and no device file, so it is stopped by a window message. The
// second has no window; port 0 lets it pick a port, which it reports in its ready line and the
// test writes to net386.ini as demonUPS, where the module finds it.
INSTANTIATE_TEST_SUITE_P(
    Relay, RestartTest,
    ::testing::Values(RestartCase{"window", {}, false, "stop WM_USER+7"},
                      RestartCase{"management_port", {"--no-window", "--port", "0"}, true,
                                  "stop STOP_CRLY"}),
    [](const auto& tc) { return tc.param.name; });

// The button does two things: it writes the ini file from the parameters and restarts the relay,
// this time with 1 instead of 3. The page must be open first, as pressPage acts on the open page.
TEST_F(RelayFixture, RestartButtonWritesAndRestartsWithOne) {
  platform::testing::ChildProcess relay({CAMRELAY_PATH});
  ASSERT_EQ(relay.reply(), "ready 0");
  createServer("5", "PC1");
  ASSERT_NE(host_->openPage("CAMRELAY_C", "5"), nullptr);
  ASSERT_TRUE(host_->pressPage(1152));
  EXPECT_EQ(relay.reply(), "stop WM_USER+7");
  EXPECT_TRUE(platform::relayprogram::waitForRecord("RestartHalvo", "started 1", kPatienceMs));
  EXPECT_EQ(readBytes(iniFile()), golden("camrelay-defaults.ini"));
}

// Deletion stops the relay but must not bring it back, hence the empty helper record at the end.
TEST_F(RelayFixture, DeletedServerStopsTheRelayAndRemovesItsFile) {
  platform::testing::ChildProcess relay({CAMRELAY_PATH});
  ASSERT_EQ(relay.reply(), "ready 0");
  createServer("5", "PC1");
  writeBytes(iniFile(), "[Application]\r\nTypeHost=1\r\n");
  ASSERT_TRUE(host_->deleteObject("CAMRELAY_C", "5"));
  EXPECT_EQ(relay.reply(), "stop WM_USER+7");
  EXPECT_FALSE(fs::exists(iniFile()));
  // Exactly one message also proves that creating the server sent none.
  ASSERT_EQ(host_->sent().size(), 1u);
  EXPECT_EQ(host_->sent()[0].text(), "React CAMRELAY_C 5 DELETE");
  EXPECT_TRUE(platform::relayprogram::readRecord("RestartHalvo").empty());
}

// Each of the settings the relay program reads restarts it on its own.
class ChangedSettingTest : public RelayFixture, public ::testing::WithParamInterface<const char*> {};

// Each parameter gets a server with defaults of its own, so a restart can be put down to that one
// change.
TEST_P(ChangedSettingTest, RestartsTheRelayWithThree) {
  createServer("5", "PC1");
  // Creation alone must not start the helper, or the record awaited below would prove nothing.
  ASSERT_TRUE(platform::relayprogram::readRecord("RestartHalvo").empty());
  // No default is 12345, as a number or as a text.
  ASSERT_TRUE(host_->changeObject("CAMRELAY_C", "5", {{GetParam(), "12345"}}));
  EXPECT_TRUE(platform::relayprogram::waitForRecord("RestartHalvo", "started 3", kPatienceMs));
}

// These names become test names as they are. rmt_change is absent because changing it restarts
// nothing, as the next test shows.
INSTANTIATE_TEST_SUITE_P(
    Relay, ChangedSettingTest,
    ::testing::Values("interfaceKolvex", "enableSynATM", "valSynATM", "idSrcObj", "enControlNet",
                      "enRestartPort", "logCmdChar", "logAlarmMsg", "logEventMsg",
                      "logStatusMsg", "logCore", "archPeriod", "archSize", "archDel"),
    [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

// Change and init each send a SETUP message, which makes two, but neither alters a value the relay
// reads, so the helper must stay idle.
TEST_F(RelayFixture, UnchangedSettingsRestartNothing) {
  createServer("5", "PC1");
  ASSERT_TRUE(host_->changeObject("CAMRELAY_C", "5", {{"rmt_change", "1"}}));
  ASSERT_TRUE(host_->initObject("CAMRELAY_C", "5"));
  ASSERT_EQ(host_->sent().size(), 2u);
  EXPECT_EQ(host_->sent()[0].action, "SETUP");
  EXPECT_EQ(host_->sent()[0].param("rmt_change"), "1");
  EXPECT_TRUE(platform::relayprogram::readRecord("RestartHalvo").empty());
}

// --- changes of other objects --------------------------------------------------

struct UpdateCase {
  // A change made in the world, the object then reported as updated, and whether the relay must
  // restart.
  std::string name;
  std::function<void(vh::World&)> change;
  std::string type, id;
  bool restarts;
};
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class UpdateTest : public RelayFixture, public ::testing::WithParamInterface<UpdateCase> {};

// The archives exist before the server is initialised, so the module knows their drives when the
// change comes. The change goes directly into the world and is noticed only through objectUpdated.
TEST_P(UpdateTest, ArchiveAndDriveChangesRestartWithThree) {
  vh::World& w = host_->world();
  w.addObject("ARCH", "A2", "Other archive").params = {{"parent_id", "PC2"}, {"drives", "E"}};
  w.addObject("ARCH", "A1", "Archive").params = {{"parent_id", "PC1"}, {"drives", "D"}};
  createServer("5", "PC1");
  // Gives the module its starting point, drive D of A1 and drives CD of PC1, against which later
  // notices are compared.
  ASSERT_TRUE(host_->initObject("CAMRELAY_C", "5"));
  GetParam().change(w);
  // Both objects of the module, relay server and device, take update notices.
  EXPECT_EQ(host_->objectUpdated(GetParam().type, GetParam().id), 2);
  if (GetParam().restarts)
    EXPECT_TRUE(platform::relayprogram::waitForRecord("RestartHalvo", "started 3", kPatienceMs));
  else
    EXPECT_TRUE(platform::relayprogram::readRecord("RestartHalvo").empty());
}

// Only the server's own computer and its archive matter. A1 going from "D" to "DE" or PC1 from
// "CD" to "CDE" restarts, and so does the removal of A1. A notice without a changed value, or one
// about A2 or PC2, does not.
INSTANTIATE_TEST_SUITE_P(
    Relay, UpdateTest,
    ::testing::Values(
        UpdateCase{"followed_archive_deleted", [](vh::World& w) { w.remove("ARCH", "A1"); },
                   "ARCH", "A1", true},
        UpdateCase{"followed_archive_drives",
                   [](vh::World& w) { w.find("ARCH", "A1")->params["drives"] = "DE"; }, "ARCH",
                   "A1", true},
        UpdateCase{"followed_archive_same_drives", [](vh::World&) {}, "ARCH", "A1", false},
        UpdateCase{"other_computers_archive",
                   [](vh::World& w) { w.find("ARCH", "A2")->params["drives"] = "F"; }, "ARCH",
                   "A2", false},
        UpdateCase{"computer_drives",
                   [](vh::World& w) { w.find("SLAVE", "PC1")->params["drives"] = "CDE"; },
                   "SLAVE", "PC1", true},
        UpdateCase{"other_computer_drives",
                   [](vh::World& w) { w.find("SLAVE", "PC2")->params["drives"] = "CDE"; },
                   "SLAVE", "PC2", false}),
    [](const auto& tc) { return tc.param.name; });

// --- the lock -------------------------------------------------------------------

TEST_F(RelayFixture, LockOfAKilledWriterDoesNotBlock) {
  platform::testing::ChildProcess holder({LOCK_HOLDER_PATH, "semaphore", "Tesq_camrelay_c", "1"});
  // Waiting for this reply makes sure the kill hits a process that really holds the lock.
  ASSERT_EQ(holder.reply(), "acquired");
  ASSERT_TRUE(holder.kill());
  createServer("5", "PC1");
  ASSERT_NE(host_->openPage("CAMRELAY_C", "5"), nullptr);
  ASSERT_TRUE(host_->applyPage());
  EXPECT_EQ(readBytes(iniFile()), golden("camrelay-defaults.ini"));
}

}  // namespace
}  // namespace relaycfg::testing
