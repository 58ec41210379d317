/*
 * Follows log records from the call that makes them to the text they leave behind. A system-log
 * record is posted to a task as a message carrying a pointer, and the receiving side hands that
 * pointer to qCOS_SysLog_Pop, which picks the daily file, writes or skips the record, and frees
 * it. LogRoot does this at once on arrival, while Keeper stores the pointers so that a test can
 * pop them later with chosen levels or times. The remaining tests write through the file, buffer
 * and event logs directly and check names, line layout and cutting.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "TaskTestKit.h"
#include "eventlog/EventLogReader.h"
#include "quelmar_data/qCOS_DTFormat.h"
#include "quelmar_os/qCOS_BLog.h"
#include "quelmar_os/qCOS_FLog.h"
#include "quelmar_os/qCOS_SLog.h"
#include "quelmar_os/qCOS_SysLog.h"
#include "testing/TempRoot.h"
#include "threads/Event.h"

namespace {

namespace fs = std::filesystem;

// Posted after the records: once the task has handled this code, the records queued before it have
// been handled too, so the test can look at the results.
constexpr std::uint32_t kSentinel = 0x9401;

// Splits at the line feed alone in binary mode, so the carriage return stays at the end of each
// string and the expected texts below end in \r. A missing file gives an empty vector.
std::vector<std::string> linesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string today() {
  char date[16];
  qCOS_DTFormat(static_cast<long>(std::time(nullptr))).qCOS_DTFormat_Date(date, sizeof date);
  return date;
}

// The root task of a service: writes every record it receives into the
// daily file of its name.
class LogRoot : public taskos_test::Recorder {
 public:
  LogRoot(const char* folder, std::uint32_t level)
      : Recorder(nullptr, "ZEL-SERVICE"), folder_(folder), level_(level) {}
  // The task is stopped here, before folder_ and level_ are destroyed, because a message still
  // being handled would read them.
  ~LogRoot() override { qCOS_Task_Stop(); }
  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam w, TaskLParam l) override {
    // Other codes go on to Recorder, which is what lets waitForCount see the sentinel.
    if (code != qCOS_MSG_SYSLOG) return Recorder::qCOS_Task_Call(code, w, l);
    // The message's l is the record's address. Pop frees the record whether or not it writes it,
    // so the pointer must not be used afterwards.
    qCOS_SysLog().qCOS_SysLog_Pop(qCOS_Task_GetName(), folder_.c_str(), level_,
                                  reinterpret_cast<qtCOS_SysRecord*>(l));
    return 1;
  }

 private:
  std::string folder_;
  std::uint32_t level_;
};

// With level 10, the records of levels 5, 0, 9 and 1 are written and the one of level 10 is not,
// since the comparison is strict.
TEST(LogTest, TheRootTaskWritesTheRecordsBelowItsLevelIntoTheDailyFile) {
  platform::testing::TempRoot machine;
  LogRoot root("c:\\log dir\\", 10);
  ASSERT_EQ(root.qCOS_Task_Start(0, 0, 1), 1);
  qCOS_Task child(&root, "CHILD");
  qCOS_SYSLOGMSG(&root, 5, "five");
  qCOS_SYSLOGMSG(&root, 10, "ten");  // not below the level
  // The number is printed as signed, so 4294967295 comes out as -1.
  qCOS_SYSLOGNUM(&root, 0, "minus", 4294967295u);
  qCOS_SYSLOGTXT(&root, 9, "two", "texts");
  // Ten bytes need two dump rows, eight and two, and the last byte is unprintable to show how the
  // text column replaces it.
  const unsigned char bytes[10] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 1};
  qCOS_SYSLOGDATA(&root, 1, "dump", bytes, sizeof bytes);
  // Without a receiving task the record reaches no file; the line count below would show it
  // otherwise.
  qCOS_SYSLOGMSG(nullptr, 1, "nowhere");
  ASSERT_EQ(root.qCOS_Task_PutMsg(kSentinel, 0, 0), 1);
  ASSERT_TRUE(root.waitForCount(kSentinel, 1));

  // The folder keeps its blank.
  const fs::path file = machine.path() / "c" / "log dir" / "ZEL-SERVICE" / (today() + ".SYSLOG");
  const auto lines = linesOf(file);
  // Three one-line records, the dump's heading and its two rows make six.
  ASSERT_EQ(lines.size(), 6u) << file;
  const std::vector<std::string> texts = {" five\r", " minus -1\r", " two texts\r", " dump\r"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The first 24 characters are the time stamp, which changes from run to run, so the text is
    // compared from position 24.
    EXPECT_EQ(lines[i].size(), 24 + texts[i].size());
    EXPECT_EQ(lines[i].substr(24), texts[i]);
  }
  EXPECT_EQ(lines[4], ">>00000000   41  42  43  44  45  46  47  48 ABCDEFGH\r");
  // Each byte takes four columns, so the six bytes missing from this row leave 6 * 4 = 24 blanks
  // and the text column stays aligned. The byte 1 appears as a dot.
  EXPECT_EQ(lines[5], ">>00000008   49  01 " + std::string(24, ' ') + "I.\r");
}

// A record is expected in the file just when level is less than configured; configured 0 therefore
// writes nothing, not even level 0.
struct LevelCase {
  std::uint32_t configured;
  std::uint32_t level;
  bool written;
};

// A task that keeps the records it receives, so the test can write them.
class Keeper : public qCOS_Task {
 public:
  Keeper() : qCOS_Task(nullptr, "KEEPER") {}
  ~Keeper() override { qCOS_Task_Stop(); }
  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam w, TaskLParam l) override {
    if (code == qCOS_MSG_SYSLOG) {
      std::scoped_lock lock(mutex);
      // The record is not freed here: it stays allocated until the test passes it to Pop.
      records.push_back(reinterpret_cast<qtCOS_SysRecord*>(l));
      return 1;
    }
    if (code == kSentinel) {
      done.set();
      return 1;
    }
    return qCOS_Task::qCOS_Task_Call(code, w, l);
  }
  std::mutex mutex;
  std::vector<qtCOS_SysRecord*> records;  // guarded by mutex
  platform::threads::Event done;
};

TEST(LogTest, PopWritesOnlyBelowTheConfiguredLevelAndAlwaysFrees) {
  platform::testing::TempRoot machine;
  const LevelCase cases[] = {
      {0, 0, false}, {100, 0, true}, {100, 99, true}, {100, 100, false}, {10, 10, false}};
  Keeper keeper;
  ASSERT_EQ(keeper.qCOS_Task_Start(0, 0, 1), 1);
  for (const LevelCase& c : cases) qCOS_SYSLOGMSG(&keeper, c.level, "x");
  ASSERT_EQ(keeper.qCOS_Task_PutMsg(kSentinel, 0, 0), 1);
  ASSERT_TRUE(keeper.done.wait(20000));
  // Stopping the task first means no further record can arrive, so the test may read the vector
  // without the mutex.
  ASSERT_EQ(keeper.qCOS_Task_Stop(), 1);
  ASSERT_EQ(keeper.records.size(), std::size(cases));
  // Counted while the five records are still allocated, so the count must fall by five, for
  // skipped records as well as written ones.
  const std::size_t liveBefore = platform::heaps::heapLiveBlocks(qCOS_SysLog::m_hHeap);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // A service name for each case gives it a folder of its own, so the file's existence speaks
    // for that case alone.
    const std::string name = "L" + std::to_string(i);
    qCOS_SysLog().qCOS_SysLog_Pop(name.c_str(), "c:\\logs\\", cases[i].configured,
                                  keeper.records[i]);
    const fs::path file = machine.path() / "c" / "logs" / name / (today() + ".SYSLOG");
    EXPECT_EQ(fs::exists(file), cases[i].written) << i;
  }
  EXPECT_EQ(platform::heaps::heapLiveBlocks(qCOS_SysLog::m_hHeap), liveBefore - std::size(cases));
}

TEST(LogTest, TheRecordsTimeChoosesTheFileAndTheLineCarriesTheTimeOfWriting) {
  platform::testing::TempRoot machine;
  Keeper keeper;
  ASSERT_EQ(keeper.qCOS_Task_Start(0, 0, 1), 1);
  qCOS_SYSLOGMSG(&keeper, 1, "late");
  ASSERT_EQ(keeper.qCOS_Task_PutMsg(kSentinel, 0, 0), 1);
  ASSERT_TRUE(keeper.done.wait(20000));
  ASSERT_EQ(keeper.qCOS_Task_Stop(), 1);
  ASSERT_EQ(keeper.records.size(), 1u);
  // tm_year counts from 1900 and tm_mon from 0, so these fields mean 31 December 2025, 23:59:59
  // local time; tm_isdst of -1 lets mktime work out daylight saving.
  std::tm eve{};
  eve.tm_year = 2025 - 1900;
  eve.tm_mon = 11;
  eve.tm_mday = 31;
  eve.tm_hour = 23;
  eve.tm_min = 59;
  eve.tm_sec = 59;
  eve.tm_isdst = -1;
  // Moving the record's time into the past separates it from the time of writing: the first must
  // name the file, the second must appear in the line.
  keeper.records[0]->time = static_cast<std::uint32_t>(std::mktime(&eve));
  qCOS_SysLog().qCOS_SysLog_Pop("ZEL-SERVICE", "c:\\temp\\", 100, keeper.records[0]);
  const auto lines = linesOf(machine.path() / "c" / "temp" / "ZEL-SERVICE" / "2025-12-31.SYSLOG");
  ASSERT_EQ(lines.size(), 1u);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(lines[0].substr(20, 4), std::to_string(1900 + local.tm_year));
}

TEST(LogTest, AFileLogCleansTheFileNameButNotItsFolder) {
  platform::testing::TempRoot machine;
  qCOS_FLog log("c:\\my logs\\a b?c.log");
  EXPECT_STREQ(log.qCOS_FLog_GetName(), "c:\\my logs\\a_b_c.log");
  // The file log does not make its folder, unlike the system log, so the test has to.
  fs::create_directories(machine.path() / "c" / "my logs");
  ASSERT_EQ(log.qCOS_FLog_PutText("one"), 1);
  ASSERT_EQ(log.qCOS_FLog_PutLong("n", -7), 1);
  const auto lines = linesOf(machine.path() / "c" / "my logs" / "a_b_c.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(24), " one\r");
  EXPECT_EQ(lines[1].substr(24), " n -7\r");
  // A folder that does not exist makes the write fail, and nothing else.
  EXPECT_EQ(qCOS_FLog("c:\\missing\\x.log").qCOS_FLog_PutText("x"), 0);
}

TEST(LogTest, ABufferLogStaysWithinItsBuffer) {
  char buffer[200];
  qCOS_BLog log(buffer, sizeof buffer);
  // 0x80 and 0x1f tell the two kinds of odd byte apart: the first is copied into the text column
  // as it is, the second becomes a dot.
  const unsigned char bytes[10] = {'0', '1', '2', '3', '4', '5', '6', '7', 0x80, 0x1f};
  ASSERT_EQ(log.qCOS_BLog_PutDump("name", bytes, sizeof bytes), 1);
  std::istringstream in(buffer);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(24), " name");
  // 13 columns up to the first byte, 30 for eight bytes, one blank and eight characters make 52;
  // there is no carriage return in a buffer log.
  EXPECT_EQ(lines[1].size(), 52u);
  EXPECT_EQ(lines[2], ">>00000008   80  1f " + std::string(24, ' ') + "\x80.");

  char small[40];
  qCOS_BLog cut(small, sizeof small);
  const std::string huge(500, 'y');
  ASSERT_EQ(cut.qCOS_BLog_PutText(huge.c_str()), 1);
  // The text is cut to 39 characters plus the terminator, and the call still answers 1.
  EXPECT_EQ(std::strlen(small), sizeof small - 1);
}

TEST(LogTest, EventLogEntriesCarryTheSourceTheStampAndTheTexts) {
  platform::testing::TempRoot machine;
  EXPECT_EQ(qCOS_SLog().qCOS_SLog_PutText("alone"), 1);
  qCOS_SLog named("ZELSERVICE");
  EXPECT_EQ(named.qCOS_SLog_PutText("INIT", "NO VIDEO TASK"), 1);
  const unsigned char raw[3] = {1, 2, 3};
  EXPECT_EQ(named.qCOS_SLog_PutDump("frame", raw, sizeof raw), 1);
  // A source name with a slash is refused.
  EXPECT_EQ(qCOS_SLog("bad/name").qCOS_SLog_PutText("x"), 0);

  const auto quelmar = platform::eventlog::readLog("QUELMAR");
  ASSERT_TRUE(quelmar.ok);
  ASSERT_EQ(quelmar.entries.size(), 1u);
  ASSERT_EQ(quelmar.entries[0].strings.size(), 3u);
  EXPECT_EQ(quelmar.entries[0].strings[0], "QUELMAR");
  EXPECT_EQ(quelmar.entries[0].strings[2], "alone");

  const auto zel = platform::eventlog::readLog("ZELSERVICE");
  ASSERT_TRUE(zel.ok);
  ASSERT_EQ(zel.entries.size(), 2u);
  // The second string is the time stamp, which the test cannot foresee, so it is taken from the
  // entry itself; the comparison still checks the other strings and their number.
  const std::vector<std::string> first = {"ZELSERVICE", zel.entries[0].strings[1], "INIT",
                                          "NO VIDEO TASK"};
  EXPECT_EQ(zel.entries[0].strings, first);
  EXPECT_EQ(zel.entries[0].type, platform::eventlog::EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(zel.entries[1].data, std::vector<std::uint8_t>({1, 2, 3}));
}

}  // namespace
