/*
 * Checks the event log by writing entries, reading them back with readLog and comparing. Further
 * tests cover refused source names, names that differ only in case, the bounds on long input and
 * damaged lines. The last test lets two processes with two threads each append to one log at the
 * same time and looks for torn, lost or reordered entries. Each test creates a testing::TempRoot
 * before it touches a log.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "eventlog/EventLog.h"
#include "eventlog/EventLogReader.h"
#include "process/Pipe.h"
#include "process/Process.h"
#include "testing/TempRoot.h"

namespace platform::eventlog {
namespace {

namespace fs = std::filesystem;

// "yyyy-mm-dd hh:mm:ss.mmm"
bool looksLikeTimeStamp(const std::string& s) {
  // A "d" stands for any digit; the other characters must match exactly.
  const std::string pattern = "dddd-dd-dd dd:dd:dd.ddd";
  if (s.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool digit = s[i] >= '0' && s[i] <= '9';
    if (pattern[i] == 'd' ? !digit : s[i] != pattern[i]) return false;
  }
  return true;
}

std::size_t countLines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::size_t n = 0;
  // Counts a last line without a newline too.
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

struct RoundTrip {
  std::uint16_t type;
  std::uint16_t category;
  std::uint32_t eventId;
  std::vector<std::string> strings;
  std::vector<std::uint8_t> data;
};

// The rows cover tabs, line breaks and backslashes, UTF-8, empty strings, no strings at all, and
// the largest category (65535) and event id (0xFFFFFFFF). The text with a zero byte is built with
// an explicit length, since it would end at that byte otherwise. Type 0x20 has no name and travels
// as the number 32.
const RoundTrip kRoundTrips[] = {
    {EVENTLOG_ERROR_TYPE, 1, 1000, {"plain"}, {}},
    {EVENTLOG_WARNING_TYPE,
     2,
     0xFFFFFFFF,
     {"tab\there", "line\nbreak\r\n", "back\\slash\\t"},
     {0x00, 0x0a, 0xff}},
    {EVENTLOG_INFORMATION_TYPE, 0, 7, {"Камера 3 не отвечает"}, {}},
    {EVENTLOG_AUDIT_SUCCESS, 65535, 1, {"", "", ""}, {0x09}},
    {EVENTLOG_AUDIT_FAILURE, 3, 2, {std::string("nul\0bell\a\x1b", 11), "\x7f"}, {}},
    {EVENTLOG_SUCCESS, 0, 0, {}, {}},
    {0x20, 9, 9, {"\\x41 is not an escape here", "\\\\"}, {0xde, 0xad, 0xbe, 0xef}},
};

TEST(EventLog, EntriesComeBackAsWritten) {
  testing::TempRoot root;
  // All rows are written before anything is read, so the comparison by index below also checks
  // that the file keeps their order.
  for (const RoundTrip& c : kRoundTrips)
    ASSERT_TRUE(reportEvent("Monitor ZRN", c.type, c.category, c.eventId, c.strings, c.data).ok);

  const ReadResult r = readLog("Monitor ZRN");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.badLines, 0u);
  ASSERT_EQ(r.entries.size(), std::size(kRoundTrips));
  // One line for each row, although some strings hold newlines: those must have been escaped.
  EXPECT_EQ(countLines(logFolder() / "Monitor ZRN.log"), std::size(kRoundTrips));
  for (std::size_t i = 0; i < r.entries.size(); ++i) {
    const Entry& e = r.entries[i];
    const RoundTrip& c = kRoundTrips[i];
    EXPECT_EQ(e.source, "Monitor ZRN");
    EXPECT_EQ(e.type, c.type) << i;
    EXPECT_EQ(e.category, c.category) << i;
    EXPECT_EQ(e.eventId, c.eventId) << i;
    EXPECT_EQ(e.strings, c.strings) << i;
    EXPECT_EQ(e.data, c.data) << i;
    EXPECT_EQ(e.processId, static_cast<long>(::getpid()));
    EXPECT_TRUE(looksLikeTimeStamp(e.timeStamp)) << e.timeStamp;
  }
}

TEST(EventLog, RefusesSourceNamesThatAreNotPlainFileNames) {
  testing::TempRoot root;
  // Covers an empty name, dots, both path separators, control characters including a zero byte and
  // 0x7F, and a name of 201 bytes, one over the limit.
  const std::string refused[] = {"",
                                 ".",
                                 "..",
                                 "../escape",
                                 "a/b",
                                 "/etc/passwd",
                                 "a\\b",
                                 "x..y",
                                 "tab\tname",
                                 "new\nline",
                                 std::string("nul\0x", 5),
                                 "del\x7f",
                                 std::string(kMaxSourceBytes + 1, 's')};
  // Each name is tried with the check itself, reportEvent, readLog and EventSource, which must all
  // refuse it.
  for (const std::string& source : refused) {
    EXPECT_FALSE(isValidSourceName(source)) << source;
    const Result r = reportEvent(source, EVENTLOG_ERROR_TYPE, 0, 1, {"x"});
    EXPECT_FALSE(r.ok) << source;
    EXPECT_NE(r.error.find("refused"), std::string::npos) << r.error;
    EXPECT_FALSE(readLog(source).ok) << source;
    EXPECT_FALSE(EventSource(source).report(EVENTLOG_ERROR_TYPE, 0, 1).ok) << source;
  }
  // Nothing was written anywhere under the root.
  for (const auto& entry : fs::recursive_directory_iterator(root.path()))
    EXPECT_TRUE(entry.is_directory()) << entry.path();

  // Near misses that must be accepted: a space, a single dot inside the name, and letters outside
  // ASCII.
  for (const std::string source : {"camrelay", "Monitor ZRN", "a.b", "x-y_z", "Служба"}) {
    EventSource s(source);
    ASSERT_TRUE(s.valid()) << s.error();
    EXPECT_TRUE(s.report(EVENTLOG_INFORMATION_TYPE, 0, 1, {"ok"}).ok) << source;
    // The file must lie directly in the log folder, not below or beside it.
    EXPECT_EQ(logFilePath(source).parent_path(), logFolder());
  }
}

TEST(EventLog, SourceNamesMatchWithoutRegardToCase) {
  testing::TempRoot root;
  ASSERT_TRUE(reportEvent("ZelTest", EVENTLOG_INFORMATION_TYPE, 0, 1, {"first"}).ok);
  ASSERT_TRUE(reportEvent("ZELTEST", EVENTLOG_INFORMATION_TYPE, 0, 2, {"second"}).ok);
  // A third spelling, which has to lead to the file that the first report created.
  const ReadResult r = readLog("zeltest");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[1].eventId, 2u);
  // A single file in the folder shows that the second report reused it instead of creating one
  // under its own spelling.
  EXPECT_EQ(std::distance(fs::directory_iterator(logFolder()), fs::directory_iterator()), 1);
}

TEST(EventLog, CutsLongTexts) {
  testing::TempRoot root;
  // The letter takes two bytes in UTF-8, so the loop stops at 12288 bytes, three times the limit.
  std::string cyrillic;
  while (cyrillic.size() < 3 * kMaxStringBytes) cyrillic += "Ж";
  // 37 strings here and 4196 bytes of data below, both over their bounds of 32 and 4096.
  const std::vector<std::string> many(kMaxStrings + 5, "s");
  const std::vector<std::uint8_t> data(kMaxDataBytes + 100, 0x5a);
  ASSERT_TRUE(reportEvent("Long", EVENTLOG_WARNING_TYPE, 0, 1, {cyrillic}, data).ok);
  ASSERT_TRUE(reportEvent("Long", EVENTLOG_WARNING_TYPE, 0, 2, many).ok);

  const ReadResult r = readLog("Long");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.entries.size(), 2u);
  const std::string& cut = r.entries[0].strings.at(0);
  EXPECT_LE(cut.size(), kMaxStringBytes);
  // A lower bound, so that a cut which throws away nearly the whole text fails as well. The
  // expected size is 4095: 4092 bytes of letters and three of the ellipsis.
  EXPECT_GT(cut.size(), kMaxStringBytes / 2);
  const std::string ellipsis = "…";
  ASSERT_EQ(cut.substr(cut.size() - ellipsis.size()), ellipsis);
  const std::string body = cut.substr(0, cut.size() - ellipsis.size());
  EXPECT_EQ(body.size() % 2, 0u);  // whole characters only
  // What is left before the ellipsis must be the unchanged start of the text.
  EXPECT_EQ(cyrillic.compare(0, body.size(), body), 0);
  EXPECT_EQ(r.entries[0].data.size(), kMaxDataBytes);
  EXPECT_EQ(r.entries[1].strings.size(), kMaxStrings);
}

TEST(EventLogReader, RefusesMalformedLines) {
  // Eight fields: the fixed seven and one string. Most of the bad lines below differ from it in
  // one place, so each points at one check of parseLine.
  const std::string good = "2024-01-02 03:04:05.678\tERROR\t1\t2\t3\t1\tx\t00";
  Entry e;
  ASSERT_TRUE(parseLine(good, e));
  // In order: no fields, too few fields, unknown type name, negative category, a count of 2 for
  // one string, unknown escape, backslash at the end, one hex digit after \x, odd length of data,
  // data that is not hex, and a category over 65535.
  const std::string bad[] = {
      "",
      "2024-01-02 03:04:05.678\tERROR\t1\t2\t3",
      "2024-01-02 03:04:05.678\tBOGUS\t1\t2\t3\t1\tx\t00",
      "2024-01-02 03:04:05.678\tERROR\t-1\t2\t3\t1\tx\t00",
      "2024-01-02 03:04:05.678\tERROR\t1\t2\t3\t2\tx\t00",
      "2024-01-02 03:04:05.678\tERROR\t1\t2\t3\t1\tx\\q\t00",
      "2024-01-02 03:04:05.678\tERROR\t1\t2\t3\t1\tx\\\t00",
      "2024-01-02 03:04:05.678\tERROR\t1\t2\t3\t1\tx\\x4\t00",
      "2024-01-02 03:04:05.678\tERROR\t1\t2\t3\t1\tx\t0",
      "2024-01-02 03:04:05.678\tERROR\t1\t2\t3\t1\tx\tzz",
      "2024-01-02 03:04:05.678\tERROR\t70000\t2\t3\t1\tx\t00",
  };
  for (const std::string& line : bad) {
    std::string error;
    EXPECT_FALSE(parseLine(line, e, &error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }

  testing::TempRoot root;
  ASSERT_TRUE(reportEvent("Mixed", EVENTLOG_ERROR_TYPE, 0, 1).ok);
  // Adds a complete line with an unknown type and then a piece without a newline. Each counts as
  // one bad line, while the entry reported before them is still returned.
  std::ofstream(logFilePath("Mixed"), std::ios::app) << bad[2] << "\nunfinished";
  const ReadResult r = readLog("Mixed");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.badLines, 2u);
}

TEST(EventLog, ProcessesAndThreadsAppendingAtOnceWriteWholeLines) {
  testing::TempRoot root;
  constexpr int kPerThread = 300;
  constexpr int kThreads = 2;
  const char* tags[] = {"first", "second"};
  process::Pipe start;  // both writers begin when its write end closes
  ASSERT_TRUE(start.valid());
  std::vector<pid_t> writers;
  for (const char* tag : tags) {
    process::SpawnOptions options;
    // Each writer gets the pipe's read end as its standard input, and so sees end of file once the
    // last write end is closed.
    options.stdinFd = start.readFd();
    const auto r = process::spawn(
        {WRITER_PATH, "Shared", tag, std::to_string(kPerThread), std::to_string(kThreads)},
        options);
    ASSERT_TRUE(r.ok) << r.error;
    writers.push_back(r.pid);
  }
  start.closeRead();
  // Closed only after both writers are spawned, so that neither gets far ahead and their appends
  // overlap.
  start.closeWrite();
  for (pid_t pid : writers) {
    const auto w = process::waitForExit(pid, 60000);
    ASSERT_EQ(w.state, process::WaitState::exited);
    EXPECT_EQ(w.exitCode, 0);
  }

  const ReadResult r = readLog("Shared");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.badLines, 0u);
  // 2 processes x 2 threads x 300 entries = 1200.
  ASSERT_EQ(r.entries.size(), std::size(tags) * kThreads * kPerThread);
  // Each thread's entries are all there, whole and in its own order.
  std::map<std::pair<std::string, std::string>, int> next;
  for (const Entry& e : r.entries) {
    ASSERT_EQ(e.strings.size(), 4u);
    const int seq = std::stoi(e.strings[2]);
    // A pair of tag and thread seen for the first time starts at 0, so its first entry must carry
    // number 0. The reference lets the update below reach the map.
    int& expected = next[{e.strings[0], e.strings[1]}];
    EXPECT_EQ(seq, expected);
    // Goes on from the number read, so one gap is reported once and not again for each later
    // entry.
    expected = seq + 1;
    const int t = std::stoi(e.strings[1]);
    // Length and letter follow from the entry's own numbers, so bytes mixed in from another line
    // show up. Number 100 gives 1000 + 3700 % 3000 = 1700 letters; the length stays below 4000, so
    // the string is not cut.
    EXPECT_EQ(e.strings[3], std::string(static_cast<std::size_t>(1000 + (seq * 37) % 3000),
                                        static_cast<char>('a' + t % 26)));
  }
  EXPECT_EQ(next.size(), std::size(tags) * kThreads);
  // Each value is now the last number plus one, so 300 means that the thread's last entry, number
  // 299, arrived.
  for (const auto& [key, count] : next) EXPECT_EQ(count, kPerThread) << key.first << key.second;
}

}  // namespace
}  // namespace platform::eventlog
