// A program of the ATM side that crashes, in a child process: its dump,
// the copy of its log and its event-log entry.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "eventlog/EventLogReader.h"
#include "process/Process.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

// Upper limit for each wait on the child process; a child still running after it fails the test's
// check for the exited state.
constexpr int kPatienceMs = 30000;

// One crash with its settings and its expected result. An empty optional leaves the registry value
// unset, so that the program's default applies; shown and full say whether the message and the
// full dump are expected.
struct CrashCase {
  const char* name;
  const char* how;  // crashprobe's argument
  int signal;
  std::optional<std::string> showCrashMessage;
  std::optional<std::string> fullDump;
  std::optional<std::string> debugExtension;
  bool shown;
  bool full;
};

// GoogleTest finds this by name and prints the case's name in place of its raw bytes.
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Answers 0 for a file that cannot be examined, so a missing file fails a comparison with 0600.
unsigned mode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class CrashDump : public ::testing::TestWithParam<CrashCase> {
 protected:
  // The settings must be in the registry and the program in its folder before the test body starts
  // the child, which reads both on its own.
  void SetUp() override {
    const CrashCase& c = GetParam();
    reg::RegKey key;
    ASSERT_EQ(key.create(reg::Hive::LocalMachine, "SOFTWARE\\Kavrel\\Veltrane"),
              reg::kErrorSuccess);
    const std::pair<const char*, const std::optional<std::string>*> values[] = {
        {"ShowCrashMessage", &c.showCrashMessage},
        {"FullDump", &c.fullDump},
        {"DebugExtension", &c.debugExtension}};
    for (const auto& [name, value] : values) {
      // An empty setting is skipped, not written as an empty string: an absent value is what
      // brings out the default.
      if (value->has_value()) {
        ASSERT_EQ(key.setString(name, **value), reg::kErrorSuccess);
      }
    }
    // The program runs from a folder of its own: the dump goes beside it.
    bin_ = root_.path() / "bin";
    fs::create_directories(bin_);
    fs::copy_file(CRASHPROBE_PATH, bin_ / "crashprobe");
    fs::permissions(bin_ / "crashprobe", fs::perms::owner_all);
  }
  std::vector<fs::path> files(const std::string& ending) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(bin_)) {
      const std::string name = e.path().filename().string();
      // The size test keeps the subtraction from wrapping round, and it also leaves out a file
      // named by the ending alone.
      if (name.size() > ending.size() &&
          name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
        out.push_back(e.path());
    }
    return out;
  }

  platform::testing::TempRoot root_;
  fs::path bin_;
};

