// What the console-link object tells the console, seen by windows on the
// bus that record it.
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "ConsoleLinkFixture.h"
#include "ConsoleWindow.h"
#include "TesqCamRelayMon.h"

namespace consolelink::testing {
namespace {

constexpr char kDefaultsText[] = "3;1;1;0;50;100;50;1;0;0;100;50;1;1;1;1;0;0;25;1";

std::string text(const Received& r) {
  return r.data.empty() || r.data.back() != '\0' ? "(not zero-terminated) " + r.data
                                                 : r.data.substr(0, r.data.size() - 1);
}

// Sends are answered before the module goes on, so what was sent has been
// recorded when the platform's call returns; posts are waited for.
using ConsoleMessagesTest = ConsoleLinkFixture;

TEST_F(ConsoleMessagesTest, ActivationSendsTheDisplaysSettingsToTheMainWindow) {
  RecordingConsole console;
  createLink("7", "3", {{"x2", "25"}, {"VideoFPS", "12"}, {"AlrReserv", "1"}});
  settle();
  message("DISPLAY", "3", "ACTIVATE");
  const std::vector<Received> got = console.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, wb::kWmCopyData);
  EXPECT_EQ(got[0].dwData, 48u);
  EXPECT_EQ(text(got[0]), "3;1;1;0;50;100;50;1;25;0;100;50;1;1;1;1;0;1;12;1");
}

TEST_F(ConsoleMessagesTest, ADisplayActivatedBeforeTheConsoleRanIsSentOnceItIsFound) {
  createLink("7", "3");
  message("DISPLAY", "3", "ACTIVATE");
  RecordingConsole console;
  settle();
  const std::vector<Received> got = console.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(text(got[0]), kDefaultsText);
}

TEST_F(ConsoleMessagesTest, MessagesForAnotherComputerAreNotHeard) {
  RecordingConsole console;
  createLink("7", "3");
  settle();
  message("DISPLAY", "3", "ACTIVATE", "pc1");
  message("SLAVE", "PC1", "SHUTDOWN", "PC2");
  message("DISPLAY", "3", "ACTIVATE");  // this one is heard, and its answer is the last
  const std::vector<Received> got = console.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(text(got[0]), kDefaultsText);
}

TEST_F(ConsoleMessagesTest, ShutdownPostsOnlyTheCloseToTheMainWindow) {
  RecordingConsole console;
  createLink("7", "3");
  message("SLAVE", "PC1", "SHUTDOWN");
  const std::vector<Received> got = console.waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 0xBD0u);
  EXPECT_EQ(got[0].wParam, 0u);
}

TEST_F(ConsoleMessagesTest, ALongSettingsTextIsCutTo259Characters) {
  const std::string display(250, '9');
  host_->world().addObject("DISPLAY", display, "Display nines").params["parent_id"] = "PC1";
  RecordingConsole console;
  createLink("7", display);
  settle();
  message("DISPLAY", display, "ACTIVATE");
  const std::vector<Received> got = console.received();
  ASSERT_EQ(got.size(), 1u);
  const std::string full = display + ";1;1;0;50;100;50;1;0;0;100;50;1;1;1;1;0;0;25;1";
  EXPECT_EQ(text(got[0]), full.substr(0, 259));
}

// A console that has stopped taking messages, its backlog full of lookups,
// holds the platform's thread for one budget per call, however many sends
// the call makes, and the lookups do not wait on it. (Each send used to wait
// on its own, and each lookup 200 ms: an activation took 10 s, and 50 clock
// messages as long.)
TEST_F(ConsoleMessagesTest, AConsoleThatDoesNotAnswerDoesNotHoldThePlatform) {
  wb::WindowHost deaf("TfMain", "Monitor ZRN - version 3.0",
                      static_cast<std::uint64_t>(::gettid()),
                      [](const wb::Message&) -> std::int64_t { return 0; });
  ASSERT_TRUE(deaf.valid()) << deaf.error();  // never pumped
  for (int i = 0; i < 70; ++i) ASSERT_TRUE(findTitledConsole());
  createLink("7", "3");
  constexpr auto kBound = std::chrono::seconds(3);
  // The settings of the display and the first late send: two sends in one call.
  std::future<void> activated =
      std::async(std::launch::async, [&] { message("DISPLAY", "3", "ACTIVATE"); });
  EXPECT_EQ(activated.wait_for(kBound), std::future_status::ready);
  activated.wait();
  std::future<void> clock = std::async(std::launch::async, [&] {
    for (int i = 0; i < 50; ++i) message("TIME_ZONE", "1", "TIME");
  });
  EXPECT_EQ(clock.wait_for(kBound), std::future_status::ready);
}

