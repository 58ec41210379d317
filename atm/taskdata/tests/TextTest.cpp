/*
 * Runs the text, comparison, amount, hex and date helpers over tables of inputs with exact
 * expected results, including inputs that do not fit. A loop whose helper writes gives each row
 * its own buffer, so one row's result cannot leak into the next. Sizes passed for text buffers
 * count the terminator, and in the copy and date tests an 'X' just past the size shows a write
 * that went too far. The date test uses a fixture that fixes the process-wide time zone before the
 * test and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "quelmar_data/qCDATA_Packer.h"
#include "quelmar_data/qCDATA_Text.h"
#include "quelmar_data/qCOS_DTFormat.h"

namespace {

TEST(CopyTest, CutsToTheBufferAndSaysSo) {
  struct Case {
    const char* src;
    int size;
    const char* text;
    int result;
  };
  // The result is 1 only when the whole text and its terminator fit: "abcdef" needs 7 bytes, so
  // size 6 yields "abcde" and 0. An empty text fits in size 1.
  const Case cases[] = {
      {"abcdef", 4, "abc", 0}, {"abcdef", 7, "abcdef", 1}, {"abcdef", 6, "abcde", 0},
      {"", 1, "", 1},          {"ab", 1, "", 0},
  };
  for (const Case& c : cases) {
    // The buffer must stay longer than the largest size in the table, because dst[c.size] is read
    // below.
    char dst[16];
    std::memset(dst, 'X', sizeof dst);
    EXPECT_EQ(qCDATA_Copy(c.src, dst, c.size), c.result) << c.src << " " << c.size;
    EXPECT_STREQ(dst, c.text);
    EXPECT_EQ(dst[c.size], 'X') << "wrote past the size";
  }
  char dst[4] = "old";
  // A null source counts as success and a size of 0 as a cut, yet both leave the old text in
  // place.
  EXPECT_EQ(qCDATA_Copy(nullptr, dst, 4), 1);
  EXPECT_EQ(qCDATA_Copy("x", dst, 0), 0);
  EXPECT_STREQ(dst, "old");
}

TEST(CopyTest, AppendAndMemCopyStayWithinTheirBounds) {
  char dst[8] = "abc";
  // The size is that of the whole destination, not the room left: 3 characters are there, so 6
  // bytes take "de" and the terminator. The next append finds the buffer full and changes nothing.
  qCDATA_STRCAT("defghij", dst, 6);
  EXPECT_STREQ(dst, "abcde");
  qCDATA_STRCAT("z", dst, 6);
  EXPECT_STREQ(dst, "abcde");
  qCDATA_STRCAT(nullptr, dst, 8);
  EXPECT_STREQ(dst, "abcde");

  std::uint8_t src[20] = {1, 2, 3}, out[20] = {};
  // The smaller of the two counts is copied and returned, here 16 of 20. A negative count or a
  // null source copies nothing and returns 0.
  EXPECT_EQ(qCDATA_MemCopy(src, out, 16, 20), 16);
  EXPECT_EQ(qCDATA_MemCopy(src, out, 16, -1), 0);
  EXPECT_EQ(qCDATA_MemCopy(nullptr, out, 16, 3), 0);
}

TEST(TextTest, AlignTrimAndUpperCase) {
  struct Align {
    const char* src;
    int width;
    int right;
    const char* text;
  };
  // The last flag chooses the side: 0 pads or cuts at the end, 1 at the front. So "abcdef" in
  // width 4 becomes "abcd" or "cdef". The width leaves out the terminator, which needs one more
  // byte.
  const Align aligns[] = {
      {"abc", 5, 0, "abc00"},   {"abc", 5, 1, "00abc"}, {"abcdef", 4, 0, "abcd"},
      {"abcdef", 4, 1, "cdef"}, {"", 2, 0, "00"},
  };
  for (const Align& a : aligns) {
    char dst[16];
    qCDATA_COPYALIGN(dst, a.width, a.src, static_cast<int>(std::strlen(a.src)), '0', a.right);
    EXPECT_STREQ(dst, a.text);
  }
  char dst[8];
  qCDATA_COPYALIGN(dst, 4, "ab", 100, '-', 0);  // a length past the text reads only the text
  EXPECT_STREQ(dst, "ab--");

  struct Trim {
    char* (*fn)(char*);
    const char* in;
    const char* out;
  };
  // Only blanks are trimmed, so the tabs stay. Zero trimming keeps no last digit: "000" becomes an
  // empty text.
  const Trim trims[] = {
      {qCDATA_TrimRight, "  a b  ", "  a b"}, {qCDATA_TrimLeft, "  a b  ", "a b  "},
      {qCDATA_Trim, "  a b  ", "a b"},        {qCDATA_Trim, "\ta\t", "\ta\t"},
      {qCDATA_TrimZero, "00120", "120"},      {qCDATA_TrimZero, "000", ""},
  };
  for (const Trim& t : trims) {
    std::string s = t.in;
    // The returned pointer is what gets compared, so a helper may shift the text or return a later
    // start inside s.
    EXPECT_STREQ(t.fn(s.data()), t.out) << t.in;
  }
  EXPECT_EQ(qCDATA_Trim(nullptr), nullptr);

  // A hex escape takes in every hex digit after it, so a letter from a to f must not directly
  // follow one. The small letters lie 0x20 above their capitals, as 0xE0 and 0xC0 do, and a
  // capital stays as it is.
  char text[] = "abc\xE0\xFF\xC0z1";  // Cyrillic small a, small ya, capital A in code page 1251
  EXPECT_STREQ(qCDATA_Strupr(text), "ABC\xC0\xDF\xC0Z1");
  EXPECT_EQ(qCDATA_Strupr(nullptr), nullptr);
}

TEST(TextTest, Comparisons) {
  struct Case {
    const char* a;
    const char* b;
    int flags;
    int result;
  };
  // Flag 0x8000 gives ascending order and 0 reverses it, but null sorts after text both ways: "a"
  // against null is -1 with either flag. The 0xE0 row needs bytes compared as unsigned, since as a
  // signed char it would be negative and come before 'a'.
  const Case cases[] = {
      {"a", "b", 0, 1},          {"a", "b", 0x8000, -1},     {"b", "a", 0x8000, 1},
      {"a", "a", 0, 0},          {"\xE0", "a", 0x8000, 1},   {nullptr, nullptr, 0, 0},
      {nullptr, "a", 0x8000, 1}, {"a", nullptr, 0x8000, -1}, {"a", nullptr, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qCDATA_CompareText(c.a, c.b, c.flags), c.result)
        << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null") << " " << c.flags;
  EXPECT_EQ(qCDATA_CompareLong(-5, 3, 0x8000), -1);
  EXPECT_EQ(qCDATA_CompareLong(-5, 3, 0), 1);
  EXPECT_EQ(qCDATA_CompareLong(4, 4, 0), 0);
}

TEST(TextTest, Amounts) {
  struct Case {
    const char* in;
    int minor;
    int size;
    const char* out;
  };
  // With minor set, the last two digits become the fraction and short input is filled with zeros:
  // "5" gives "0.05" and "123456" gives "1 234.56". Leading zeros go before the fit is judged, and
  // an empty text stays empty.
  const Case cases[] = {
      {"000", 0, 32, "0"},
      {"1000", 0, 32, "1 000"},
      {"1234567", 0, 32, "1 234 567"},
      {"", 0, 32, ""},
      {"123456", 1, 32, "1 234.56"},
      {"5", 1, 32, "0.05"},
      {"7", 1, 32, "0.07"},
      {"000", 1, 32, "0.00"},
      {"", 1, 32, ""},
      {"001000", 0, 7, "1 000"},     // grouped, with its terminator, needs 6 bytes: fits
      {"1000000", 0, 8, "1000000"},  // "1 000 000" does not fit: left as digits
  };
  for (const Case& c : cases) {
    char s[200];
    std::strcpy(s, c.in);
    if (c.minor == 0)
      qCDATA_FormatAmount(s, c.size);
    else
      qCDATA_FormatAmount(s, c.size, c.minor);
    EXPECT_STREQ(s, c.out) << c.in << " " << c.minor << " " << c.size;
  }
  // 120 digits would need more than 120 characters grouped: zeros go, no grouping.
  std::string digits = "00" + std::string(100, '9');
  std::vector<char> s(digits.begin(), digits.end());
  // Grouping 100 digits adds 33 blanks, 133 characters in all. The 300 bytes would hold that, so
  // the size is not what stops the grouping here.
  s.resize(300, '\0');
  qCDATA_FormatAmount(s.data(), 300);
  EXPECT_EQ(std::string(s.data()), std::string(100, '9'));

  char amount[16];
  // The format yields "   12.50" and its leading blanks become zeros. With size 6 the first five
  // characters remain, which loses the fraction.
  qCDATA_Amount(amount, sizeof amount, "%8.2f", 12.5, 8);
  EXPECT_STREQ(amount, "00012.50");
  qCDATA_Amount(amount, 6, "%8.2f", 12.5, 8);
  EXPECT_STREQ(amount, "00012");
}

TEST(PackerTest, HexBothWays) {
  const std::uint8_t bytes[] = {0x0A, 0xFF};
  char out[8] = {};
  qCDATA_Packer::qCDATA_Packer_Unpack(out, bytes, 2, 1);
  // With spacing a blank follows the last pair too, so two bytes take 6 characters. The length is
  // given because this check does not depend on a terminator.
  EXPECT_EQ(std::string(out, 6), "0A FF ");
  std::memset(out, 0, sizeof out);
  qCDATA_Packer::qCDATA_Packer_Unpack(out, bytes, 2, 0);
  EXPECT_STREQ(out, "0AFF");

  struct Case {
    const char* in;
    int n;
    int spacing;
    int result;
    std::vector<std::uint8_t> bytes;
  };
  // The count is in bytes, not characters. Pairs before a bad or missing one are still stored, so
  // a result of 0 can leave the output partly filled: "12 G0" stores 0x12 first.
  const Case cases[] = {
      {"0a ff", 2, 1, 1, {0x0A, 0xFF}},
      {"0aff", 2, 0, 1, {0x0A, 0xFF}},
      {"0G", 1, 0, 0, {}},
      {"12 G0", 2, 1, 0, {0x12}},
      {"0a", 2, 1, 0, {0x0A}},  // the text ends before the second pair
      {"", 0, 0, 1, {}},
  };
  for (const Case& c : cases) {
    std::uint8_t got[4] = {};
    EXPECT_EQ(qCDATA_Packer::qCDATA_Packer_Pack(got, c.in, c.n, c.spacing), c.result) << c.in;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(got[i], c.bytes[i]) << c.in;
  }
  EXPECT_EQ(qCDATA_Packer::qCDATA_Packer_Char2Bin('f'), 15);
  EXPECT_EQ(qCDATA_Packer::qCDATA_Packer_Char2Bin('g'), -1);
}

class DateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    if (const char* tz = std::getenv("TZ")) oldTz_ = tz;
    setenv("TZ", "UTC0", 1);
    // Makes the C library reread TZ; UTC0 lets local time agree with the timegm value used in the
    // test.
    tzset();
  }
  void TearDown() override {
    if (oldTz_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", oldTz_.c_str(), 1);
    tzset();
  }
  std::string oldTz_;
};

TEST_F(DateTest, FormatsAndCuts) {
  std::tm t{};
  // tm counts years from 1900 and months from 0, so 2 is March.
  t.tm_year = 2004 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 6;
  t.tm_min = 7;
  t.tm_sec = 8;
  const qCOS_DTFormat f(static_cast<long>(timegm(&t)));
  using Fn = char* (qCOS_DTFormat::*)(char*, int) const;
  struct Case {
    Fn fn;
    const char* text;
  };
  const Case cases[] = {
      {&qCOS_DTFormat::qCOS_DTFormat_DTAscii, "Fri Mar  5 06:07:08 2004"},
      {&qCOS_DTFormat::qCOS_DTFormat_DT, "2004-03-05 06:07:08"},
      {&qCOS_DTFormat::qCOS_DTFormat_Date, "2004-03-05"},
      {&qCOS_DTFormat::qCOS_DTFormat_DateDDMMYY, "050304"},
      {&qCOS_DTFormat::qCOS_DTFormat_DateYYYYMMDDHHMMSS, "20040305060708"},
      {&qCOS_DTFormat::qCOS_DTFormat_Time, "06:07:08"},
      {&qCOS_DTFormat::qCOS_DTFormat_DateMMDDHHMMSS, "0305060708"},
      {&qCOS_DTFormat::qCOS_DTFormat_YYYYMM, "200403"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    EXPECT_STREQ((f.*c.fn)(buffer, sizeof buffer), c.text);
    char small[6];
    std::memset(small, 'X', sizeof small);
    (f.*c.fn)(small, 5);
    // Size 5 leaves four characters and a terminator. The comparison spans all five bytes, so a
    // missing terminator fails too. Each text in the table must be longer than four characters for
    // the cut to happen.
    EXPECT_EQ(std::string(small, 5), std::string(c.text, 4) + '\0');
    EXPECT_EQ(small[5], 'X');
  }
}

}  // namespace
