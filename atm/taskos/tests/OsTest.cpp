/*
 * Checks the small operating-system helpers one by one: paths, error texts, code messages, dates,
 * private heaps, key files, the folder picker and window classes. Windows paths are given to the
 * helpers and turned by native into real paths, so that the test can look at the files under its
 * temporary root. Dialogs take their answers from a script set before the call, and the fixture
 * clears it after each test. Many cases sit right at the edge of a buffer, to fix where a text is
 * cut or refused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/Dialogs.h"
#include "heaps/Heaps.h"
#include "lasterror/LastError.h"
#include "quelmar_os/qCOS_Date.h"
#include "quelmar_os/qCOS_Error.h"
#include "quelmar_os/qCOS_GUIWindow.h"
#include "quelmar_os/qCOS_Heap.h"
#include "quelmar_os/qCOS_Path.h"
#include "quelmar_os/qCOS_SHOWKey.h"
#include "quelmar_os/qCOS_Text.h"
#include "quelmar_os/qCOS_WIN32File.h"
#include "testing/TempRoot.h"
#include "winpath/WinPath.h"

namespace {

namespace fs = std::filesystem;

fs::path native(const std::string& windowsPath) { return platform::winpath::toNative(windowsPath); }

// Takes only lines closed by \r\n and drops whatever follows the last one, so the line counts
// below also check the line ends. A missing file gives an empty vector.
std::vector<std::string> lines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string all(std::istreambuf_iterator<char>(in), {});
  std::vector<std::string> out;
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = all.find("\r\n", start);
    if (end == std::string::npos) break;
    out.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

class OsTest : public ::testing::Test {
 protected:
  // The scripted answers live outside the fixture, so one left over would be given to a dialog of
  // a later test.
  void TearDown() override { platform::dialogs::clearScript(); }
  platform::testing::TempRoot root_;
};

TEST_F(OsTest, UniPathAddsOneBackslashWithinTheBuffer) {
  struct Case {
    const char* in;
    int size;
    const char* out;
    int result;
  };
  // "c:\temp" has 7 characters, and with a backslash and the terminator it needs 9 bytes: size 8
  // is refused and leaves the text alone, size 9 is just enough. An empty path stays empty and
  // counts as success.
  const Case cases[] = {
      {"c:\\temp", 16, "c:\\temp\\", 1}, {"c:\\temp\\", 16, "c:\\temp\\", 1}, {"", 16, "", 1},
      {"c:\\temp", 8, "c:\\temp", 0},    {"c:\\temp", 9, "c:\\temp\\", 1},
  };
  for (const Case& c : cases) {
    char buffer[16] = {};
    std::strcpy(buffer, c.in);
    EXPECT_EQ(qCOS_UniPath(buffer, c.size), c.result) << c.in << " " << c.size;
    EXPECT_STREQ(buffer, c.out);
  }
}

TEST_F(OsTest, CreatePathMakesTheFoldersButNotTheFile) {
  EXPECT_EQ(qCOS_CreatePath("c:\\a\\b\\c\\file.txt"), 1);
  EXPECT_TRUE(fs::is_directory(native("c:\\a\\b\\c")));
  EXPECT_FALSE(fs::exists(native("c:\\a\\b\\c\\file.txt")));

  EXPECT_EQ(qCOS_CreatePath("c:\\file.txt"), 1);
  EXPECT_FALSE(fs::exists(native("c:\\file.txt")));
  // The part after the last backslash is taken as the file's name. Here it is empty, so y is made
  // as a folder too.
  EXPECT_EQ(qCOS_CreatePath("c:\\x\\y\\"), 1);
  EXPECT_TRUE(fs::is_directory(native("c:\\x\\y")));
  EXPECT_EQ(qCOS_CreatePath("C:\\A\\B\\d\\f"), 1);  // existing parts found whatever their case
  EXPECT_TRUE(fs::is_directory(native("c:\\a\\b\\d")));

  // A plain file stands where a folder is needed, so the path cannot be made.
  std::ofstream(native("c:\\plain.txt")) << "x";
  EXPECT_EQ(qCOS_CreatePath("c:\\plain.txt\\sub\\f"), 0);
}

TEST_F(OsTest, ErrorTextsComeWithoutLineEndsAndWithinTheBuffer) {
  char buffer[64] = "unchanged";
  // An unknown code leaves the buffer as it was.
  EXPECT_EQ(qCOS_Error(12345).qCOS_Error_Text(buffer, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "unchanged");
  // The result is -1 for this known code too, so the buffer is what shows that a text was found.
  EXPECT_EQ(qCOS_Error(2).qCOS_Error_Text(buffer, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "The system cannot find the file specified.");
  // Seven bytes hold six characters and the terminator.
  qCOS_Error(5).qCOS_Error_Text(buffer, 7);
  EXPECT_STREQ(buffer, "Access");

  qCOS_WIN32File file;
  ASSERT_EQ(file.qCOS_File_OpenRead("c:\\nothing\\here.txt"), 0);
  // Built without a code, the object takes the error left by the failed open, so no other call
  // that could change it may come between.
  qCOS_Error last;
  last.qCOS_Error_Text(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "The system cannot find the file specified.");
  last.qCOS_Error_Attach(87);
  last.qCOS_Error_Text(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "The parameter is incorrect.");

  // No box appears: the dialog layer writes it to its question log as a line of fields separated
  // by tabs, which is read back here.
  EXPECT_EQ(last.qCOS_Error_View(), 0);
  std::ifstream log(platform::dialogs::questionLog());
  std::string line;
  std::getline(log, line);
  EXPECT_EQ(line, "MessageBox\tError\t40\tThe parameter is incorrect.\t1");
}

TEST_F(OsTest, CodeMessagesFromTextFiles) {
  fs::create_directories(native("c:\\msg"));
  std::ofstream(native("c:\\msg\\42.txt"), std::ios::binary) << "Card retained\r\nsecond line";
  std::ofstream(native("c:\\msg\\JAM.txt"), std::ios::binary) << "Jammed";
  struct Case {
    const char* folder;
    int code;
    const char* name;  // used instead of the code when set
    int size;
    const char* suffix;
    const char* out;
  };
  // The suffix follows a text that was found directly, but a code or name without a file is used
  // itself, with a blank before the suffix: 17 and "TEXT" give "17 TEXT". The size counts the
  // terminator, so 8 leaves "Card re". The last name would lead to an existing file, yet it is not
  // looked up because it climbs out of the folder.
  const Case cases[] = {
      {"c:\\msg\\", 42, nullptr, 64, " (1)", "Card retained (1)"},
      {"c:\\msg\\", 17, nullptr, 64, "TEXT", "17 TEXT"},
      {"c:\\msg\\", 42, nullptr, 8, "!", "Card re"},
      {"c:\\msg\\", 17, nullptr, 5, "TEXT", "17 T"},
      {"c:\\msg\\", 0, "JAM", 64, "", "Jammed"},
      {"c:\\msg\\", 0, "NONE", 64, ".", "NONE ."},
      {"c:\\msg\\", 0, "..\\msg\\JAM", 64, "", "..\\msg\\JAM "},
  };
  for (const Case& c : cases) {
    // One byte more than the largest size in the table, so that out[c.size] exists in each case
    // and its 'X' shows that nothing was written past the size.
    char out[65];
    std::memset(out, 'X', sizeof out);
    if (c.name != nullptr)
      qCOS_GetCodeMsg(c.folder, c.name, out, c.size, c.suffix);
    else
      qCOS_GetCodeMsg(c.folder, c.code, out, c.size, c.suffix);
    EXPECT_STREQ(out, c.out);
    EXPECT_EQ(out[c.size], 'X');
  }
}

TEST_F(OsTest, MonthsAndPreviousDaysFollowTheGregorianCalendar) {
  struct Month {
    int year, day, month;
  };
  // Day 60 is 29 February in the leap years 2024 and 2000 but 1 March in 2023 and 1900. Days
  // outside the year, such as 0, -5, 400 or 366 in 2023, answer January.
  const Month months[] = {
      {2024, 60, 2}, {2023, 60, 3},   {2023, 400, 1},  {2023, 0, 1},
      {2023, -5, 1}, {2023, 365, 12}, {2024, 366, 12}, {2023, 366, 1},
      {1900, 60, 3}, {2000, 60, 2},   {2023, 31, 1},   {2023, 32, 2},
  };
  for (const Month& m : months)
    EXPECT_EQ(qCOS_GetMonth(m.year, m.day), m.month) << m.year << " " << m.day;

  struct Step {
    int y, m, d, py, pm, pd;
  };
  const Step steps[] = {
      {2024, 3, 1, 2024, 2, 29},  {2024, 1, 1, 2023, 12, 31}, {2023, 3, 1, 2023, 2, 28},
      {1900, 3, 1, 1900, 2, 28},  {2000, 3, 1, 2000, 2, 29},  {2023, 5, 1, 2023, 4, 30},
      {2023, 5, 17, 2023, 5, 16},
  };
  for (const Step& s : steps) {
    int y = s.y, m = s.m, d = s.d;
    // The three numbers are changed in place, so the step is tried on copies and the original
    // stays for the message.
    qCOS_PrevDate(y, m, d);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{s.py, s.pm, s.pd}))
        << s.y << "-" << s.m << "-" << s.d;
  }

  // In this code page these small letters lie 0x20 above their capitals, so 0xE4 becomes 0xC4,
  // just as in ASCII.
  char text[] = "kassa \xE4\xE5\xED\xFC\xE3\xE8";  // Cyrillic small letters in code page 1251
  qCOS_STRUP(text);
  EXPECT_STREQ(text, "KASSA \xC4\xC5\xCD\xDC\xC3\xC8");
  qCOS_STRUP(nullptr);
}

TEST_F(OsTest, PrivateHeapsAreMadeOnFirstUseAndCountTheirBlocks) {
  // The helpers take the handle's address: the first allocation makes the heap and stores it here.
  platform::heaps::HeapHandle heap = nullptr;
  auto* block = static_cast<unsigned char*>(qCOS_HeapAlloc(&heap, 32));
  ASSERT_NE(block, nullptr);
  ASSERT_NE(heap, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(block[i], 0);
  // Rounded up to whole blocks: all 16 bytes may be used (AddressSanitizer checks).
  auto* rounded = static_cast<unsigned char*>(qCOS_Block_New(&heap, 10, 8));
  ASSERT_NE(rounded, nullptr);
  std::memset(rounded, 1, 16);
  // A block size of zero gives null and leaves the count of live blocks alone.
  EXPECT_EQ(qCOS_Block_New(&heap, 10, 0), nullptr);
  EXPECT_EQ(platform::heaps::heapLiveBlocks(heap), 2u);
  qCOS_HeapFree(&heap, block);
  qCOS_Block_Free(&heap, rounded);
  // Freeing null changes nothing; the two real blocks bring the count to zero.
  qCOS_HeapFree(&heap, nullptr);
  EXPECT_EQ(platform::heaps::heapLiveBlocks(heap), 0u);
  platform::heaps::heapDestroy(heap);
}

TEST_F(OsTest, KeyFilesAreHexLinesReadableByTheirOwnerOnly) {
  QKeyInfo key{};
  for (int i = 0; i < 16; ++i) {
    // Bytes A0 to AF differ from each other, so a wrong order would show in the file.
    key.key[i] = static_cast<std::uint8_t>(0xA0 + i);
    key.second[i] = static_cast<std::uint8_t>(i);
    key.component1[i] = 0x11;
    key.component2[i] = 0x22;
  }
  const std::uint8_t check[3] = {0xDE, 0xAD, 0x01};
  std::memcpy(key.checkKey, check, 3);
  std::memcpy(key.check1, check, 3);
  std::memcpy(key.check2, check, 3);
  ASSERT_EQ(qCOS_SHOWKey("c:\\keys\\", "ATM1", &key, 16), 1);

  const fs::path base = native("c:\\keys\\ATM1");
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(base))
    if (entry.is_regular_file()) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 3u);
  // The folder above each file is the time stamp; the three files of one call must share it.
  const std::string stamp = files[0].parent_path().filename().string();
  EXPECT_EQ(stamp.size(), 14u);
  for (const fs::path& f : files) {
    EXPECT_EQ(f.parent_path().filename().string(), stamp);
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
  const auto keyLines = lines(base / "KEY" / stamp / "readme.txt");
  ASSERT_EQ(keyLines.size(), 3u);
  // Sixteen bytes as two digits each, with 15 blanks between them, make 47 characters.
  EXPECT_EQ(keyLines[0].size(), 47u);
  EXPECT_EQ(keyLines[0].substr(0, 8), "A0 A1 A2");
  EXPECT_EQ(keyLines[2], "DE AD 01");
  const auto compLines = lines(base / "COMP2" / stamp / "readme.txt");
  ASSERT_EQ(compLines.size(), 2u);
  EXPECT_EQ(compLines[0].substr(0, 5), "22 22");

  // A length of 41 and a name that would climb out of the folder are both refused.
  EXPECT_EQ(qCOS_SHOWKey("c:\\keys\\", "ATM1", &key, 41), 0);
  EXPECT_EQ(qCOS_SHOWKey("c:\\keys\\", "..", &key, 16), 0);
}

TEST_F(OsTest, FolderPickerAndWindowClassesAnswerWithoutAScreen) {
  fs::create_directories(native("c:\\picked"));
  qCOS_DFile dialog;
  char path[32] = "c:\\start";
  platform::dialogs::scriptFolderAnswer(std::string("c:\\picked"));
  EXPECT_EQ(dialog.qCOS_DFile_SelectDir("Where?", path, sizeof path), 1);
  EXPECT_STREQ(path, "c:\\picked");
  // No answer stands for a cancelled dialog. Neither this nor the missing folder after it may
  // change the path chosen before.
  platform::dialogs::scriptFolderAnswer(std::nullopt);
  EXPECT_EQ(dialog.qCOS_DFile_SelectDir("Where?", path, sizeof path), 0);
  platform::dialogs::scriptFolderAnswer(std::string("c:\\not-there"));
  EXPECT_EQ(dialog.qCOS_DFile_SelectDir("Where?", path, sizeof path), 0);
  EXPECT_STREQ(path, "c:\\picked");
  char small[4] = "";
  platform::dialogs::scriptFolderAnswer(std::string("c:\\picked"));
  EXPECT_EQ(dialog.qCOS_DFile_SelectDir("Where?", small, sizeof small), 1);
  // The path is cut to three characters and the terminator, and the choice still counts as made.
  EXPECT_STREQ(small, "c:\\");

  qCOS_GUIWindow windows;
  // Only its address matters: it serves as the instance under which the classes are registered.
  static const int instance = 0;
  EXPECT_NE(windows.qCOS_GUIWindow_Class(&instance, "ZelWnd"), 0);
  // The class is found again whatever its case and counts as registered; below, one call removes
  // it and the next finds nothing.
  EXPECT_EQ(windows.qCOS_GUIWindow_Class(&instance, "ZELWND"), 1);
  EXPECT_EQ(windows.qCOS_GUIWindow_Unclass(&instance, "zelwnd"), 1);
  EXPECT_EQ(windows.qCOS_GUIWindow_Unclass(&instance, "zelwnd"), 0);
  qCOS_Breakpoint();  // no debugger: nothing happens
}

}  // namespace
