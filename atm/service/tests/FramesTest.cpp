// The frames built byte for byte.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Frames.h"

using namespace zelservice;

namespace {

// tm_year counts from 1900 and tm_mon from 0, so 11 is December. The one-digit hour, minute and
// second make the zero filling visible.
std::tm goldenTime() {
  std::tm t = {};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 15;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  return t;
}

std::string build(const std::string& record, int sequence = 0, const char* terminal = "ATM42",
                  const std::tm& t = goldenTime()) {
  std::uint8_t out[kFrameBufferSize];
  const std::size_t n =
      VideoRecordFrame(out, sizeof out, reinterpret_cast<const std::uint8_t*>(record.data()),
                       record.size(), terminal, sequence, t);
  // The builder answers 0 on overflow, so a frame that did not fit would show up as an empty
  // string.
  return std::string(reinterpret_cast<const char*>(out), n);
}

// A full-size record whose untouched bytes stay zero, which ends each text shorter than its field.
// The offsets are literals rather than NdcEventLayout constants, so shifting a text field there
// makes the golden test fail.
std::string record(char code, bool value, const std::string& t1, const std::string& t2,
                   const std::string& t3, char dataByte) {
  std::string r(NdcEventLayout::kSize, '\0');
  r[0] = code;
  // Byte 3 is one of the four value bytes 1 to 4; a single non-zero one is enough for the flag
  // '1'.
  if (value) r[3] = 7;
  r.replace(5, t1.size(), t1);
  r.replace(25, t2.size(), t2);
  r.replace(57, t3.size(), t3);
  for (std::size_t i = 0; i < 100; ++i) r[77 + i] = dataByte;
  return r;
}

// Kept as its own string because a hex escape takes in every hex digit that follows: "\x1c"
// written directly before "ABC" would be read as one longer number.
const std::string FS = "\x1c";

}  // namespace

TEST(VideoRecordFrame, GoldenFrame) {
  // Sequence 2 appears as "3". "12345" is filled in front to twelve characters and "ABC" behind to
  // sixteen.
  const std::string frame = build(record('E', true, "CARD INSERTED", "12345", "ABC", 'd'), 2);
  const std::string expected =
      "\x01"
      "13" +
      FS + "ATM42" + FS + "3" + FS + "2026/12/15 09:05:07" + FS + "E" + FS + "000" + FS +
      "CARD INSERTED" + FS + "000000012345" + FS + "1" + FS + "ABC0000000000000" + FS + "1234" +
      std::string(100, 'd') + "\x04";
  EXPECT_EQ(frame, expected);
}

TEST(VideoRecordFrame, ShortRecordReadsAsZerosAndCodeZeroStillEnds) {
  // Only the code byte is supplied, and it is zero. Comparing whole strings also checks the
  // length, so a frame that stopped at the zero code would fail.
  const std::string frame = build(std::string(1, '\0'));
  const std::string expected =
      "\x01"
      "13" +
      FS + "ATM42" + FS + "1" + FS + "2026/12/15 09:05:07" + FS + std::string(1, '\0') + FS +
      "000" + FS + "" + FS + std::string(12, '0') + FS + "0" + FS + std::string(16, '0') + FS +
      "1234" + std::string(100, '\0') + "\x04";
  EXPECT_EQ(frame, expected);
}

TEST(VideoRecordFrame, LongTextsAreCutAtTheirFields) {
  // Texts that fill their fields without a zero byte end at the field.
  std::string r = record('A', false, std::string(19, 'x'), std::string(12, '9'), "", 0);
  // Twenty characters cover bytes 57 to 76, four more than the field holds and right up to the
  // data at 77. Only sixteen may reach the frame.
  r.replace(57, 20, std::string(20, 'T'));
  const std::string frame = build(r);
  EXPECT_NE(frame.find(FS + std::string(19, 'x') + FS + std::string(12, '9') + FS + "0" + FS +
                       std::string(16, 'T') + FS + "1234"),
            std::string::npos);
}

