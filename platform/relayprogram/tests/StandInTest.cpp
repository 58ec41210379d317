// The stand-ins of the outside programs the modules start: their usage, and
// that the long-running ones stay up without input until they are told to
// end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "process/Pipe.h"
#include "process/Process.h"
#include "relayprogram/RunRecord.h"
#include "testing/ProgramRun.h"
#include "testing/TempRoot.h"
#include "windowbus/WindowBus.h"

namespace platform::relayprogram {
namespace {

namespace proc = platform::process;
namespace wb = platform::windowbus;

constexpr std::uint32_t kPatienceMs = 10000;

// An open /dev/null, closed with the scope.
class Nothing {
 public:
  Nothing() : fd_(::open("/dev/null", O_RDWR | O_CLOEXEC)) {}
  ~Nothing() {
    if (fd_ >= 0) ::close(fd_);
  }
  Nothing(const Nothing&) = delete;
  Nothing& operator=(const Nothing&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct UsageCase {
  std::string name;
  std::vector<std::string> argv;
  int exitCode;
  bool usageOut, usageErr;  // "usage: ..." on stdout, on stderr
  std::string record;       // the program's record afterwards, "" for none
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, HelpPrintsUsageAndABadArgumentIsRefused) {
  platform::testing::TempRoot root;
  const UsageCase& c = GetParam();
  Nothing input;
  const auto run = platform::testing::runToEnd(c.argv, input.fd());
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.firstLine().starts_with("usage: "), c.usageOut) << run.firstLine();
  EXPECT_EQ(run.firstError.starts_with("usage: "), c.usageErr) << run.firstError;
  const std::string program = std::filesystem::path(c.argv[0]).filename();
  const std::vector<std::string> record = readRecord(program);
  if (c.record.empty())
    EXPECT_TRUE(record.empty()) << record.front();
  else
    EXPECT_EQ(record, std::vector<std::string>{c.record});
}

INSTANTIATE_TEST_SUITE_P(
    StandIns, UsageTest,
    ::testing::Values(
        UsageCase{"RestartHalvoHelp", {RESTART_HALVO_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"RestartHalvoWord", {RESTART_HALVO_PATH, "three"}, 2, false, true, ""},
        UsageCase{"RestartHalvoTwoArguments", {RESTART_HALVO_PATH, "1", "3"}, 2, false, true, ""},
        UsageCase{"RestartHalvoArgument", {RESTART_HALVO_PATH, "3"}, 0, false, false, "started 3"},
        UsageCase{"CamrelayHelp", {CAMRELAY_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"CamrelayPortWord", {CAMRELAY_PATH, "--port", "abc"}, 2, false, true, ""},
        UsageCase{"CamrelayPortTooLarge", {CAMRELAY_PATH, "--port", "65536"}, 2, false, true, ""},
        UsageCase{"CamrelayPortNegative", {CAMRELAY_PATH, "--port", "-1"}, 2, false, true, ""},
        UsageCase{"CamrelayPortMissing", {CAMRELAY_PATH, "--port"}, 2, false, true, ""},
        UsageCase{"CamrelayUnknown", {CAMRELAY_PATH, "--window"}, 2, false, true, ""},
        UsageCase{"DatafeederHelp", {DATAFEEDER_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"DatafeederTitleMissing", {DATAFEEDER_PATH, "--title"}, 2, false, true, ""},
        UsageCase{"DatafeederUnknown", {DATAFEEDER_PATH, "-t"}, 2, false, true, ""}),
    [](const ::testing::TestParamInfo<UsageCase>& p) { return p.param.name; });

struct LongRunningCase {
  std::string name;
  std::string path;
  std::string title;  // of its window
  std::string ready;  // what it records once it can be found
};
void PrintTo(const LongRunningCase& c, std::ostream* os) { *os << c.name; }

class LongRunningTest : public ::testing::TestWithParam<LongRunningCase> {};

// Started as the platform starts them, with /dev/null for input: each is
// still there to answer a message after it has become ready, and a SIGTERM
// ends it cleanly, its window gone from the bus.
TEST_P(LongRunningTest, StaysUpWithoutInputUntilASignal) {
  platform::testing::TempRoot root;
  const LongRunningCase& c = GetParam();
  const std::string program = std::filesystem::path(c.path).filename();
  Nothing nothing;
  proc::SpawnOptions options;
  options.stdinFd = nothing.fd();
  options.stdoutFd = nothing.fd();
  const proc::SpawnResult started = proc::spawn({c.path}, options);
  ASSERT_TRUE(started.ok) << started.error;
  struct Reap {
    pid_t pid;
    ~Reap() {
      proc::terminate(pid);
      proc::waitForExit(pid, kPatienceMs);
    }
  } reap{started.pid};
  ASSERT_TRUE(waitForRecord(program, c.ready, kPatienceMs));
  const std::optional<wb::WindowInfo> window = wb::findWindow("", c.title);
  ASSERT_TRUE(window);
  EXPECT_EQ(wb::sendMessage(*window, 0, 0, 0, kPatienceMs), std::optional<std::int64_t>(0))
      << "it has ended";
  EXPECT_TRUE(proc::isAlive(started.pid));

  ASSERT_TRUE(proc::terminate(started.pid, SIGTERM).ok);
  const proc::WaitResult ended = proc::waitForExit(started.pid, kPatienceMs);
  EXPECT_EQ(ended.state, proc::WaitState::exited);
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_FALSE(wb::findWindow("", c.title));
  EXPECT_EQ(readRecord(program).back(), "ended by a signal");
}

INSTANTIATE_TEST_SUITE_P(
    StandIns, LongRunningTest,
    ::testing::Values(LongRunningCase{"Camrelay", CAMRELAY_PATH, "camrelay", "ready 0"},
                      LongRunningCase{"Datafeeder", DATAFEEDER_PATH,
                                      "Data Loader For Monitoring - version 4.7.8", "ready"}),
    [](const ::testing::TestParamInfo<LongRunningCase>& p) { return p.param.name; });

}  // namespace
}  // namespace platform::relayprogram
