// The positional settings file, read from a file on a fresh machine.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Rs232Settings.h"
#include "testing/TempRoot.h"
#include "winpath/WinPath.h"

namespace {

using rs232::Rs232Settings;

// The check is a plain function pointer, so the lambdas in the case list can capture nothing and
// see only the settings they are given. When missing is set, text is not used at all.
struct FileCase {
  const char* name;
  std::string text;  // nullptr-like: no file when `missing`
  bool missing;
  void (*check)(const Rs232Settings&);
};

// GoogleTest finds this by argument lookup and shows the case by name in its messages, instead of
// dumping the bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// Lines joined with CR LF, as the Windows side writes them.
std::string lines(std::initializer_list<std::string> all) {
  std::string out;
  for (const std::string& l : all) out += l + "\r\n";
  return out;
}

// GoogleTest builds a new fixture for each case, so a file written by one case is not carried to
// the next through root_.
class SettingsFile : public ::testing::TestWithParam<FileCase> {
 protected:
  platform::testing::TempRoot root_;
};

TEST_P(SettingsFile, GivesItsSettings) {
  const FileCase& c = GetParam();
  if (!c.missing) {
    // Only a case with a file makes the folder. A missing-file case runs with neither folder nor
    // file, as on a machine where nothing was set up.
    ASSERT_TRUE(platform::winpath::createFolders("c:\\system"));
    // Binary mode keeps the line ends exactly as the case wrote them. The stream is a temporary,
    // closed at the end of this statement, so the whole text is in the file before
    // readSettingsFile opens it.
    std::ofstream(platform::winpath::toNative("c:\\system\\VIDEO.ini"), std::ios::binary) << c.text;
  }
  c.check(rs232::readSettingsFile(rs232::settingsPath("VIDEO")));
}

// 301 characters, longer than one piece of a line as the reader takes it. If only the first piece
// were known as a comment, the rest would take up positions and shift the settings after it.
const std::string kLongComment = "#" + std::string(300, 'c');
// 132 characters. The expected second piece is five blanks and the 1, so the first piece is 126
// characters: the 7 and 125 blanks.
const std::string kLongValue = "7" + std::string(130, ' ') + "1";

// The text of a case gives settings by line position alone: debug first, log pattern second, port
// third, rate fourth. The case name becomes part of the test name, so it must be unique and hold
// only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    ::testing::Values(
        FileCase{"MissingFileGivesTheDefaults", "", true,
                 [](const Rs232Settings& s) {
                   EXPECT_EQ(s.debug, 0);
                   EXPECT_EQ(s.logPattern, "");
                   EXPECT_EQ(s.port, "COM1");
                   EXPECT_EQ(s.baudRate, 9600u);
                   EXPECT_EQ(s.byteSize, 8);
                   EXPECT_TRUE(s.fParity);
                   EXPECT_EQ(s.writeTimeoutMs, 10000);
                   EXPECT_EQ(s.readTimeoutMs, rs232::kNoLimit);
                 }},
        FileCase{"CommentIsSkippedEmptyLineKeepsItsDefault",
                 lines({"# debug level", "5", "", "COM3"}), false,
                 [](const Rs232Settings& s) {
                   // The comment takes no position, so 5 is the first value. The empty line does
                   // take the second one, which leaves the pattern at its default and puts COM3
                   // third.
                   EXPECT_EQ(s.debug, 5);
                   EXPECT_EQ(s.logPattern, "");
                   EXPECT_EQ(s.port, "COM3");
                 }},
        FileCase{"LongCommentTakesNoPosition", lines({kLongComment, "7", "rs%d.log"}), false,
                 [](const Rs232Settings& s) {
                   EXPECT_EQ(s.debug, 7);
                   EXPECT_EQ(s.logPattern, "rs%d.log");
                 }},
        FileCase{"LongLineComesInPiecesEachAPosition", lines({kLongValue, "COM2"}), false,
                 [](const Rs232Settings& s) {
                   // The blanks after the 7 do not spoil the number. The rest of the same line
                   // then fills the log pattern, the second position.
                   EXPECT_EQ(s.debug, 7);
                   EXPECT_EQ(s.logPattern, "     1");  // the second piece
                   EXPECT_EQ(s.port, "COM2");          // the next line takes the next one
                 }},
        FileCase{"UnknownRateGives9600NegativeWriteTimeoutNoLimit",
                 lines({"", "", "", "9601", "", "", "", "", "", "", "", "", "",   "",
                        "", "", "", "",     "", "", "", "", "", "", "", "", "-5", "250"}),
                 false,
                 [](const Rs232Settings& s) {
                   // 9601 stands fourth. The empty lines after it only count off positions, so
                   // that -5 falls on the 27th, the write timeout, and 250 on the 28th, the read
                   // timeout.
                   EXPECT_EQ(s.baudRate, 9600u);
                   EXPECT_EQ(s.writeTimeoutMs, rs232::kNoLimit);
                   EXPECT_EQ(s.readTimeoutMs, 250);
                 }},
        FileCase{"EveryPositionInOrderAndNothingAfterTheLast", lines({"11",   "c:\\logs\\rs%d.log",
                                                                      "COM4", "115200",
                                                                      "7",    "2",
                                                                      "2",    "2",
                                                                      "1",    "1",
                                                                      "6",    "3",
                                                                      "1",    "1",
                                                                      "1",    "1",
                                                                      "1",    "1",
                                                                      "1",    "100",
                                                                      "200",  "17",
                                                                      "19",   "63",
                                                                      "26",   "13",
                                                                      "500",  "-1",
                                                                      "99"}),
                 false,
                 [](const Rs232Settings& s) {
                   // Most neighbouring values differ, so a position that slipped by one would show
                   // up here. When a setting is added in the middle, all the lines below it in
                   // this case must move too.
                   EXPECT_EQ(s.debug, 11);
                   EXPECT_EQ(s.logPattern, "c:\\logs\\rs%d.log");
                   EXPECT_EQ(s.port, "COM4");
                   EXPECT_EQ(s.baudRate, 115200u);
                   EXPECT_EQ(s.byteSize, 7);
                   EXPECT_EQ(s.parity, 2);
                   EXPECT_EQ(s.stopBits, 2);
                   EXPECT_FALSE(s.fParity);  // an even number clears a flag
                   EXPECT_TRUE(s.fOutxCtsFlow);
                   // The eleventh line is 6, and 6 modulo 4 is 2. The 3 on the twelfth line is
                   // already within 0 to 3 and stays.
                   EXPECT_EQ(s.fDtrControl, 2);  // modulo 4
                   EXPECT_EQ(s.fRtsControl, 3);
                   EXPECT_TRUE(s.fAbortOnError);
                   EXPECT_EQ(s.xonLim, 100);
                   EXPECT_EQ(s.xoffLim, 200);
                   EXPECT_EQ(s.xonChar, 17);
                   EXPECT_EQ(s.xoffChar, 19);
                   EXPECT_EQ(s.evtChar, 13);
                   EXPECT_EQ(s.writeTimeoutMs, 500);
                   // The -1 on the 28th line means no limit. The 99 after it is a 29th line with
                   // no setting to go to, and it must not change this one.
                   EXPECT_EQ(s.readTimeoutMs, rs232::kNoLimit);
                 }},
        FileCase{"TextThatIsNoNumberCountsAsZero", lines({"abc", "", "", "fast"}), false,
                 [](const Rs232Settings& s) {
                   // Both texts count as 0. For debug that is the value itself; for the rate, 0 is
                   // no known speed, so it falls back to 9600.
                   EXPECT_EQ(s.debug, 0);
                   EXPECT_EQ(s.baudRate, 9600u);
                 }},
        FileCase{"LastLineWithoutLineEnd", "#x\n3\nlog%d", false,
                 [](const Rs232Settings& s) {
                   // A bare LF ends a line as well as CR LF does, and the last line counts even
                   // though the file stops without a line end.
                   EXPECT_EQ(s.debug, 3);
                   EXPECT_EQ(s.logPattern, "log%d");
                 }}),
    [](const auto& p) { return std::string(p.param.name); });

struct NameCase {
  const char* name;
  const char* pattern;
  int number;
  const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class LogName : public ::testing::TestWithParam<NameCase> {};

// The pattern comes from a file: it is never a format string.
TEST_P(LogName, TakesTheNumberAndNothingElse) {
  EXPECT_EQ(rs232::logName(GetParam().pattern, GetParam().number), GetParam().expected);
}

// Only the first %d is replaced and a doubled percent sign shrinks to one; the rest is copied as
// it stands. So "100%%-%d" with 2 gives "100%-2", while the %s, %n and %x of the second case come
// out unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogName,
    ::testing::Values(NameCase{"Plain", "c:\\logs\\rs%d.log", 1, "c:\\logs\\rs1.log"},
                      NameCase{"OtherConversionsStayText", "%s%n%x%d.log", 2, "%s%n%x2.log"},
                      NameCase{"OnlyTheFirstNumber", "a%db%d", 1, "a1b%d"},
                      NameCase{"PercentPair", "100%%-%d", 2, "100%-2"},
                      NameCase{"NoNumber", "fixed.log", 1, "fixed.log"},
                      NameCase{"TrailingPercent", "x%", 1, "x%"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