// Year and month are given as they are written; the test subtracts 1900 and 1 to fill the tm.
struct DateCase {
  const char* name;
  int year, month, day, hour, minute, second;
  const char* text;
};

class VideoRecordDates : public ::testing::TestWithParam<DateCase> {};

// The date field as "%04d/%02d/%02d %02d:%02d:%02d" writes it, also for
// values that do not fit their width.
TEST_P(VideoRecordDates, DateFieldIsWrittenAsTheFormatWouldWriteIt) {
  const DateCase& c = GetParam();
  std::tm t = {};
  t.tm_year = c.year - 1900;
  t.tm_mon = c.month - 1;
  t.tm_mday = c.day;
  t.tm_hour = c.hour;
  t.tm_min = c.minute;
  t.tm_sec = c.second;
  const std::string frame = build(std::string(1, 'E'), 0, "ATM42", t);
  // Sequence 0 gives the "1" before the date and the code "E" comes after it. Matching the
  // separators on both sides proves that the field holds nothing else.
  EXPECT_NE(frame.find(FS + "1" + FS + c.text + FS + "E" + FS), std::string::npos) << frame;
}

// Values wider than their field, such as year 12345 or hour 100, are written in full. A sign
// counts towards the width, hence "-005" and "-3". The case names become part of the test names,
// so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Frames, VideoRecordDates,
    ::testing::Values(DateCase{"Ordinary", 2026, 12, 15, 9, 5, 7, "2026/12/15 09:05:07"},
                      DateCase{"Midnight", 2000, 1, 1, 0, 0, 0, "2000/01/01 00:00:00"},
                      DateCase{"LeapSecond", 1999, 12, 31, 23, 59, 60, "1999/12/31 23:59:60"},
                      DateCase{"EarlyYear", 7, 3, 4, 5, 6, 7, "0007/03/04 05:06:07"},
                      DateCase{"FiveDigitYear", 12345, 10, 10, 10, 10, 10, "12345/10/10 10:10:10"},
                      DateCase{"NegativeFields", -5, 1, -3, 100, 0, 0, "-005/01/-3 100:00:00"}),
    [](const ::testing::TestParamInfo<DateCase>& p) { return std::string(p.param.name); });

TEST(Frames, StatusAndForward) {
  std::uint8_t out[kFrameBufferSize];
  // Passes kStatusBufferSize rather than the real size of out, so this also shows that a
  // nine-character terminal fits: the frame takes 20 of the 64 bytes.
  std::size_t n = LinkStatusFrame(out, kStatusBufferSize, "123456789", '2');
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n),
            "\x01"
            "12" +
                FS + "123456789" + FS + "6" + FS + "201\x04");
  const std::string answer =
      "\x01"
      "23" +
      FS + "OK\x04";
  n = HostForwardFrame(out, sizeof out, "T1", reinterpret_cast<const std::uint8_t*>(answer.data()),
                       answer.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n),
            "\x01"
            "12" +
                FS + "T1" + FS + "OK\x04");
  // Four bytes are used up by SOH, "12" and the first FS. The terminal overflows, and the answer
  // is 0 rather than a partial length.
  EXPECT_EQ(LinkStatusFrame(out, 4, "123456789", '0'), 0u);
}

TEST(Frames, Kinds) {
  const auto* a4 = reinterpret_cast<const std::uint8_t*>(
      "\x01"
      "23\x04");
  const auto* a5 = reinterpret_cast<const std::uint8_t*>(
      "\x01"
      "23x\x04");
  // Both frames are of kind "23", but the four-byte one has nothing between the kind and its end,
  // so it does not count as an answer.
  EXPECT_FALSE(isVideoAnswer(a4, 4));
  EXPECT_TRUE(isVideoAnswer(a5, 5));
  EXPECT_TRUE(hasKind(reinterpret_cast<const std::uint8_t*>("\x01"
                                                            "14\x04"),
                      4, '1', '4'));
}
