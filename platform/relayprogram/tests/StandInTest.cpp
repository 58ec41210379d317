// The stand-ins of the outside programs the modules start: their usage, and
// that the long-running ones stay up without input until they are told to
// end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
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

// Passed separately to each wait below, so a program that never gets ready can use it up twice:
// once waiting for the record, once in the clean-up.
constexpr std::uint32_t kPatienceMs = 10000;

// An open /dev/null, closed with the scope.
class Nothing {
 public:
  // O_RDWR lets the one descriptor serve a child as input and as output, and a read from it
  // reports end of file at once. O_CLOEXEC keeps the original from staying open in programs
  // started meanwhile.
  Nothing() : fd_(::open("/dev/null", O_RDWR | O_CLOEXEC)) {}
  ~Nothing() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would hold the same descriptor, and the second destructor would close a number that may
  // by then belong to another file.
  Nothing(const Nothing&) = delete;
  Nothing& operator=(const Nothing&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// One start of a program and what it must leave behind. The rows follow two patterns, help (0,
// usage on stdout, no record) and refusal (2, usage on stderr, no record), apart from
// RestartHalvoArgument, which really runs: it ends with 0, prints no usage and records "started
// 3".
struct UsageCase {
  // Becomes the last part of the test's name, so it must be unique in its suite and hold only
  // letters, digits and underscores, as googletest demands.
  std::string name;
  // The first entry is the path of the program; its file name is also the name its record is
  // looked up under.
  std::vector<std::string> argv;
  int exitCode;
  bool usageOut, usageErr;  // "usage: ..." on stdout, on stderr
  // Compared as the complete record: one entry with exactly this text, neither more nor fewer.
  std::string record;       // the program's record afterwards, "" for none
};
// googletest finds this through the namespace of the type and prints the name for a failed case;
// without it the message would show the raw bytes of the struct.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// A line "usage: ..." (Qt's parser writes "Usage: ...") among the lines.
bool hasUsage(const std::vector<std::string>& lines) {
  // Taken by value on purpose: the lower-casing below changes the copy, and the caller still
  // prints the original lines.
  for (std::string line : lines) {
    // std::tolower is undefined for negative values, which a plain char can have for bytes above
    // 127, hence the step through unsigned char.
    for (char& ch : line) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Only the start of a line counts: "Usage: db" matches after lower-casing, "see usage: db"
    // does not.
    if (line.starts_with("usage:")) return true;
  }
  return false;
}

// Serves the failure messages; googletest evaluates what is streamed into an assertion only when
// that assertion fails.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

// Every program of ours, the stand-ins, the tools and the scripts alike:
// --help prints the usage on stdout and ends with 0; a bad argument prints
// it on stderr and ends with 2, before the program does anything.
TEST_P(UsageTest, HelpPrintsUsageAndABadArgumentIsRefused) {
  // A root of its own for each case: the comparison of the record below relies on finding no
  // entries of an earlier run.
  platform::testing::TempRoot root;
  const UsageCase& c = GetParam();
  // With /dev/null for input, a program that reads stdin meets end of file and does not wait on
  // the terminal of the test run.
  Nothing input;
  const auto run = platform::testing::runToEnd(c.argv, input.fd());
  EXPECT_EQ(run.exitCode, c.exitCode);
  // Both streams are checked in both directions, so a program that prints its usage on stdout and
  // stderr alike fails too.
  EXPECT_EQ(hasUsage(run.lines), c.usageOut) << joined(run.lines);
  EXPECT_EQ(hasUsage(run.errorLines), c.usageErr) << joined(run.errorLines);
  // For a script such as SCRIPTS_DIR "/db" this gives "db".
  const std::string program = std::filesystem::path(c.argv[0]).filename();
  const std::vector<std::string> record = readRecord(program);
  // An empty expectation is the proof that a refused or --help call stopped before its real work.
  // front() is evaluated only when the check fails, and then the record has at least one entry, so
  // it never touches an empty vector.
  if (c.record.empty())
    EXPECT_TRUE(record.empty()) << record.front();
  else
    EXPECT_EQ(record, std::vector<std::string>{c.record});
}

// The paths are macros that must expand to string literals, since SCRIPTS_DIR "/db" is joined by
// the compiler. The port rows stand around the valid range: 65536 is one more than 16 bits can
// hold, -1 lies below zero, and "abc" and a missing value are no numbers at all. A new program
// needs a --help row and, where it refuses arguments, a row for each kind of refusal.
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
        UsageCase{"DatafeederUnknown", {DATAFEEDER_PATH, "-t"}, 2, false, true, ""},
        UsageCase{"PicshowHelp", {PICSHOW_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"LivepaneHelp", {LIVEPANE_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"DocviewerHelp", {DOCVIEWER_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"RegtoolHelp", {REGTOOL_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"RegtoolNothing", {REGTOOL_PATH}, 2, false, true, ""},
        UsageCase{"RegtoolUnknownCommand", {REGTOOL_PATH, "copy", "HKLM\\x"}, 2, false, true, ""},
        UsageCase{
            "RegtoolUnknownOption", {REGTOOL_PATH, "query", "HKLM\\x", "/q"}, 2, false, true, ""},
        UsageCase{"WinbusHelp", {WINBUS_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"WinbusNothing", {WINBUS_PATH}, 2, false, true, ""},
        UsageCase{"WinbusUnknownCommand", {WINBUS_PATH, "frobnicate"}, 2, false, true, ""},
        UsageCase{"WinbusNoTitle", {WINBUS_PATH, "post", "1"}, 2, false, true, ""},
        UsageCase{
            "WinbusCodeWord", {WINBUS_PATH, "post", "--title", "Nobody", "x1"}, 2, false, true, ""},
        UsageCase{"LoadersimHelp", {LOADERSIM_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"LoadersimNothing", {LOADERSIM_PATH}, 2, false, true, ""},
        UsageCase{"LoadersimUnknown", {LOADERSIM_PATH, "--frob", "1"}, 2, false, true, ""},
        UsageCase{"VideohostHelp", {VIDEOHOST_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"VideohostNothing", {VIDEOHOST_PATH}, 2, false, true, ""},
        UsageCase{"VideohostOption", {VIDEOHOST_PATH, "--scenario"}, 2, false, true, ""},
        UsageCase{"SealtoolHelp", {SEALTOOL_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"SealtoolUnknown", {SEALTOOL_PATH, "store", "x"}, 2, false, true, ""},
        UsageCase{"WindowshotHelp", {WINDOWSHOT_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"WindowshotUnknown", {WINDOWSHOT_PATH, "--frob"}, 2, false, true, ""},
        UsageCase{"DbscriptsHelp", {DBSCRIPTS_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"DbscriptsNothing", {DBSCRIPTS_PATH}, 2, false, true, ""},
        UsageCase{"DbscriptsUnknown", {DBSCRIPTS_PATH, "--frob"}, 2, false, true, ""},
        UsageCase{"Rs232peerHelp", {RS232PEER_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"Rs232peerNothing", {RS232PEER_PATH}, 2, false, true, ""},
        UsageCase{"Rs232peerOption", {RS232PEER_PATH, "--line"}, 2, false, true, ""},
        UsageCase{"Rs232peerSecondsWord", {RS232PEER_PATH, "line", "ten"}, 2, false, true, ""},
        UsageCase{"ZelpeerHelp", {ZELPEER_PATH, "--help"}, 0, true, false, ""},
        UsageCase{"ZelpeerNothing", {ZELPEER_PATH}, 2, false, true, ""},
        UsageCase{"ZelpeerOption", {ZELPEER_PATH, "--udp", "folder"}, 2, false, true, ""},
        UsageCase{"ZelpeerRecordsWord", {ZELPEER_PATH, "folder", "five"}, 2, false, true, ""},
        UsageCase{"DbHelp", {SCRIPTS_DIR "/db", "--help"}, 0, true, false, ""},
        UsageCase{"DbNothing", {SCRIPTS_DIR "/db"}, 2, false, true, ""},
        UsageCase{"DbNoFolder", {SCRIPTS_DIR "/db", "start"}, 2, false, true, ""},
        UsageCase{"DbUnknownCommand", {SCRIPTS_DIR "/db", "restart", "folder"}, 2, false, true, ""},
        UsageCase{"DemoHelp", {SCRIPTS_DIR "/demo", "--help"}, 0, true, false, ""},
        UsageCase{"DemoArgument", {SCRIPTS_DIR "/demo", "fast"}, 2, false, true, ""},
        UsageCase{"TestHelp", {SCRIPTS_DIR "/test", "--help"}, 0, true, false, ""},
        UsageCase{"BenchHelp", {SCRIPTS_DIR "/bench", "--help"}, 0, true, false, ""},
        UsageCase{"FuzzHelp", {SCRIPTS_DIR "/fuzz", "--help"}, 0, true, false, ""},
        UsageCase{"FuzzArgument", {SCRIPTS_DIR "/fuzz", "30"}, 2, false, true, ""},
        UsageCase{"InstallDepsHelp", {SCRIPTS_DIR "/install-deps", "--help"}, 0, true, false, ""},
        UsageCase{"InstallDepsArgument", {SCRIPTS_DIR "/install-deps", "-y"}, 2, false, true, ""}),
    [](const ::testing::TestParamInfo<UsageCase>& p) { return p.param.name; });

struct LongRunningCase {
  std::string name;
  // Started without arguments, so the program has to become ready on its defaults alone.
  std::string path;
  std::string title;  // of its window
  // The text waited for in the program's record; it differs by program, "ready 0" for one and
  // "ready" for the other.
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
  // Input and output share the one descriptor; stderr is not redirected here.
  options.stdinFd = nothing.fd();
  options.stdoutFd = nothing.fd();
  const proc::SpawnResult started = proc::spawn({c.path}, options);
  // Has to come before the guard below, because without a successful start there is no pid to end.
  ASSERT_TRUE(started.ok) << started.error;
  // A failed ASSERT_ returns from the test at once, and this destructor then ends the child and
  // waits for it. Locals are destroyed in reverse order, so that happens before `nothing` is
  // closed and `root` goes away.
  struct Reap {
    pid_t pid;
    ~Reap() {
      proc::terminate(pid);
      proc::waitForExit(pid, kPatienceMs);
    }
  } reap{started.pid};
  // The window is looked up only after this entry has appeared; an earlier search could run before
  // the program has put its window on the bus.
  ASSERT_TRUE(waitForRecord(program, c.ready, kPatienceMs));
  const std::optional<wb::WindowInfo> window = wb::findWindow("", c.title);
  ASSERT_TRUE(window);
  // The comparison is with an optional holding 0, so an empty result, no answer, fails just as a
  // wrong answer does.
  EXPECT_EQ(wb::sendMessage(*window, 0, 0, 0, kPatienceMs), std::optional<std::int64_t>(0))
      << "it has ended";
  EXPECT_TRUE(proc::isAlive(started.pid));

  // From here on the end is part of the test, so the signal is named and its delivery checked,
  // unlike in the guard.
  ASSERT_TRUE(proc::terminate(started.pid, SIGTERM).ok);
  const proc::WaitResult ended = proc::waitForExit(started.pid, kPatienceMs);
  // A process that SIGTERM kills by default does not count as exited. State exited with code 0
  // therefore shows that the program caught the signal and left by its own path.
  EXPECT_EQ(ended.state, proc::WaitState::exited);
  EXPECT_EQ(ended.exitCode, 0);
  // Checked after the wait, since until the process has ended its window may rightly still be
  // listed.
  EXPECT_FALSE(wb::findWindow("", c.title));
  // back() needs a non-empty record, which the ready entry waited for above provides.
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
