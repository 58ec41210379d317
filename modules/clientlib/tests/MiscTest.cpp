// Folder, time and disk helpers on a stand-in machine root.

#include <crypto++/files.h>
#include <crypto++/gzip.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "clientlib/Misc.h"
#include "mfc/File.h"
#include "testing/TempRoot.h"
#include "winpath/WinPath.h"

namespace {

namespace fs = std::filesystem;
using kavrelmisc::DateTime;

// Exercises the folder, date, disk-space and gzip helpers against expected texts, numbers and
// files. This builder assigns each field without a range check, so the tests can hand over
// impossible values such as month 13 or hour 24. Tests that create or measure paths set up a
// TempRoot first and use toNative to find the real file behind a Windows path. The time zone test
// changes the process environment, so it must put the old value back before it ends.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  DateTime t;
  t.year = static_cast<WORD>(y);
  t.month = static_cast<WORD>(mo);
  t.day = static_cast<WORD>(d);
  t.hour = static_cast<WORD>(h);
  t.minute = static_cast<WORD>(mi);
  t.second = static_cast<WORD>(s);
  t.millisecond = static_cast<WORD>(ms);
  return t;
}

// The year has two digits from 1951 on and four for 1950, so 1951-12-31 gives "31-12-51" but
// 1950-01-02 gives "02-01-1950". An invalid date gives an empty text: 1900 is no leap year, being
// divisible by 100 but not by 400, while 29 February 2000 exists. Year 9999 is refused too.
TEST(MiscTest, DateTexts) {
  struct Case {
    DateTime date;
    const char* dayFirst;
    const char* monthFirst;
  };
  const Case cases[] = {
      {at(2014, 4, 28), "28-04-14", "04-28-14"},
      {at(1950, 1, 2), "02-01-1950", "01-02-1950"},
      {at(1951, 12, 31), "31-12-51", "12-31-51"},
      {at(2000, 2, 29), "29-02-00", "02-29-00"},
      {at(1900, 2, 29), "", ""},
      {at(9999, 1, 1), "", ""},
      {at(0, 0, 0), "", ""},
      {at(2021, 13, 1), "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.date.DateText(true), c.dayFirst);
    EXPECT_EQ(c.date.DateText(false), c.monthFirst);
  }
}

// Hour 24 and millisecond 1000 lie just past their ranges and turn the whole text empty; no field
// is wrapped or clamped.
TEST(MiscTest, TimeTexts) {
  EXPECT_EQ(at(2000, 1, 1, 7, 5, 3, 9).TimeText(true), "07:05:03.009");
  EXPECT_EQ(at(2000, 1, 1, 7, 5, 3, 9).TimeText(false), "07:05:03");
  EXPECT_EQ(at(2000, 1, 1, 24, 0, 0).TimeText(false), "");
  EXPECT_EQ(at(2000, 1, 1, 0, 0, 0, 1000).TimeText(true), "");
}

TEST(MiscTest, ClearedAndCurrentValues) {
  DateTime t = at(2014, 4, 28, 1, 2, 3);
  t.Clear();
  EXPECT_TRUE(t.IsEmpty());
  t.SetLocalNow();
  EXPECT_TRUE(t.IsValidDate());
  EXPECT_TRUE(t.IsValidTime());
  EXPECT_GE(t.year, 2024);
}

// The count depends on the time zone, so the test pins it to UTC. The first value is the span from
// 1601 to 1970, 11644473600 seconds, in milliseconds. The second is one day, one second and 5 ms:
// 86400000 + 1000 + 5 = 86401005.
TEST(MiscTest, MillisecondsSince1601) {
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string saved = old != nullptr ? old : "";
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(at(1970, 1, 1).Milliseconds(), 11644473600000LL);
  EXPECT_EQ(at(1970, 1, 2, 0, 0, 1, 5).Milliseconds() - at(1970, 1, 1).Milliseconds(), 86401005LL);
  // An unset TZ differs from an empty one, so it is removed again and not set to "". The tzset
  // call afterwards makes the C library take up the restored zone for later tests.
  if (old != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// The root keeps the separator only if the path has one: a bare share comes back without a
// trailing backslash. Slashes stay as written, and a path with no root comes back unchanged.
TEST(MiscTest, DriveRoots) {
  struct Case {
    const char* path;
    const char* root;
  };
  const Case cases[] = {{"\\\\srv\\share\\dir\\f.log", "\\\\srv\\share\\"},
                        {"\\\\srv\\share", "\\\\srv\\share"},
                        {"D:\\logs\\f.log", "D:\\"},
                        {"D:/logs", "D:/"},
                        {"logs", "logs"}};
  for (const Case& c : cases) EXPECT_EQ(misc_GetDriveRoot(c.path), c.root) << c.path;
}

// The result is 1 when the folder exists afterwards, whether or not it was there before, and
// missing parents are created on the way. A bare share, a lone backslash, an empty path and a path
// that runs through a regular file give 0.
TEST(MiscTest, MakeFolderPath) {
  platform::testing::TempRoot root;
  ASSERT_TRUE(platform::winpath::createFolders("C:\\a"));
  { std::ofstream(platform::winpath::toNative("C:\\a\\file")) << "x"; }
  struct Case {
    const char* path;
    int result;
  };
  const Case cases[] = {{"C:\\a\\b\\c", 1},
                        {"C:\\a", 1},
                        {"C:", 1},
                        {"E:\\new\\", 1},
                        {"\\", 0},
                        {"\\\\srv\\share", 0},
                        {"\\\\srv", 0},
                        {"C:\\a\\file\\sub", 0},
                        {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(misc_MakeFolderPath(c.path), c.result) << c.path;
  EXPECT_TRUE(fs::is_directory(platform::winpath::toNative("C:\\a\\b\\c")));
  EXPECT_TRUE(fs::is_directory(platform::winpath::toNative("E:\\new")));
  EXPECT_EQ(misc_MakeFolderPath(std::string(300, 'x').c_str()), 0);
}

// The folder does not exist, so the helper has to answer for the volume even when the path itself
// cannot be found.
TEST(MiscTest, FreeMegabytesOfTheVolume) {
  platform::testing::TempRoot root;
  EXPECT_GT(misc_GetFreeMegabytes("C:\\not\\yet\\there"), 0);
}

TEST(MiscTest, GzipRoundTrip) {
  platform::testing::TempRoot root;
  ASSERT_TRUE(platform::winpath::createFolders("C:\\logs"));
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
  { std::ofstream(platform::winpath::toNative("C:\\logs\\x.log")) << text; }
  ASSERT_TRUE(GzipFile("C:\\logs\\x.log", "C:\\logs\\x.log.GZ", 9));
  const std::string gz = platform::winpath::toNative("C:\\logs\\x.log.GZ").string();
  std::string back;
  // With true as its second argument the source pumps the whole file inside its constructor, so
  // the text is complete on the next line. Each filter owns the one attached to it, which is why
  // nothing is deleted here.
  CryptoPP::FileSource(gz.c_str(), true, new CryptoPP::Gunzip(new CryptoPP::StringSink(back)));
  EXPECT_EQ(back, text);
  EXPECT_LT(fs::file_size(gz), text.size());
  EXPECT_FALSE(GzipFile("C:\\logs\\missing.log", "C:\\logs\\m.GZ", 9));
  // A missing source must not leave an empty archive behind.
  EXPECT_FALSE(fs::exists(platform::winpath::toNative("C:\\logs\\m.GZ")));
}

struct GzipLevelCase {
  const char* name;
  int level;
  BYTE extraFlags;  // RFC 1952 XFL: 2 for the slowest level, 4 for the fastest
};

class GzipLevel : public ::testing::TestWithParam<GzipLevelCase> {};

// The level shows in two places: the flag byte at offset 8 of the gzip header, and the deflate
// stream itself.
TEST_P(GzipLevel, TheGivenDeflateLevelIsUsed) {
  platform::testing::TempRoot root;
  ASSERT_TRUE(platform::winpath::createFolders("C:\\logs"));
  std::string text;
  // The multiplication scatters the numbers, so the text is less regular than a plain count: 0,
  // 919, 838 and so on.
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  { std::ofstream(platform::winpath::toNative("C:\\logs\\x.log")) << text; }
  ASSERT_TRUE(GzipFile("C:\\logs\\x.log", "C:\\logs\\x.GZ", GetParam().level));
  std::ifstream in(platform::winpath::toNative("C:\\logs\\x.GZ"), std::ios::binary);
  const std::string gz((std::istreambuf_iterator<char>(in)), {});
  // A gzip header is 10 bytes long, so this guards the indexed reads below.
  ASSERT_GT(gz.size(), 10u);
  EXPECT_EQ(static_cast<BYTE>(gz[0]), 0x1F);
  EXPECT_EQ(static_cast<BYTE>(gz[1]), 0x8B);
  EXPECT_EQ(static_cast<BYTE>(gz[8]), GetParam().extraFlags);
  // The same deflate level gives the same stream.
  std::string expected;
  CryptoPP::StringSource(text, true,
                         new CryptoPP::Gzip(new CryptoPP::StringSink(expected),
                                            static_cast<unsigned int>(GetParam().level), 15, true));
  // The whole file is compared, header included, so a differing file name or time stored there
  // would fail as well.
  EXPECT_EQ(gz, expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, GzipLevel,
                         ::testing::Values(GzipLevelCase{"Fastest", 1, 4},
                                           GzipLevelCase{"Default", 6, 0},
                                           GzipLevelCase{"Slowest", 9, 2}),
                         [](const ::testing::TestParamInfo<GzipLevelCase>& p) {
                           return std::string(p.param.name);
                         });

TEST(MiscTest, ModuleDirIsTheProgramsFolder) {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(misc_GetModuleDir(), exe.parent_path().string());
}

}  // namespace
