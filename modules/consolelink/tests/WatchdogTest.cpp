// The program watchdog through the platform's clock messages, with the
// stand-ins of the data loader and the relay program in their folders.
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleLinkFixture.h"
#include "ProgramWatchdog.h"
#include "process/Pipe.h"
#include "process/Process.h"
#include "process/ProcessList.h"
#include "relayprogram/RunRecord.h"

namespace consolelink::testing {
namespace {

namespace proc = platform::process;
namespace relay = platform::relayprogram;

constexpr int kPatienceMs = 10000;

int starts(const std::string& program) {
  int n = 0;
  // A comparison adds 0 or 1, so the result is the number of record lines that begin with
  // "started".
  for (const std::string& line : relay::readRecord(program)) n += line.starts_with("started");
  return n;
}

// The parent of a process, from /proc/<pid>/stat.
pid_t parentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The name in parentheses may itself hold spaces and brackets, so the last bracket ends it: in
  // "12 (a) b) S 7" the state S lies two characters after it and the parent read is 7. A process
  // that is gone gives no text and so -1.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  char state;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

// Ends the stand-ins that the module started from this test process.
void endStarted(const char* program) {
  // The search covers the machine, so the parent check spares programs of the same name that
  // another process started, such as a parallel test run.
  for (pid_t pid : proc::findOnThisMachine(program))
    if (parentOf(pid) == ::getpid()) {
      proc::terminate(pid);
      proc::waitForExit(pid, kPatienceMs);
    }
}

class WatchdogTest : public ConsoleLinkFixture {
 protected:
  // The base comes first because the folders are made below its root_. The links put the test
  // programs under the names and folders of an installation.
  void SetUp() override {
    ConsoleLinkFixture::SetUp();
    const fs::path halvo = root_.path() / "c" / "Halvo";
    fs::create_directories(halvo / "MONITOR" / "LOADER");
    fs::create_symlink(CAMRELAY_PATH, halvo / "camrelay.exe");
    fs::create_symlink(DATAFEEDER_PATH, halvo / "MONITOR" / "LOADER" / "datafeeder.exe");
    createLink("7", "3");
  }
  // Programs started by the check are found by name and parent, those from runBefore by their kept
  // pid. Both groups are stopped before the base is torn down.
  void TearDown() override {
    endStarted(kLoaderProgram);
    endStarted(kRelayProgram);
    for (proc::SpawnResult& r : running_) {
      proc::terminate(r.pid);
      proc::waitForExit(r.pid, kPatienceMs);
    }
    ConsoleLinkFixture::TearDown();
  }
  void tick(int n, const std::string& owner = "PC1") {
    for (int i = 0; i < n; ++i) host_->hostMessage("TIME_ZONE", "1", "TIME", {{"owner", owner}});
  }
  // A stand-in running before the check, its standard input held open.
  void runBefore(const std::string& program, std::vector<std::string> argv) {
    proc::SpawnOptions options;
    options.stdinFd = hold_.readFd();
    options.stdoutFd = ready_.writeFd();
    argv.insert(argv.begin(), program);
    running_.push_back(proc::spawn(argv, options));
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    ASSERT_TRUE(running_.back().ok) << running_.back().error;
    std::string line;
    // The program's first output line shows that it is up, so the clock messages start only after
    // it has reported.
    ASSERT_TRUE(ready_.readLine(line, kPatienceMs));
  }

