// The debug log's line format: header, warning and error variants.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <string>

#include "clientlib/DebugLine.h"

namespace KavrelLog {
namespace {

// One row of the format table: what goes into BuildLineFormat and the line that must come out.
struct LineCase {
  const char* name;
  LineKind kind;
  const char* format;
  const char* file;
  int line;
  const char* version;
  const char* expected;  // after the arguments 7 and "x" are applied
};

// GoogleTest finds this by its name and argument type, and prints the case's name in place of its
// raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Does the second half of the logging work: BuildLineFormat returns a format with the header
// already filled in, and this puts the caller's arguments into it.
std::string apply(const CString& format, ...) {
  char text[kLineChars + 1];
  va_list args;
  va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::vsnprintf(text, sizeof text, format, args);
#pragma GCC diagnostic pop
  va_end(args);
  return text;
}

// Short values that make the padding visible: 42 becomes "0042", 32 "032", 7 "0007", -1 "-01" and
// 9 milliseconds "009".
LineHeader fixedHeader() {
  LineHeader h;
  h.processId = 42;
  h.priorityClass = 32;
  h.threadId = 7;
  h.threadPriority = -1;
  h.date = "16-12-26";
  h.time = "00:30:05";
  h.millisecond = 9;
  return h;
}

class LineFormat : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineFormat, FillsHeaderThenArguments) {
  const LineCase& c = GetParam();
  CString format;
  ASSERT_TRUE(BuildLineFormat(c.kind, fixedHeader(), c.format, c.file, c.line, c.version, format));
  // Each case gets both arguments; a format with only %d ignores the surplus "x".
  EXPECT_EQ(apply(format, 7, "x"), c.expected);
}

// The Error case also shows the folders being cut from the source path, leaving MsgFile.cpp.
const LineCase kLineCases[] = {
    {"Log", LineKind::log, "n=%d s=%s", nullptr, 0, nullptr,
     "[0042:032:0007:-01 16-12-26 00:30:05.009] n=7 s=x\n"},
    {"Warning", LineKind::warning, "n=%d", nullptr, 0, nullptr,
     "[0042:032:0007:-01 16-12-26 00:30:05.009] !WARNING! n=7\n"},
    {"Error", LineKind::error, "Failed to create %d", "C:\\src\\Msg\\MsgFile.cpp", 120,
     "Dec 16 2026",
     "[0042:032:0007:-01 16-12-26 00:30:05.009] #* ERROR *# Failed to create 7"
     " (file:MsgFile.cpp line:120 ver:Dec 16 2026)\n"},
    // A '%' in a text the log puts in takes no argument of the caller's.
    {"PercentInVersion", LineKind::error, "s=%d", "a%sb.cpp", 1, "v%d%s",
     "[0042:032:0007:-01 16-12-26 00:30:05.009] #* ERROR *# s=7 (file:a%sb.cpp line:1 "
     "ver:v%d%s)\n"},
    {"PercentLiteral", LineKind::log, "100%% of %d", nullptr, 0, nullptr,
     "[0042:032:0007:-01 16-12-26 00:30:05.009] 100% of 7\n"},
};

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Kinds, LineFormat, ::testing::ValuesIn(kLineCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

// The text alone fills the buffer, so with the header in front it cannot fit. The result is false,
// yet a log format still comes back, cut to one less than the buffer size.
TEST(LineFormat, ALongFormatIsCutAndAnErrorLineDoesNotFit) {
  const std::string longText(kFormatBufferChars, 'a');
  CString format;
  EXPECT_FALSE(BuildLineFormat(LineKind::log, fixedHeader(), (longText + "%d").c_str(), nullptr, 0,
                               nullptr, format));
  EXPECT_EQ(format.GetLength(), kFormatBufferChars - 1);
  EXPECT_FALSE(
      BuildLineFormat(LineKind::error, fixedHeader(), longText.c_str(), "f.cpp", 1, "v", format));
  // A cut in the middle of a directive leaves no unfinished directive behind.
  const std::string nearEnd(kFormatBufferChars - 44, 'b');
  // The header takes 42 characters, so with the text the line stands at the buffer size less 2.
  // One more character fits, the '%' of "%-08ld", and that lone '%' must not stay.
  ASSERT_FALSE(BuildLineFormat(LineKind::log, fixedHeader(), (nearEnd + "%-08ld").c_str(), nullptr,
                               0, nullptr, format));
  EXPECT_EQ(format.str().find('%', 30), std::string::npos);
}

// The values are live, so apart from the priority only bounds and lengths can be checked.
TEST(LineFormat, TheHeaderOfTheCallingThread) {
  const LineHeader h = CurrentHeader();
  EXPECT_GT(h.processId, 0u);
  EXPECT_GT(h.threadId, 0u);
  EXPECT_EQ(h.threadPriority, 0);
  EXPECT_EQ(h.date.GetLength(), 8);
  EXPECT_EQ(h.time.GetLength(), 8);
  EXPECT_LT(h.millisecond, 1000);
  EXPECT_EQ(SourceFileName("a\\b\\c.cpp"), std::string("c.cpp"));
}

}  // namespace
}  // namespace KavrelLog
