// The whole road with the real console on the offscreen platform: the
// console-link object starts it, the activated display's settings place its
// panels, and the platform's shutdown closes it.
#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>

#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "ConsoleLinkFixture.h"
#include "ConsoleWindow.h"
#include "ScratchDatabase.h"
#include "process/Process.h"
#include "process/ProcessList.h"
#include "sealkit/Sealkit.h"

namespace consolelink::testing {
namespace {

namespace proc = platform::process;

// This limit covers both the start-up waits and the final exit, so a console that hangs can hold
// the test for a minute at each of them.
constexpr int kStartPatienceMs = 60000;
// The offscreen platform's one screen, as the test sets it.
const QSize kScreen(1366, 768);

// The fixture gives a real console a file tree, settings, a database and a screen under the test's
// own root, and lets the tests see it only through its process, its main window and the files it
// writes.
class ConsoleRoadTest : public ConsoleLinkFixture {
 protected:
  // One database serves the whole suite. It is dropped here explicitly and not left to static
  // destruction at program end.
  static void SetUpTestSuite() { database_ = std::make_unique<TScratchDatabase>("consolelink"); }
  static void TearDownTestSuite() { database_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(database_->ok());
    ConsoleLinkFixture::SetUp();
    const fs::path modules = root_.path() / "c" / "Veltrane" / "Modules";
    fs::create_directories(modules);
    // The console is looked up by the name camrelay_m throughout this file, so the link's name and
    // those lookups must change together.
    fs::create_symlink(CONSOLE_PATH, modules / "camrelay_m.run");
    const fs::path system = root_.path() / "c" / "Halvo" / "SYSTEM";
    fs::create_directories(system);
    std::ofstream(system / "atmtable.ini", std::ios::binary)
        << "[ATM]\r\n1=12345678_1017_Office\r\n";
    setMachineText(kRelayKey, "run_mdl", "1");
    setMachineText(kRelayKey, "CulturePath", CONSOLE_LANGUAGES);
    // The setting holds the sealed form of the connection string, not the plain text. If sealing
    // yields nothing, set-up stops before a console can be started.
    const auto sealed = platform::sealkit::encrypts(database_->connectionString().toStdString());
    ASSERT_TRUE(sealed.has_value());
    setMachineText("Software\\ZelSoft\\MonitorTrelm", "MONCONNECT", *sealed);
    pictures_ = root_.path() / "pictures";
    transcript_ = root_.path() / "asked.txt";
    const fs::path screen = root_.path() / "screen.json";
    // The screen description is built from kScreen, the same constant the panel checks use, so a
    // new screen size needs changing in one place only.
    std::ofstream(screen) << "{\"screens\":[{\"name\":\"test\",\"x\":0,\"y\":0,\"width\":"
                          << kScreen.width() << ",\"height\":" << kScreen.height()
                          << ",\"logicalDpi\":96}]}";
    // The old value is copied into a string because the pointer from getenv may not outlive the
    // setenv below. An empty optional means the variable was not set, and TearDown then removes it
    // instead of setting it to an empty text.
    if (const char* old = std::getenv("QT_QPA_PLATFORM")) oldPlatform_ = old;
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen.string()).c_str(), 1);
    ::setenv("ZRN_PANEL_PICTURES", pictures_.c_str(), 1);
    ::setenv("ZRN_PROMPT_TRANSCRIPT", transcript_.c_str(), 1);
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body before the shutdown message, so a console may still be
    // running here. The search goes by name over the whole machine and ends every match, not just
    // the one this test started.
    for (pid_t pid : proc::findOnThisMachine("camrelay_m")) {
      proc::terminate(pid);
      proc::waitForExit(pid, 5000);
    }
    if (oldPlatform_) ::setenv("QT_QPA_PLATFORM", oldPlatform_->c_str(), 1);
    else ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("ZRN_PANEL_PICTURES");
    ::unsetenv("ZRN_PROMPT_TRANSCRIPT");
    ConsoleLinkFixture::TearDown();
  }

