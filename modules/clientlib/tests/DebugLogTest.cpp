// The debug log over the registry and file stand-ins: settings, levels,
// outputs, the queue bound, rotation and archives.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>

#include "DebugLogFixture.h"
#include "clientlib/Debug.h"
#include "clientlib/LogWriter.h"
#include "clientlib/RegistryKey.h"
#include "clientlib/TransferLog.h"

namespace KavrelLog::testing {
namespace {

int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  // Moving on by one character counts overlapping matches as well: "aa" is found twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One registry set-up and the settings it must give.
struct SettingsCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table can capture nothing; they reach the
  // registry through the fixture's static helpers.
  void (*setUp)();
  DebugSettings expected;
};

// gtest finds this by argument-dependent lookup and prints the row's name on a failure, where it
// would otherwise dump the struct's bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

// Expected values run in the order level, time, size, zipDays, options, extension, queueMaxLines,
// flushPeriod, filter, path. The first row plants nothing, and the others repeat its values for
// whatever they leave alone.
const SettingsCase kSettingsCases[] = {
    {"Defaults", [] {}, {2, 48, 1, 0, 1, "log", 1000, 600000, "", "C:\\logs"}},
    {"ProgramKeyOverrides",
     [] {
       // DebugSize stands in both keys here, and the program key's 7 wins over the Debug key's 5.
       DebugLogTest::setText(kDebugKey, "DebugSize", "5");
       DebugLogTest::setText(kProgramKey, "DebugSize", "7");
       DebugLogTest::setText(kProgramKey, "DebugExtension", "txt");
       DebugLogTest::setNumber(kProgramKey, "DebugOptions", 0x11);
       DebugLogTest::setText(kProgramKey, "Filter", "camera");
     },
     {2, 48, 7, 0, 0x11, "txt", 1000, 600000, "camera", "C:\\logs"}},
    {"NumbersAsTheCLibraryReadsThem",
     [] {
       // Leading digits count and the rest is dropped, so "12hours" gives 12. Text without digits,
       // such as "x", gives 0 and not the default of 1000.
       DebugLogTest::setText(kDebugKey, "DebugTime", "12hours");
       DebugLogTest::setText(kDebugKey, "DebugZipDays", "3");
       DebugLogTest::setText(kDebugKey, "DebugQueueMaxLines", "x");
     },
     {2, 12, 1, 3, 1, "log", 0, 600000, "", "C:\\logs"}},
    {"FilterOnlyFromTheProgramKey",
     [] { DebugLogTest::setText(kDebugKey, "Filter", "ignored"); },
     {2, 48, 1, 0, 1, "log", 1000, 600000, "", "C:\\logs"}},
};

class Settings : public DebugLogTest, public ::testing::WithParamInterface<SettingsCase> {};

// One call both reads the settings and writes them back, so the returned values are checked first
// and the Debug key is opened afterwards to see what the call left there.
TEST_P(Settings, AreReadAndWrittenBackToTheDebugKey) {
  const SettingsCase& c = GetParam();
  c.setUp();
  const DebugSettings s =
      ReadDebugSettings(DebugLayout::modules, "clientlib_log_tests", "c:\\host");
  const DebugSettings& e = c.expected;
  EXPECT_EQ(s.level, e.level);
  EXPECT_EQ(s.time, e.time);
  EXPECT_EQ(s.size, e.size);
  EXPECT_EQ(s.zipDays, e.zipDays);
  EXPECT_EQ(s.options, e.options);
  EXPECT_EQ(s.extension, e.extension);
  EXPECT_EQ(s.queueMaxLines, e.queueMaxLines);
  EXPECT_EQ(s.flushPeriod, e.flushPeriod);
  EXPECT_EQ(s.filter, e.filter);
  EXPECT_EQ(s.path, e.path);
  // The Debug key shows its own values in force; the program key's stay there.
  const RegistryKey debug(kDebugKey);
  // What is written back is the number as it was understood: "12hours" becomes "12", and a queue
  // limit of "x" becomes "0".
  EXPECT_EQ(debug.GetString("DebugTime"), CString(std::to_string(s.time)));
  EXPECT_EQ(debug.GetString("DebugQueueMaxLines"), CString(std::to_string(s.queueMaxLines)));
  DWORD options = 0;
  EXPECT_TRUE(debug.GetDword("DebugOptions", options));
  // Reading must not add a Filter to the Debug key; the one accepted is the "ignored" that a row
  // planted there itself.
  EXPECT_FALSE(debug.HasValue("Filter") && debug.GetString("Filter") != "ignored");
  EXPECT_EQ(debug.GetString("DebugExtension"), "log");  // the program key's is not written back
  const RegistryKey program(kProgramKey);
  EXPECT_TRUE(program.IsOpen());
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Registry, Settings, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(DebugLogTest, TheOlderBuildReadsAndWritesEverythingUnderThePlatformKey) {
  const char* platformKey = "SOFTWARE\\Kavrel\\Veltrane";
  platform::registry::RegKey k;
  ASSERT_EQ(k.open(platform::registry::Hive::LocalMachine, "SOFTWARE\\Kavrel\\Veltrane"), 0);
  // The subkey has to go first, or the last check could not tell that this layout did not create
  // it again.
  ASSERT_EQ(k.deleteSubKey("Debug"), 0);
  // In this layout Debug is a value of the platform key itself, and it gives the level.
  setText(platformKey, "Debug", "2");
  setText(platformKey, "DebugSize", "4");
  setText(platformKey, "Filter", "ignored");
  const DebugSettings s = ReadDebugSettings(DebugLayout::loadTime, "p", "c:\\h");
  EXPECT_EQ(s.level, 2);
  EXPECT_EQ(s.size, 4);
  EXPECT_EQ(s.extension, "LOG");
  EXPECT_EQ(s.queueMaxLines, 500);
  EXPECT_EQ(s.filter, "");
  EXPECT_EQ(s.path, "");
  const RegistryKey written(platformKey);
  // Of these seven the test planted only Debug and DebugSize, so the others show that defaults are
  // written out too. DebugOptions is checked apart because it is stored as a number, not as text.
  for (const char* name : {"Debug", "DebugTime", "DebugSize", "DebugZipDays", "DebugExtension",
                           "DebugQueueMaxLines", "DebugFlushPeriod"})
    EXPECT_FALSE(written.GetString(name).IsEmpty()) << name;
  DWORD options = 0;
  EXPECT_TRUE(written.GetDword("DebugOptions", options));
  EXPECT_EQ(options, 1u);
  EXPECT_FALSE(RegistryKey("SOFTWARE\\Kavrel\\Veltrane\\Debug").IsOpen());
}

TEST_F(DebugLogTest, TheLevelDefaultsToThePlatformKeysDebugValue) {
  platform::registry::RegKey k;
  ASSERT_EQ(k.open(platform::registry::Hive::LocalMachine, kDebugKey), 0);
  // With DebugLevel gone from the Debug key, the level falls back to the platform key's Debug
  // value, and the result is then stored as DebugLevel.
  ASSERT_EQ(k.deleteValue("DebugLevel"), 0);
  setText("SOFTWARE\\Kavrel\\Veltrane", "Debug", "1");
  EXPECT_EQ(ReadDebugSettings(DebugLayout::modules, "p", "c:\\h").level, 1);
  EXPECT_EQ(RegistryKey(kDebugKey).GetString("DebugLevel"), "1");
}

// What a level lets through to the file.
struct LevelCase {
  const char* name;
  const char* level;
  const char* filter;
  bool writer;
  // Lines expected in the file, out of two plain ones, one warning and one error.
  int plain, warnings, errors;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class Levels : public DebugLogTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(Levels, LetThroughTheirLines) {
  const LevelCase& c = GetParam();
  setText(kDebugKey, "DebugLevel", c.level);
  // This goes to the program key because a Filter in the Debug key has no effect.
  setText(kProgramKey, "Filter", c.filter);
  {
    // Built after the registry is set, since the settings are read on construction. The block ends
    // the log and its writer before the file is read.
    CDebug log;
    EXPECT_EQ(log.HasWriter(), c.writer);
    log.Log("plain %d", 1);
    log.Log("plain camera %d", 2);
    log.Warning("careful %s", "camera");
    // The source path is cut to its last part: C:\src\MsgFile.cpp is logged as MsgFile.cpp.
    log.Error("C:\\src\\MsgFile.cpp", 10, "v1", "broken %d", 3);
    log.Flush();
  }
  const std::string text = logText();
  // The bracket closes the prefix that Log puts before the text, so a match means that the message
  // began with "plain".
  EXPECT_EQ(countOf(text, "] plain"), c.plain) << text;
  EXPECT_EQ(countOf(text, "!WARNING! careful camera"), c.warnings) << text;
  EXPECT_EQ(countOf(text, "#* ERROR *# broken 3 (file:MsgFile.cpp line:10 ver:v1)"), c.errors)
      << text;
  if (std::string(c.level) == "0") {
    EXPECT_FALSE(fs::exists(native(kLogPath)));
  }
}

// The filter is looked for in the line's text. With "camera" at level 2, "plain camera 2" and the
// warning pass and "plain 1" is held back, while the error passes without a match.
const LevelCase kLevelCases[] = {
    {"Nothing", "0", "", false, 0, 0, 0},
    {"WarningsAndErrors", "1", "", true, 0, 1, 1},
    {"EveryLine", "2", "", true, 2, 1, 1},
    {"FilterHoldsBackAllButErrors", "2", "camera", true, 1, 1, 1},
    {"FilterNobodyMatches", "1", "nomatch", true, 0, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(DebugLevel, Levels, ::testing::ValuesIn(kLevelCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

// Where DebugOptions sends a line.
struct OptionsCase {
  const char* name;
  // Bit 0x01 sends lines to the file and bit 0x10 to the debugger. They act independently, so 0x11
  // does both and 0 does neither.
  std::uint32_t options;
  bool toFile;
  bool toDebugger;
};

void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

class Options : public DebugLogTest, public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(Options, SendLinesToTheFileAndTheDebugger) {
  const OptionsCase& c = GetParam();
  setNumber(kDebugKey, "DebugOptions", c.options);
  {
    CDebug log;
    log.Log("to %s", "somewhere");
    log.Log("%s", std::string(3000, 'L').c_str());
    log.Flush();
    std::vector<std::string> out;
    // Log lines begin with the bracket of their prefix; other text for the debugger, such as a
    // writer's closing message, is passed over.
    for (std::string& t : DebuggerOutput::taken())
      if (t.rfind("[", 0) == 0) out.push_back(std::move(t));
    ASSERT_EQ(out.size(), c.toDebugger ? 2u : 0u);
    if (c.toDebugger) {
      EXPECT_NE(out[0].find("] to somewhere\n"), std::string::npos);
      EXPECT_EQ(out[1].size(), 2048u);  // cut to 2,047 and a line feed
      EXPECT_EQ(out[1].back(), '\n');
    }
  }
  EXPECT_EQ(countOf(logText(), "] to somewhere\n"), c.toFile ? 1 : 0);
}

const OptionsCase kOptionsCases[] = {
    {"FileOnly", 0x01, true, false},
    {"FileAndDebugger", 0x11, true, true},
    {"DebuggerOnly", 0x10, false, true},
    {"Nowhere", 0x00, false, false},
};

INSTANTIATE_TEST_SUITE_P(DebugOptions, Options, ::testing::ValuesIn(kOptionsCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(DebugLogTest, AFullQueueDropsItsOldestLinesWithANote) {
  DebugSettings settings;
  settings.level = 2;
  settings.queueMaxLines = 1000;
  fs::create_directories(native("C:\\logs"));
  CDebug log(settings, kLogPath, false);  // no writer to take the queue away meanwhile
  // 1,001 lines fit under a limit of 1,000, because the queue is cut when a line arrives and finds
  // more than the limit already waiting.
  for (int i = 0; i < 1001; ++i) log.Dump(("line " + std::to_string(i) + "\n").c_str());
  EXPECT_EQ(log.QueuedLines(), 1001u);
  log.Dump("the next\n");
  EXPECT_EQ(log.QueuedLines(), 1001u - 51u + 1u + 1u);
  log.Flush();
  const std::string text = logText();
  EXPECT_EQ(text.rfind("\n##### Log queue overflow (max size:1000). 51 log lines skiped #####\n\n"
                       "line 51\n",
                       0),
            0u)
      << text.substr(0, 200);
  EXPECT_EQ(text.find("line 50\n"), std::string::npos);
  EXPECT_NE(text.find("line 1000\nthe next\n"), std::string::npos);
}

TEST_F(DebugLogTest, AFlushThatLeavesAnEmptyFileDeletesIt) {
  CDebug log;
  log.Dump("");
  log.Flush();
  EXPECT_FALSE(fs::exists(native(kLogPath)));
  log.Dump("kept\n");
  log.Flush();
  // The exact match shows that Dump adds no prefix, unlike Log, and that a flush makes the file
  // anew after an earlier one deleted it.
  EXPECT_EQ(logText(), "kept\n");
}

TEST_F(DebugLogTest, NoRotationByAgeDeletesTheOldLogWhenBuilt) {
  write(native(kLogPath), "from before\n");
  setText(kDebugKey, "DebugTime", "0");
  // With a time of 0 the constructor itself removes the earlier file; nothing is logged or flushed
  // here that could do it.
  CDebug log;
  EXPECT_FALSE(fs::exists(native(kLogPath)));
}

TEST_F(DebugLogTest, DestructionWritesWhatIsQueuedAndEndsTheWriter) {
  {
    CDebug log;
    ASSERT_TRUE(log.HasWriter());
    // No Flush follows, so getting the line into the file is left to the log's destruction.
    log.Log("last words");
    EXPECT_EQ(log.GetLogFilePath(), kLogPath);
  }
  // The writer may not have begun a step before it was asked to finish.
  EXPECT_NE(logText().find("] last words\n"), std::string::npos);
}

// How a running writer is ended, and what it tells the debugger.
struct WriterEndCase {
  const char* name;
  // True asks the loop to end and waits for it; false destroys the writer while it is still
  // waiting.
  bool finishFirst;
  const char* said;
};

void PrintTo(const WriterEndCase& c, std::ostream* os) { *os << c.name; }

class WriterEnd : public DebugLogTest, public ::testing::WithParamInterface<WriterEndCase> {};

TEST_P(WriterEnd, EndsTheLoopOrTheThread) {
  const WriterEndCase& c = GetParam();
  DebugSettings settings;
  settings.level = 2;
  // Declared before the writer so that it outlives it. Having no writer of its own, this log adds
  // no closing message to the one expected below.
  CDebug log(settings, kLogPath, false);
  auto writer = kavrelmisc::MakeThread<LogWriter>(log, 600000);
  ASSERT_EQ(writer->Start(0, 0, true), 1);
  if (c.finishFirst) {
    writer->Finish();
    // The thread's state is looked at after Join, because until then the loop may still be
    // running.
    writer->Join();
    EXPECT_FALSE(writer->IsRunning());
    EXPECT_FALSE(writer->StoppedItself());
  }
  writer.reset();  // a writer still waiting is stopped at once
  const std::vector<std::string> out = DebuggerOutput::taken();
  // One message in both cases: destroying a writer that has already finished adds no second one.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], c.said);
}

const WriterEndCase kWriterEndCases[] = {
    {"Finished", true, "LogWriter: WAIT_OBJECT_0 + 1\r\n"},
    {"Stopped", false, "LogWriter: WAIT_OBJECT_0 + 0\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Signals, WriterEnd, ::testing::ValuesIn(kWriterEndCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(DebugLogTest, TheFileTransfersErrorsBuildTheModulesLogAndLandThere) {
  // The message brings its own line feed, which is why "(file:" starts a new line in the expected
  // text.
  kavrelmisc::TransferError("MsgFile.cpp", 12, "Bad file name %s\n", "noslash");
  CDebug* log = GetLogger();
  ASSERT_EQ(log->GetLevel(), 2);
  log->Flush();
  const std::string expected = std::string(
                                   "#* ERROR *# Bad file name noslash\n (file:MsgFile.cpp "
                                   "line:12 ver:") +
                               kavrelmisc::TransferVersion() + ")\n";
  EXPECT_NE(logText().find(expected), std::string::npos) << logText();
}

TEST_F(DebugLogTest, SaveCopyFlushesAndCopies) {
  CDebug log;
  log.Log("copied");
  // No Flush comes before this, so the queued line can be in the copy only if SaveCopy wrote it
  // out first.
  EXPECT_TRUE(log.SaveCopy("C:\\logs\\copy.txt"));
  EXPECT_NE(read(native("C:\\logs\\copy.txt")).find("] copied\n"), std::string::npos);
  // A null name counts as success, while a folder that does not exist makes the copy fail.
  EXPECT_TRUE(log.SaveCopy(nullptr));
  EXPECT_FALSE(log.SaveCopy("C:\\missing\\folder\\copy.txt"));
}

class Rotation : public DebugLogTest {
 protected:
  // 1,048,578 bytes, two more than a megabyte, so the default DebugSize of 1 is passed before a
  // line is added.
  static std::string bigText() { return std::string(1048577, 'o') + "\n"; }
  static std::string gunzip(const fs::path& archive) {
    const std::string command = "gzip -dc '" + archive.string() + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[65536];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      // A failing gzip gives a marker text in place of partial output, so the comparison in the
      // test fails and shows why.
      if (::pclose(pipe) != 0) out = "(gzip failed)";
    }
    return out;
  }
  // Directory order is unspecified, so callers must not rely on the order of the result. The
  // extension is matched in upper case only.
  static std::vector<fs::path> archives() {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(native("C:\\logs")))
      if (e.path().extension() == ".GZ") found.push_back(e.path());
    return found;
  }
};

TEST_F(Rotation, ALargeLogBecomesTheBackupAndAnOldBackupIsDeleted) {
  write(native(kLogPath), bigText());
  write(native(std::string(kLogPath) + ".BAK"), "old backup\n");
  CDebug log;
  log.Log("pushes it over");
  log.Flush();
  EXPECT_FALSE(fs::exists(native(kLogPath)));
  const std::string backup = read(native(std::string(kLogPath) + ".BAK"));
  // The new line stands after the old text in the backup: the flush appends first and renames the
  // file afterwards.
  EXPECT_EQ(backup.rfind(bigText(), 0), 0u);
  EXPECT_NE(backup.find("] pushes it over\n"), std::string::npos);
  EXPECT_TRUE(archives().empty());
}

TEST_F(Rotation, WithZipDaysTheOldBackupIsArchivedAndOldArchivesPurged) {
  setText(kDebugKey, "DebugZipDays", "3");
  const fs::path folder = native("C:\\logs");
  write(native(kLogPath), bigText());
  write(native(std::string(kLogPath) + ".BAK"), "old backup\n");
  // Purging goes by the stamp in the name, not by the file's own time. These files are all written
  // just now, yet the one with the old stamp goes, the one whose stamp cannot be read stays, and
  // the one stamped an hour ago is still within the three days.
  write(folder / "clientlib_log_tests.log.20200101000000.GZ", "stale");
  write(folder / "clientlib_log_tests.log.notastamp.GZ", "not ours");
  std::time_t now = std::time(nullptr) - 3600;
  std::tm local{};
  localtime_r(&now, &local);
  char recent[64];
  std::strftime(recent, sizeof recent, "clientlib_log_tests.log.%Y%m%d%H%M%S.GZ", &local);
  write(folder / recent, "recent");
  CDebug log;
  log.Log("rotate");
  log.Flush();
  EXPECT_FALSE(fs::exists(folder / "clientlib_log_tests.log.20200101000000.GZ"));
  EXPECT_TRUE(fs::exists(folder / "clientlib_log_tests.log.notastamp.GZ"));
  EXPECT_TRUE(fs::exists(folder / recent));
  EXPECT_FALSE(fs::exists(native(kLogPath)));
  EXPECT_TRUE(fs::exists(native(std::string(kLogPath) + ".BAK")));
  fs::path made;
  // The new archive's name depends on the clock, so it is found by leaving out the two archives
  // that had to survive.
  for (const fs::path& a : archives()) {
    const std::string name = a.filename().string();
    if (name != recent && name.find("notastamp") == std::string::npos) made = a;
  }
  ASSERT_FALSE(made.empty());
  // The stamp has 14 digits, from the year down to the second, and ".GZ" adds 3 characters.
  EXPECT_EQ(made.filename().string().size(),
            std::string("clientlib_log_tests.log.").size() + 14 + 3);
  const std::string test = "gzip -t '" + made.string() + "'";
  EXPECT_EQ(std::system(test.c_str()), 0);
  // What gets archived is the previous backup; the large log has taken its place as the new one.
  EXPECT_EQ(gunzip(made), "old backup\n");
}

}  // namespace
}  // namespace KavrelLog::testing