  proc::Pipe hold_, ready_;
  std::vector<proc::SpawnResult> running_;
};

// The checks fall on counted messages 21 and 322, which is 21 + 301. Neither the 50 messages of
// PC2 nor the NOON event moves the count.
TEST_F(WatchdogTest, FirstCheckAtTheTwentyFirstClockMessageThenEveryThreeHundredFirst) {
  tick(20);
  tick(50, "PC2");  // another computer's clock does not count
  host_->hostMessage("TIME_ZONE", "1", "NOON", {{"owner", "PC1"}});
  ASSERT_TRUE(relay::readRecord("datafeeder").empty());
  ASSERT_TRUE(relay::readRecord("camrelay").empty());
  tick(1);
  ASSERT_TRUE(relay::waitForRecord("datafeeder", "started", kPatienceMs));
  ASSERT_TRUE(relay::waitForRecord("camrelay", "started", kPatienceMs));
  endStarted(kLoaderProgram);
  endStarted(kRelayProgram);

  tick(300);
  EXPECT_EQ(starts("datafeeder"), 1);
  EXPECT_EQ(starts("camrelay"), 1);
  tick(1);
  for (const char* program : {"datafeeder", "camrelay"}) {
    // The awaited text is not one the programs are expected to record, so each call serves as a
    // pause of up to 100 ms; 100 rounds give the second start about ten seconds.
    for (int i = 0; i < 100 && starts(program) < 2; ++i)
      relay::waitForRecord(program, "(a second start)", 100);
    EXPECT_EQ(starts(program), 2) << program;
  }
}

// The watchdog gives what it starts /dev/null for its input: both stay up,
// and still answer on their windows once they are ready.
TEST_F(WatchdogTest, StartedProgramsStayUp) {
  tick(21);
  struct Started {
    const char* program;
    const char* ready;
    const char* title;
  };
  for (const Started& s : {Started{"datafeeder", "ready", kLoaderTitle},
                           Started{"camrelay", "ready 0", kRelayTitle}}) {
    ASSERT_TRUE(relay::waitForRecord(s.program, s.ready, kPatienceMs)) << s.program;
    const std::optional<wb::WindowInfo> window = wb::findWindow("", s.title);
    ASSERT_TRUE(window) << s.program;
    EXPECT_EQ(wb::sendMessage(*window, 0, 0, 0, kPatienceMs), std::optional<std::int64_t>(0))
        << s.program << " has ended";
  }
  EXPECT_TRUE(loaderRunning());
  EXPECT_TRUE(relayRunning());
}

// What runs before the check and what the check then starts.
struct RunningCase {
  std::string name;
  std::vector<std::string> loaderArgs;  // empty: the loader does not run
  // An empty list has to mean a relay run without arguments, as in RelayWithItsWindow, so its
  // absence needs a mark of its own.
  std::vector<std::string> relayArgs;   // {"-"}: the relay does not run
  bool loaderStarted, relayStarted;
};

class RunningTest : public WatchdogTest, public ::testing::WithParamInterface<RunningCase> {};

TEST_P(RunningTest, OnlyWhatIsGoneIsStarted) {
  const RunningCase& c = GetParam();
  if (!c.loaderArgs.empty()) runBefore(DATAFEEDER_PATH, c.loaderArgs);
  if (c.relayArgs != std::vector<std::string>{"-"}) runBefore(CAMRELAY_PATH, c.relayArgs);
  // Programs from runBefore may have recorded a start of their own, so only the increase from here
  // on counts.
  const int loaderBefore = starts("datafeeder"), relayBefore = starts("camrelay");
  tick(21);
  // Whatever is started records itself.
  if (c.loaderStarted) {
    ASSERT_TRUE(relay::waitForRecord("datafeeder", "started", kPatienceMs));
  }
  if (c.relayStarted) {
    ASSERT_TRUE(relay::waitForRecord("camrelay", "started", kPatienceMs));
  }
  EXPECT_EQ(starts("datafeeder") - loaderBefore, c.loaderStarted ? 1 : 0);
  EXPECT_EQ(starts("camrelay") - relayBefore, c.relayStarted ? 1 : 0);
}

// A relay without its window and a loader with another title both count as running: in those cases
// only the other program is to be started.
INSTANTIATE_TEST_SUITE_P(
    Programs, RunningTest,
    ::testing::Values(
        RunningCase{"NothingRuns", {}, {"-"}, true, true},
        RunningCase{"RelayWithoutItsWindowStillRuns", {}, {"--no-window"}, true, false},
        RunningCase{"RelayWithItsWindow", {}, {}, true, false},
        RunningCase{"LoaderOfAnotherVersion",
                    {"--title", "Data Loader For Monitoring - version 5.0"}, {"-"}, false, true}),
    [](const ::testing::TestParamInfo<RunningCase>& p) { return p.param.name; });

}  // namespace
}  // namespace consolelink::testing