TEST_P(CrashDump, WritesDumpLogCopyAndEventEntry) {
  const CrashCase& c = GetParam();
  // The setting chooses the ending of the log that gets copied: crashprobe.TXT in the case that
  // sets it, crashprobe.LOG when it is unset.
  const std::string extension = c.debugExtension.value_or("LOG");
  const std::string log = "a line of the program's log\r\n";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the child can look for it.
  std::ofstream(bin_ / ("crashprobe." + extension), std::ios::binary) << log;
  const fs::path errors = root_.path() / "stderr.txt";
  const int errorFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(errorFd, 0);
  platform::process::SpawnOptions options;
  options.stderrFd = errorFd;
  const auto started = platform::process::spawn({(bin_ / "crashprobe").string(), c.how}, options);
  ::close(errorFd);
  ASSERT_TRUE(started.ok) << started.error;
  const auto w = platform::process::waitForExit(started.pid, kPatienceMs);
  ASSERT_EQ(w.state, platform::process::WaitState::exited);
  // The dump was saved: the process ended without the system's handling.
  EXPECT_EQ(w.signal, 0);
  // An ordinary exit with the shell's convention for signals: SIGSEGV, 11 on Linux, gives 139 and
  // SIGABRT, 6, gives 134.
  EXPECT_EQ(w.exitCode, 128 + c.signal);

  const auto dumps = files(".dmp");
  ASSERT_EQ(dumps.size(), 1u);
  // The dump is created under a .tmp name, so none may be left once it has its final one.
  EXPECT_TRUE(files(".tmp").empty());
  const fs::path dump = dumps.front();
  // crashprobe.dd-mm-yyyy.hh-mm-ss.dmp
  const std::string name = dump.filename().string();
  // The sample name only supplies the length: 11 characters of "crashprobe.", 10 of date, a dot, 8
  // of time and 4 of ending make 34. The separators checked below therefore fall at 13, 16 and 21.
  ASSERT_EQ(name.size(), std::string("crashprobe.14-12-2026.13-05-09.dmp").size()) << name;
  EXPECT_EQ(name.substr(0, 11), "crashprobe.");
  EXPECT_EQ(name[13], '-');
  EXPECT_EQ(name[16], '-');
  EXPECT_EQ(name[21], '.');
  EXPECT_EQ(mode(dump), 0600u);
  const std::string content = readAll(dump);
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // first line.
  EXPECT_EQ(content.rfind("crash dump of crashprobe\n", 0), 0u);
  EXPECT_NE(content.find("\nsignal " + std::to_string(c.signal) + " "), std::string::npos);
  EXPECT_NE(content.find(c.full ? "\nfull dump\n" : "\nnormal dump\n"), std::string::npos);
  EXPECT_NE(content.find("\nregisters\n"), std::string::npos);
  EXPECT_NE(content.find("\nstack 0x"), std::string::npos);
  EXPECT_NE(content.find("[stack]"), std::string::npos);  // from the memory map
  // Memory regions belong to the full dump; a normal one must have none.
  EXPECT_EQ(content.find("\nregion 0x") != std::string::npos, c.full);

  // The ending is added to the dump's whole name, giving a file that ends in .dmp.dml.
  const fs::path copy = dump.string() + ".dml";
  EXPECT_EQ(readAll(copy), log);
  EXPECT_EQ(mode(copy), 0600u);

  const std::string text =
      "Application \"crashprobe\" abnormal terminated.\r\nSaved dump file to \"" + dump.string() +
      "\". ";
  const auto entries = platform::eventlog::readLog("crashprobe");
  ASSERT_TRUE(entries.ok) << entries.error;
  ASSERT_EQ(entries.entries.size(), 1u);
  const auto& e = entries.entries.front();
  EXPECT_EQ(e.type, platform::eventlog::EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(e.category, 0);
  EXPECT_EQ(e.eventId, 0u);
  EXPECT_EQ(e.processId, started.pid);
  // The event log holds at most the first 255 characters of the text, while standard error below
  // must hold the whole of it.
  EXPECT_EQ(e.strings, std::vector<std::string>{text.substr(0, 255)});
  // No box: the message, when asked for, goes to standard error.
  EXPECT_EQ(readAll(errors).find(text) != std::string::npos, c.shown);

  reg::RegKey key;
  ASSERT_EQ(key.open(reg::Hive::LocalMachine, "SOFTWARE\\Kavrel\\Veltrane"), reg::kErrorSuccess);
  std::string fullDump;
  // The value must exist after the crash even in the case that never set it: the program itself
  // stores the default "0".
  ASSERT_EQ(key.queryString("FullDump", fullDump), reg::kErrorSuccess);
  EXPECT_EQ(fullDump, c.fullDump.value_or("0"));
}

// Together the cases cover unset, "0" and other numbers: the message is shown when
// ShowCrashMessage is unset or "2" and held back at "0". The third crashes on a thread other than
// the main one.
INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashDump,
    ::testing::Values(
        CrashCase{"FaultWithDefaults", "segv", SIGSEGV, {}, {}, {}, true, false},
        CrashCase{"AbortWithoutMessage", "abort", SIGABRT, "0", "0", "TXT", false, false},
        CrashCase{
            "FaultOnAThreadFullDumpAnyNumberShows", "thread", SIGSEGV, "2", "1", {}, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

// A dump that cannot be created: the text names the temporary file, goes to
// the event log all the same, and the system's own handling ends the
// process.
TEST(CrashDumpFailure, CreateFailedGoesToTheEventLogAndTheSignalEndsTheProgram) {
  platform::testing::TempRoot root;
  const fs::path bin = root.path() / "bin";
  fs::create_directories(bin);
  fs::copy_file(CRASHPROBE_PATH, bin / "crashprobe");
  // Folders where the temporary files of the next minute would go.
  const std::time_t now = std::time(nullptr);
  // The name carries the second of the crash, which is not known beforehand, so a folder is put in
  // place for each of the next 60 seconds. Opening a file for writing fails where a folder has its
  // name.
  for (int s = 0; s < 60; ++s) {
    const std::time_t at = now + s;
    std::tm local{};
    localtime_r(&at, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, ".%d-%m-%Y.%H-%M-%S", &local);
    fs::create_directories(bin / ("crashprobe" + std::string(stamp) + ".tmp"));
  }
  // ShowCrashMessage is unset here, so the message would be shown; this keeps it out of the test's
  // output.
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  platform::process::SpawnOptions options;
  options.stderrFd = quiet;
  const auto started = platform::process::spawn({(bin / "crashprobe").string(), "segv"}, options);
  ::close(quiet);
  ASSERT_TRUE(started.ok) << started.error;
  const auto w = platform::process::waitForExit(started.pid, kPatienceMs);
  ASSERT_EQ(w.state, platform::process::WaitState::exited);
  // Here the signal itself ends the process, in contrast to the exit code of 128 plus the signal
  // that follows a saved dump.
  EXPECT_EQ(w.signal, SIGSEGV);
  const auto entries = platform::eventlog::readLog("crashprobe");
  ASSERT_TRUE(entries.ok) << entries.error;
  ASSERT_EQ(entries.entries.size(), 1u);
  ASSERT_EQ(entries.entries.front().strings.size(), 1u);
  const std::string& text = entries.entries.front().strings.front();
  // Ends just before the time stamp, because the second of the crash is unknown; the rest is
  // checked by the search for the ending and the error number.
  const std::string head =
      "Application \"crashprobe\" abnormal terminated.\r\nFailed to create dump file \"" +
      bin.string() + "/crashprobe.";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find(".tmp\" (error "), std::string::npos) << text;
  for (const auto& e : fs::directory_iterator(bin))
    EXPECT_NE(e.path().extension(), ".dmp") << e.path();
}

}  // namespace