// The hides of a display, whichever road they take, reach TfMain and not the
// window that carries the title.
struct HideCase {
  std::string name;
  void (*act)(ConsoleLinkFixture&, vh::VideoHost&);
};

class HideTest : public ConsoleLinkFixture, public ::testing::WithParamInterface<HideCase> {
 public:
  void send(const std::string& type, const std::string& id, const std::string& action) {
    message(type, id, action);
  }
};

TEST_P(HideTest, HidesGoToTheMainWindowWithTheDisplayId) {
  RecordingConsole console("TApplication");
  createLink("7", "3");
  settle();
  message("DISPLAY", "3", "ACTIVATE");
  ASSERT_EQ(console.received().size(), 1u);
  GetParam().act(*this, *host_);
  const std::vector<Received> got = console.waitFor(2);
  ASSERT_GE(got.size(), 2u);
  const Received& hide = got.back();
  EXPECT_EQ(hide.window, "TfMain");
  EXPECT_EQ(hide.code, 0x402u);
  EXPECT_EQ(hide.wParam, 3u);
  for (const Received& r : got) EXPECT_EQ(r.window, "TfMain") << r.code;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, HideTest,
    ::testing::Values(
        HideCase{"DisplayDeactivated",
                 [](ConsoleLinkFixture& f, vh::VideoHost&) {
                   static_cast<HideTest&>(f).send("DISPLAY", "3", "DEACTIVATE");
                 }},
        HideCase{"ObjectMovedToAnotherDisplay",
                 [](ConsoleLinkFixture&, vh::VideoHost& h) {
                   ASSERT_TRUE(h.changeObject("CAMRELAY_M", "7", {{"parent_id", "4"}}));
                 }},
        HideCase{"ObjectDeleted",
                 [](ConsoleLinkFixture&, vh::VideoHost& h) {
                   ASSERT_TRUE(h.deleteObject("CAMRELAY_M", "7"));
                 }},
        HideCase{"DisplayUpdated",
                 [](ConsoleLinkFixture&, vh::VideoHost& h) {
                   h.world().find("DISPLAY", "3")->testAnswer = true;
                   ASSERT_EQ(h.objectUpdated("DISPLAY", "3"), 1);
                 }}),
    [](const ::testing::TestParamInfo<HideCase>& p) { return p.param.name; });

// Positions and the frame rate must be numbers, or nothing is sent.
struct BadValueCase {
  std::string name;
  std::string param;
  std::string value;
};

