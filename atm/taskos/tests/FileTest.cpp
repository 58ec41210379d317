/*
 * Checks the file class and the ring file on real files in a temporary root. Files are prepared
 * and inspected through the standard streams, so the class under test is not used to check itself.
 * Both sides name files by Windows paths: the helpers convert them to native ones, while the
 * classes get them as they are.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quelmar_os/qCOS_SwapFile.h"
#include "quelmar_os/qCOS_WIN32File.h"
#include "testing/TempRoot.h"
#include "winpath/WinPath.h"

namespace {

namespace fs = std::filesystem;

void writeNative(const char* windowsPath, const std::string& bytes) {
  // Converted here because the standard library knows only native paths. Missing folders are
  // created, so a test can name any path.
  const fs::path path = platform::winpath::toNative(windowsPath);
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string readNative(const char* windowsPath) {
  // Opened in binary, so the CR and LF bytes are compared exactly as written.
  std::ifstream in(platform::winpath::toNative(windowsPath), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The outcome of one line read: return code, text and end-of-line flag.
struct Line {
  int result;
  std::string text;
  int eol;
};

// Reads until a call returns 0 and keeps that last result as an entry, so a file of two lines
// gives three entries. The cap of max calls ends the loop even if the reader never reports the
// end.
std::vector<Line> readLines(qCOS_WIN32File& file, std::uint32_t room, int max = 10) {
  std::vector<Line> out;
  for (int i = 0; i < max; ++i) {
    // Filled with X, so a terminator put in the wrong place shows up as a length that differs from
    // the one returned.
    std::vector<char> buffer(room + 1, 'X');
    std::uint32_t length = room;
    const int rc = file.qCOS_File_Readln(buffer.data(), length);
    if (rc == 0) {
      out.push_back({0, "", 0});
      break;
    }
    EXPECT_EQ(std::strlen(buffer.data()), length);
    out.push_back({rc, buffer.data(), file.qCOS_File_IsEOL()});
  }
  return out;
}

class FileTest : public ::testing::Test {
 protected:
  platform::testing::TempRoot root_;
};

TEST_F(FileTest, ReadsLinesEndedByCrLfOrLfAndLongLinesInPieces) {
  struct Case {
    std::string bytes;
    std::uint32_t room;
    std::vector<std::pair<std::string, int>> lines;  // text and end-of-line flag
  };
  // A room of 4 leaves 3 characters a call beside the terminator, so "ABCDEFG" comes as "ABC",
  // "DEF" and "G", and only the last carries the flag. In the final case the text stops at the CR
  // and the B is dropped.
  const Case cases[] = {
      {"AB\r\nCD\r\n", 256, {{"AB", 1}, {"CD", 1}}},
      {"AB\nCD", 256, {{"AB", 1}, {"CD", 0}}},
      {"ABCDEFG\r\nH\r\n", 4, {{"ABC", 0}, {"DEF", 0}, {"G", 1}, {"H", 1}}},
      {"A\rB\nC\n", 256, {{"A", 1}, {"C", 1}}},
  };
  for (const Case& c : cases) {
    writeNative("c:\\data\\lines.txt", c.bytes);
    qCOS_WIN32File file;
    // Opened in another letter case than it was written in, since Windows paths do not depend on
    // case.
    ASSERT_EQ(file.qCOS_File_OpenRead("C:\\DATA\\lines.txt"), 1);
    const auto lines = readLines(file, c.room);
    ASSERT_EQ(lines.size(), c.lines.size() + 1) << c.bytes;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i].first) << c.bytes;
      EXPECT_EQ(lines[i].eol, c.lines[i].second) << c.bytes;
    }
    EXPECT_EQ(lines.back().result, 0);
  }
}

TEST_F(FileTest, PoplnRereadsTheLine) {
  writeNative("c:\\a.txt", "AB\r\nCD\r\n");
  qCOS_WIN32File file;
  ASSERT_EQ(file.qCOS_File_OpenRead("c:\\a.txt"), 1);
  char buffer[256];
  std::uint32_t length = sizeof buffer;
  ASSERT_EQ(file.qCOS_File_Readln(buffer, length), 1);
  // The length is 2 and the line ended in CR LF, so the step back is 4 bytes, to the start of the
  // file.
  EXPECT_EQ(file.qCOS_File_Popln(length), 1);
  length = sizeof buffer;
  ASSERT_EQ(file.qCOS_File_Readln(buffer, length), 1);
  EXPECT_STREQ(buffer, "AB");
}

TEST_F(FileTest, WritesAppendsAndWorksOnNames) {
  qCOS_WIN32File file;
  EXPECT_EQ(file.qCOS_File_Write("x", 1), 0);
  EXPECT_EQ(file.qCOS_File_Close(), 0);
  EXPECT_EQ(file.qCOS_File_OpenRead("c:\\missing.txt"), 0);

  ASSERT_EQ(file.qCOS_File_OpenRewrite("c:\\out.txt"), 1);
  EXPECT_EQ(file.qCOS_File_WriteHex(255), 1);
  EXPECT_EQ(file.qCOS_File_WriteCh(' '), 1);
  EXPECT_EQ(file.qCOS_File_WriteDec(-12), 1);
  EXPECT_EQ(file.qCOS_File_Writeln(), 1);
  EXPECT_EQ(file.qCOS_File_Close(), 1);
  EXPECT_EQ(file.qCOS_File_IsOpened(), 0);

  ASSERT_EQ(file.qCOS_File_OpenAppend("c:\\out.txt"), 1);
  EXPECT_EQ(file.qCOS_File_Write("end", 3), 1);
  // Starts at a nonzero value, so the check for 0 proves that the call wrote it.
  std::uint32_t high = 7;
  // 8 hex digits, a blank, "-12", CR LF and "end" make 8 + 1 + 3 + 2 + 3 = 17 bytes.
  EXPECT_EQ(file.qCOS_File_Length(&high), 17u);
  EXPECT_EQ(high, 0u);
  // Skips the first four zeros of "000000FF", so the next four bytes are "00FF".
  ASSERT_EQ(file.qCOS_File_Move(4), 1);
  char bytes[100] = {};
  EXPECT_EQ(file.qCOS_File_Read(bytes, 4), 1);
  EXPECT_EQ(std::string(bytes, 4), "00FF");
  // The position is now 8, so 9 of the 17 bytes remain and a request for 100 fails.
  EXPECT_EQ(file.qCOS_File_Read(bytes, sizeof bytes), 0);  // fewer bytes are left
  file.qCOS_File_Close();
  EXPECT_EQ(readNative("c:\\out.txt"), "000000FF -12\r\nend");

  writeNative("c:\\other.txt", "o");
  // Renaming onto an existing file is refused, as under Windows, where a plain POSIX rename would
  // replace it.
  EXPECT_EQ(qCOS_WIN32File::qCOS_File_Rename("c:\\out.txt", "c:\\other.txt"), 0);
  EXPECT_EQ(qCOS_WIN32File::qCOS_File_Rename("c:\\out.txt", "c:\\moved.txt"), 1);
  EXPECT_EQ(qCOS_WIN32File::qCOS_File_Delete("c:\\moved.txt"), 1);
  EXPECT_EQ(qCOS_WIN32File::qCOS_File_Delete("c:\\moved.txt"), 0);
  EXPECT_EQ(file.qCOS_File_OpenRead("c:\\"), 0);  // a folder is not a file
}

// One hundred equal bytes, the record size of the ring below, so a misplaced or mixed record is
// easy to tell.
std::vector<std::uint8_t> record(std::uint8_t fill) { return std::vector<std::uint8_t>(100, fill); }

TEST_F(FileTest, RingGrowsItsFileAndWraps) {
  {
    qCOS_SwapFile ring("c:\\ring.bin", 4, 100, 0);
    ASSERT_EQ(ring.qCOS_SwapFile_Init(), 1);
    // Init gives the file its full size at once: 4 records of 100 bytes.
    EXPECT_EQ(fs::file_size(platform::winpath::toNative("c:\\ring.bin")), 400u);

    std::vector<int> places;
    for (std::uint8_t i = 1; i <= 5; ++i)
      places.push_back(ring.qCOS_SwapFile_Put(record(i).data()));
    // The first record goes to index 1, not 0; the fourth wraps to 0, and the fifth overwrites the
    // first.
    EXPECT_EQ(places, (std::vector<int>{1, 2, 3, 0, 1}));

    std::vector<std::uint8_t> got(100);
    ASSERT_EQ(ring.qCOS_SwapFile_Get(1, got.data()), 1);
    EXPECT_EQ(got, record(5));  // the fifth write went round onto index 1
    ASSERT_EQ(ring.qCOS_SwapFile_Get(6, got.data()), 1);
    EXPECT_EQ(got, record(2));  // 6 modulo 4
    // An index beyond the ring is reduced as well: 7 modulo 4 is 3. A negative one is refused with
    // -1.
    EXPECT_EQ(ring.qCOS_SwapFile_Put(7, record(9).data()), 3);
    ASSERT_EQ(ring.qCOS_SwapFile_Get(3, got.data()), 1);
    EXPECT_EQ(got, record(9));
    EXPECT_EQ(ring.qCOS_SwapFile_Put(-1, record(9).data()), -1);
  }
  // The block above has destroyed the ring, and with a last argument of 0 its file goes with it.
  EXPECT_FALSE(fs::exists(platform::winpath::toNative("c:\\ring.bin")));
}

TEST_F(FileTest, RingKeepsItsFileOrWorksWithout) {
  {
    qCOS_SwapFile kept("c:\\kept.bin", 2, 10, 1);
    ASSERT_EQ(kept.qCOS_SwapFile_Init(), 1);
  }
  // With a last argument of 1 the file outlives the ring, at 2 x 10 = 20 bytes.
  EXPECT_EQ(fs::file_size(platform::winpath::toNative("c:\\kept.bin")), 20u);

  qCOS_SwapFile none("", 4, 100, 0);
  EXPECT_EQ(none.qCOS_SwapFile_Init(), 1);
  std::uint8_t bytes[100] = {};
  // Init succeeds for this ring although it stores nothing: a put gives -1 and a get 0.
  EXPECT_EQ(none.qCOS_SwapFile_Put(bytes), -1);
  EXPECT_EQ(none.qCOS_SwapFile_Get(0, bytes), 0);

  // The path has 3 + 300 = 303 characters, and Init has to fail on it.
  const std::string longPath = "c:\\" + std::string(300, 'x');
  qCOS_SwapFile tooLong(longPath.c_str(), 4, 100, 0);
  EXPECT_EQ(tooLong.qCOS_SwapFile_Init(), 0);
}

}  // namespace
