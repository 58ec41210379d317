#include "winpath/WinPath.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/TempRoot.h"

namespace fs = std::filesystem;
using platform::winpath::toNative;

namespace {

class WinPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_.path() / "c" / "Program Files" / "ZelSoft");
    fs::create_directories(root_.path() / "c" / "SYSTEM");
    fs::create_directories(root_.path() / "d" / "Архив");
    std::ofstream(root_.path() / "c" / "SYSTEM" / "AtmTable.ini") << "[ATM]\n";
  }
  std::string rooted(const std::string& rel) { return (root_.path() / rel).string(); }
  platform::testing::TempRoot root_;
};

struct Case {
  const char* windows;
  const char* native;  // relative to the root
};

TEST_F(WinPathTest, MapsDrivesAndResolvesExistingPartsWithoutCase) {
  const Case cases[] = {
      {"c:\\system\\atmtable.ini", "c/SYSTEM/AtmTable.ini"},
      {"C:\\SYSTEM\\ATMTABLE.INI", "c/SYSTEM/AtmTable.ini"},
      {"c:\\program files\\zelsoft\\camrelay.ini", "c/Program Files/ZelSoft/camrelay.ini"},
      {"c:\\system\\NewDir\\New.ini", "c/SYSTEM/NewDir/New.ini"},
      {"c:/system/atmtable.ini", "c/SYSTEM/AtmTable.ini"},
      {"c:\\\\system\\\\\\atmtable.ini", "c/SYSTEM/AtmTable.ini"},
      {"\\system\\x.ini", "c/SYSTEM/x.ini"},
      {"D:\\АРХИВ\\Файл.avi", "d/Архив/Файл.avi"},
      {"c:\\..\\..\\system\\x.ini", "c/SYSTEM/x.ini"},
      {"c:\\temp\\..\\system\\.\\x.ini", "c/SYSTEM/x.ini"},
      {"c:", "c"},
      {"c:\\", "c/"},
      {"c:\\system\\", "c/SYSTEM/"},
      {"\\\\server\\share\\f.txt", "unc/server/share/f.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toNative(c.windows).string(), rooted(c.native)) << c.windows;
  }
}

TEST_F(WinPathTest, NativeAndRelativePathsStayOutsideTheRoot) {
  EXPECT_EQ(toNative("/etc/hosts").string(), "/etc/hosts");
  EXPECT_EQ(toNative("Languages\\ru\\x.txt").string(), "Languages/ru/x.txt");
  EXPECT_EQ(toNative("..\\x").string(), "../x");
}

TEST_F(WinPathTest, CreatesMissingFoldersWithTheSpellingGiven) {
  std::string error;
  ASSERT_TRUE(platform::winpath::createFolders("C:\\system\\Logs\\Month", &error)) << error;
  EXPECT_TRUE(fs::is_directory(root_.path() / "c" / "SYSTEM" / "Logs" / "Month"));
  EXPECT_FALSE(fs::exists(root_.path() / "c" / "system"));
}

TEST_F(WinPathTest, WindowsFormOfNativePaths) {
  EXPECT_EQ(platform::winpath::toWindows(root_.path() / "c" / "SYSTEM" / "a.ini"),
            "C:\\SYSTEM\\a.ini");
  EXPECT_EQ(platform::winpath::toWindows(root_.path() / "d"), "D:\\");
  EXPECT_EQ(platform::winpath::toWindows("/usr/bin"), "/usr/bin");
}

TEST(WinPathJoin, OneBackslashBetweenFolderAndName) {
  EXPECT_EQ(platform::winpath::join("c:\\system\\", "\\x.ini"), "c:\\system\\x.ini");
  EXPECT_EQ(platform::winpath::join("c:\\system", "x.ini"), "c:\\system\\x.ini");
  EXPECT_EQ(platform::winpath::join("", "x.ini"), "x.ini");
}

}  // namespace