class BadValueTest : public ConsoleLinkFixture,
                     public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(BadValueTest, IsNotSent) {
  RecordingConsole console;
  createLink("7", "3", {{GetParam().param, GetParam().value}});
  settle();
  message("DISPLAY", "3", "ACTIVATE");
  // The same display with good values afterwards is sent: the bad one was
  // dropped, not delayed.
  host_->world().find("CAMRELAY_M", "7")->params[GetParam().param] = "10";
  message("DISPLAY", "3", "ACTIVATE");
  const std::vector<Received> got = console.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(text(got[0]).find(";10;"), std::string::npos) << text(got[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Values, BadValueTest,
    ::testing::Values(BadValueCase{"LeftAWord", "x1", "left"},
                      BadValueCase{"TopWithAUnit", "y2", "50%"},
                      BadValueCase{"WidthEmpty", "w1", ""},
                      BadValueCase{"HeightWithASeparator", "h2", "5;0"},
                      BadValueCase{"FrameRateBeyondInt", "VideoFPS", "99999999999"},
                      BadValueCase{"FrameRateFraction", "VideoFPS", "12.5"}),
    [](const ::testing::TestParamInfo<BadValueCase>& p) { return p.param.name; });

// Rights from the platform's persons.
struct RightsCase {
  std::string name;
  std::vector<std::string> rights;  // "id:forbid_arch:person,person"
  std::string expected;             // the text of 49; empty: none sent
};

class RightsTest : public ConsoleLinkFixture, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(RightsTest, BecomeTheRightsMessage) {
  vh::World& w = host_->world();
  w.addObject("PERSON", "P9", "Иванов И.И.");
  w.setPersonAt("pc1", "P9");
  for (const std::string& r : GetParam().rights) {
    const std::size_t a = r.find(':'), b = r.find(':', a + 1);
    vh::PlatformObject& o = w.addObject("RIGHTS", r.substr(0, a));
    o.params["forbid_arch"] = r.substr(a + 1, b - a - 1);
    std::vector<std::string>& persons = o.lists[{"person", "PERSON"}];
    for (std::size_t p = b + 1; p <= r.size();) {
      const std::size_t end = std::min(r.find(',', p), r.size());
      persons.push_back(r.substr(p, end - p));
      p = end + 1;
    }
  }
  RecordingConsole console;
  createLink("7", "3");
  settle();
  settle();  // rights go once
  const std::vector<Received> got = console.received();
  std::vector<std::string> rights;
  for (const Received& r : got)
    if (r.dwData == 49) rights.push_back(text(r));
  ASSERT_EQ(rights.size(), 1u);
  EXPECT_EQ(rights[0], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Persons, RightsTest,
    ::testing::Values(
        RightsCase{"InNoRightsObject", {"R1:0:P1,P2"}, "1;Иванов И.И."},
        RightsCase{"ForbiddenByTheFirstThatNamesThem", {"R1:0:P1", "R2:1:P2,P9", "R3:0:P9"},
                   "1;Иванов И.И."},
        RightsCase{"AllowedByTheFirstThatNamesThem", {"R2:0:P9", "R3:1:P9"}, "0;Иванов И.И."},
        RightsCase{"AnEmptyFlagAllows", {"R2::P9"}, "0;Иванов И.И."}),
    [](const ::testing::TestParamInfo<RightsCase>& p) { return p.param.name; });

TEST_F(ConsoleMessagesTest, NoPersonLoggedOnSendsNoRights) {
  RecordingConsole console;
  createLink("7", "3");
  settle();
  message("DISPLAY", "3", "ACTIVATE");
  const std::vector<Received> got = console.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].dwData, 48u);
}

// Programs are only ever run from the folders the machine's settings name;
// the same values in the user's settings choose nothing.
struct CommandCase {
  std::string name;
  std::string installPath, folderLog;  // "-": not set; "(no key)": nor its key
  std::string console, relay, loader;
  std::string userInstallPath = "-", userFolderLog = "-";
};

class CommandTest : public ConsoleLinkFixture, public ::testing::WithParamInterface<CommandCase> {};

void setOrDelete(platform::registry::Hive hive, const char* key, const char* name,
                 const std::string& value) {
  platform::registry::RegKey k;
  if (value == "(no key)") {
    const std::string path = key;
    const std::size_t last = path.rfind('\\');
    ASSERT_EQ(k.open(hive, path.substr(0, last)), 0);
    k.deleteSubKey(path.substr(last + 1));
    return;
  }
  ASSERT_EQ(k.create(hive, key), 0);
  if (value == "-") k.deleteValue(name);
  else ASSERT_EQ(k.setString(name, value), 0);
}

TEST_P(CommandTest, ComeFromTheMachinesSettingsOnly) {
  using platform::registry::Hive;
  const CommandCase& c = GetParam();
  setOrDelete(Hive::LocalMachine, kPlatformKey, "InstallPath", c.installPath);
  setOrDelete(Hive::LocalMachine, kRelayKey, "FolderLog", c.folderLog);
  setOrDelete(Hive::CurrentUser, kPlatformKey, "InstallPath", c.userInstallPath);
  setOrDelete(Hive::CurrentUser, kRelayKey, "FolderLog", c.userFolderLog);
  TesqCamRelayMon link(&host_->host());
  EXPECT_EQ(link.consoleCommand(), GetParam().console);
  EXPECT_EQ(link.relayCommand(), GetParam().relay);
  EXPECT_EQ(link.loaderCommand(), GetParam().loader);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CommandTest,
    ::testing::Values(
        CommandCase{"BothSet", "C:\\Veltrane\\", "D:\\Halvo\\",
                    "\"C:\\Veltrane\\Modules\\camrelay_m.run\"", "\"D:\\Halvo\\camrelay.exe\"",
                    "\"D:\\Halvo\\MONITOR\\LOADER\\datafeeder.exe\""},
        CommandCase{"NoneSet", "-", "-", "", "", ""},
        CommandCase{"BothEmpty", "", "", "", "", ""},
        CommandCase{"OnlyTheUsers", "(no key)", "(no key)", "", "", "", "C:\\Mine\\",
                    "C:\\Mine\\"},
        CommandCase{"UsersBesideEmptyMachines", "", "", "", "", "", "C:\\Mine\\",
                    "C:\\Mine\\"},
        CommandCase{"MachinesBeforeTheUsers", "C:\\Veltrane\\", "D:\\Halvo\\",
                    "\"C:\\Veltrane\\Modules\\camrelay_m.run\"", "\"D:\\Halvo\\camrelay.exe\"",
                    "\"D:\\Halvo\\MONITOR\\LOADER\\datafeeder.exe\"", "C:\\Mine\\",
                    "C:\\Mine\\"}),
    [](const ::testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

}  // namespace
}  // namespace consolelink::testing