  // Waits, while the console runs, until the condition holds.
  template <class Condition>
  bool whileRunning(pid_t pid, Condition&& condition, int timeoutMs = kStartPatienceMs) {
    // The wait for the process doubles as the pause between looks: 60000 ms in steps of 100 gives
    // up to 600 rounds. A console that ends early gives false at once, without spending the rest
    // of the time.
    for (int waited = 0; waited < timeoutMs; waited += 100) {
      if (condition()) return true;
      if (proc::waitForExit(pid, 100).state != proc::WaitState::running) return false;
    }
    // One last look counts a condition that came true during the final 100 ms.
    return condition();
  }

  // Gives an empty text when the transcript cannot be opened, so it can be used in any failure
  // message, even before the console has written one.
  std::string asked() const {
    QFile file(QString::fromStdString(transcript_.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }

  static inline std::unique_ptr<TScratchDatabase> database_;
  fs::path pictures_, transcript_;
  std::optional<std::string> oldPlatform_;
};

TEST_F(ConsoleRoadTest, StartedPlacedByTheDisplaysSettingsAndClosedByTheShutdown) {
  ASSERT_TRUE(host_->createObject("CAMRELAY_M", "7", "Link 7", {{"parent_id", "3"}}));
  // The defaults start it before the platform's call returns.
  const std::vector<pid_t> started = proc::findOnThisMachine("camrelay_m");
  // Exactly one is required, so a console of the same name already running on the machine also
  // stops the test here.
  ASSERT_EQ(started.size(), 1u) << "the console was not started";
  const pid_t console = started.front();
  ASSERT_TRUE(whileRunning(console, [] { return findConsoleMain().has_value(); }))
      << "the console did not come up: " << asked();

  ASSERT_TRUE(host_->initObject("CAMRELAY_M", "7"));
  // The height is changed before ACTIVATE because the activation is what carries the settings to
  // the panels. The parent_id 3 given above names the display activated next.
  host_->world().find("CAMRELAY_M", "7")->params["h1"] = "40";
  host_->hostMessage("DISPLAY", "3", "ACTIVATE", {{"owner", "PC1"}});
  const auto main = findConsoleMain();
  ASSERT_TRUE(main.has_value());
  const ConsoleCall call;
  ASSERT_TRUE(post(call, *main, 0x7E0, 0));
  const fs::path list = pictures_ / "panels.txt";
  ASSERT_TRUE(whileRunning(console, [&] { return fs::exists(list); })) << asked();
  std::ifstream in(list);
  std::string name;
  int x, y, w, h;
  // Each entry is a name and four whole numbers, and reading ends at the first entry that does not
  // fit. A name listed twice keeps its last numbers.
  std::map<std::string, std::array<int, 4>> panels;
  while (in >> name >> x >> y >> w >> h) panels[name] = {x, y, w, h};
  // The control panel where the defaults put it, 40 percent high: from 50
  // percent down, the full width of the offscreen platform's screen.
  ASSERT_TRUE(panels.count("fView2")) << asked();
  const std::array<int, 4> control = panels["fView2"];
  EXPECT_EQ(control[0], 0);
  EXPECT_EQ(control[1], kScreen.height() / 2);
  EXPECT_EQ(control[2], kScreen.width());
  // Whole-number division rounds down: 768 * 40 / 100 is 307, and the top edge above is 768 / 2 =
  // 384.
  EXPECT_EQ(control[3], kScreen.height() * 40 / 100);
  // A missing picture makes file_size throw, which fails the test just as an empty picture does.
  EXPECT_GT(fs::file_size(pictures_ / "fView2.png"), 0u);

  host_->hostMessage("SLAVE", "PC1", "SHUTDOWN", {{"owner", "PC1"}});
  // If the time runs out the state is still running, the first check fails, and TearDown ends the
  // process.
  const proc::WaitResult end = proc::waitForExit(console, kStartPatienceMs);
  EXPECT_EQ(end.state, proc::WaitState::exited);
  EXPECT_EQ(end.exitCode, 0);
}

}  // namespace
}  // namespace consolelink::testing
