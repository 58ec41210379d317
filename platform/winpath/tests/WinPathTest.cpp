/*
 * Checks the path translation against real folders in a temporary root, and the durable file
 * replacement with a faked folder flush. The WinPathTest cases share a small tree built before
 * each test, whose mixed-case names show whether a lookup took the spelling on disk or the one
 * given. The replacement test runs a table of outcomes, swapping the flush function for the length
 * of one call and then reading back the file, the temporary file and the event log.
 */
#include "winpath/WinPath.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "eventlog/EventLogReader.h"
#include "testing/TempRoot.h"
#include "winpath/SyncedFile.h"

namespace fs = std::filesystem;
using platform::winpath::toNative;

namespace {

class WinPathTest : public ::testing::Test {
 protected:
  // The spellings here differ in case from most inputs below, so a path passed through without a
  // lookup would not match. The Cyrillic folder on d covers case folding beyond ASCII.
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

// Results are compared as text, so doubled or trailing slashes count as differences. Parts missing
// on disk, such as NewDir, must keep the input's spelling, while SYSTEM before them is still
// corrected.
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
  // Relative parts are looked up in the working folder, so this expects no entry there that
  // differs from "Languages" only in case.
  EXPECT_EQ(toNative("Languages\\ru\\x.txt").string(), "Languages/ru/x.txt");
  EXPECT_EQ(toNative("..\\x").string(), "../x");
}

TEST_F(WinPathTest, CreatesMissingFoldersWithTheSpellingGiven) {
  std::string error;
  ASSERT_TRUE(platform::winpath::createFolders("C:\\system\\Logs\\Month", &error)) << error;
  EXPECT_TRUE(fs::is_directory(root_.path() / "c" / "SYSTEM" / "Logs" / "Month"));
  // A second folder differing only in case would mean the existing SYSTEM was not found before
  // creating.
  EXPECT_FALSE(fs::exists(root_.path() / "c" / "system"));
}

TEST_F(WinPathTest, WindowsFormOfNativePaths) {
  // a.ini does not exist: the conversion must work for files not yet written.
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

// Once the new file has taken the old one's place it is written, whether
// its folder could be flushed or not; that it could not is logged. (A
// failed folder flush used to report the file not written: the installer
// showed an error for an object list it had saved.)
TEST(ReplaceFileSynced, IsWrittenOnceRenamedAndAFolderNotFlushedIsLogged) {
  namespace wp = platform::winpath;
  struct Replacement {
    const char* name;
    int folderSync;        // errno of the folder's fsync, 0: it succeeds
    bool targetIsAFolder;  // the rename fails
    bool written;
    bool logged;
  } cases[] = {
      {"flushed", 0, false, true, false},
      {"the folder's flush fails", EIO, false, true, true},
      {"a file system that cannot flush folders", EINVAL, false, true, false},
      {"the rename fails", 0, true, false, false},
  };
  // Static, so that the lambda below can read it without a capture; a capturing lambda would not
  // convert to the plain function pointer FolderSync.
  static int failWith = 0;
  for (const Replacement& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own root, because the entry counts below must not include a warning logged
    // by an earlier row.
    platform::testing::TempRoot root;
    const fs::path target = root.path() / "atmtable.ini";
    const fs::path temp = root.path() / "atmtable.tmp";
    // A file cannot be renamed over a folder, so this row fails after the temporary file has been
    // written. In the other rows "old" makes the later check for "new" prove a replacement.
    if (c.targetIsAFolder) fs::create_directory(target);
    else std::ofstream(target) << "old";
    failWith = c.folderSync;
    const wp::detail::FolderSync before = wp::detail::setFolderSync([](int) {
      // The caller reads errno after a failed flush: EIO becomes a warning, while EINVAL counts as
      // flushed.
      errno = failWith;
      return failWith == 0 ? 0 : -1;
    });
    std::string error;
    const bool written = wp::replaceFileSynced(target, temp, "new", &error);
    // Restored before the first assertion, since a failing ASSERT leaves the test at once and
    // would leave the fake flush in place for later tests.
    wp::detail::setFolderSync(before);
    EXPECT_EQ(written, c.written) << error;
    // Holds for each row: a successful rename moves the temporary file away, and a failed one has
    // it unlinked.
    EXPECT_FALSE(fs::exists(temp));
    if (c.written) {
      std::ifstream in(target);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    }
    const auto log = platform::eventlog::readLog(wp::kSyncedFileSource);
    ASSERT_TRUE(log.ok) << log.error;
    // Stops here on a wrong count, so that entries[0] below is not read from an empty list.
    ASSERT_EQ(log.entries.size(), c.logged ? 1u : 0u);
    if (c.logged) {
      const auto& entry = log.entries[0];
      EXPECT_EQ(entry.type, platform::eventlog::EVENTLOG_WARNING_TYPE);
      ASSERT_EQ(entry.strings.size(), 3u);
      EXPECT_EQ(entry.strings[1], target.string());
      // The third string carries the reason, which names the folder that was not flushed; here
      // that is the root, the target's parent.
      EXPECT_NE(entry.strings[2].find(root.path().string()), std::string::npos)
          << entry.strings[2];
    }
  }
}

}  // namespace
