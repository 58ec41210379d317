// The file transfer: what a sender writes and what a receiver stores.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "clientlib/Misc.h"
#include "clientlib/MsgFile.h"
#include "clientlib/TransferLog.h"
#include "mfc/Archive.h"
#include "mfc/File.h"
#include "testing/TempRoot.h"
#include "winpath/WinPath.h"

namespace {

namespace fs = std::filesystem;

// Runs file transfers through in-memory archives and checks the bytes a sender writes, the file a
// receiver stores and the errors reported. send() turns a MsgFile into bytes, record() builds such
// bytes by hand, and receive() loads either into a new MsgFile, which stores the file while it is
// being read. The fixture gives each test its own TempRoot, a fixed computer name and a sink that
// collects error texts in this list. Since the list is shared, a test that runs several cases
// clears it before each one.
std::vector<std::string> errors;

void keepError(const char*, int, const char*, const char* text) { errors.push_back(text); }

class MsgFileTest : public ::testing::Test {
 protected:
  // The name is set in lower case while the tests expect HOST1, so they also check that it is
  // upper-cased.
  void SetUp() override {
    errors.clear();
    kavrelmisc::SetTransferErrorSink(keepError);
    setenv("STANDIN_COMPUTERNAME", "host1", 1);
  }
  // The sink and the variable belong to the whole process, so both are reset to keep them from
  // reaching tests outside this fixture.
  void TearDown() override {
    kavrelmisc::SetTransferErrorSink(nullptr);
    unsetenv("STANDIN_COMPUTERNAME");
  }

  // Writes a file under the root and returns its Windows path.
  std::string makeFile(const std::string& windowsPath, size_t size) {
    const fs::path native = platform::winpath::toNative(windowsPath);
    fs::create_directories(native.parent_path());
    std::ofstream out(native, std::ios::binary);
    // The values run from 0 to 250 and repeat every 251 bytes. That period does not divide
    // power-of-two block sizes, so a block written twice or out of order changes the content.
    for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 7 % 251));
    return windowsPath;
  }

  // Serialize is called directly, so the bytes start with the header text and carry no class tag.
  // The tests that write through a CObject pointer cover the tagged form.
  static std::vector<BYTE> send(MsgFile& file) {
    CMemFile memory;
    CArchive ar(&memory, CArchive::store);
    file.Serialize(ar);
    return memory.bytes();
  }

  // An archive as a sender writes it, with the given remote name and the
  // three file times as low and high words.
  static std::vector<BYTE> record(const std::string& name, const std::string& content,
                                  const std::vector<DWORD>& times = {0x01D00000, 0x01D00001,
                                                                     0x01D00002, 0x01D00003,
                                                                     0x01D00004, 0x01D00005}) {
    CMemFile memory;
    CArchive ar(&memory, CArchive::store);
    ar << CString("FILE|1|PUT|k<v>") << CString(name) << static_cast<DWORD>(content.size());
    // A length of zero ends the record: neither times, content nor the closing marker follow it.
    if (!content.empty()) {
      for (DWORD t : times) ar << t;
      ar.Write(content.data(), static_cast<UINT>(content.size()));
      ar << static_cast<DWORD>(1);
    }
    return memory.bytes();
  }

  // Stores the file as a side effect of loading. The caller gets the number of unread bytes in
  // left: 0 means the record was used up to its end, more means reading stopped early.
  static std::unique_ptr<MsgFile> receive(const std::vector<BYTE>& bytes, ULONGLONG* left) {
    CMemFile memory(bytes);
    CArchive ar(&memory, CArchive::load);
    auto file = std::make_unique<MsgFile>();
    // No class tag is read here, so the schema that it would have supplied is set by hand. Schema
    // 2 is the one with a header text.
    ar.SetObjectSchema(2);
    file->Serialize(ar);
    *left = memory.GetLength() - memory.GetPosition();
    return file;
  }

  // As a member it exists before SetUp runs and outlives TearDown, so every path used in a test
  // body falls under it.
  platform::testing::TempRoot root_;
};

TEST_F(MsgFileTest, SendsHeaderNameLengthTimesContentAndMarker) {
  // 70000 is more than 16 bits can hold, so a length or a block count cut to a WORD would show up
  // here.
  const std::string path = makeFile("C:\\data\\big.bin", 70000);
  Msg header("FILE", "1", "PUT");
  MsgFile file(path.c_str(), "\\in\\big.bin", &header);
  ASSERT_TRUE(file.IsOk());
  const std::vector<BYTE> bytes = send(file);

  CMemFile memory(bytes);
  CArchive ar(&memory, CArchive::load);
  CString text, name;
  DWORD length = 0, marker = 0, times[6] = {};
  ar >> text >> name >> length;
  // The header was built without parameters; sending adds this computer to the list of visited
  // ones.
  EXPECT_EQ(text, "FILE|1|PUT|visited_slaves<HOST1>");
  EXPECT_EQ(name, "\\in\\big.bin");
  EXPECT_EQ(length, 70000u);
  for (DWORD& t : times) ar >> t;
  EXPECT_NE(times[5], 0u);  // the last-write time's high word
  std::vector<char> content(70000);
  ASSERT_EQ(ar.Read(content.data(), 70000), 70000u);
  std::ifstream original(platform::winpath::toNative(path), std::ios::binary);
  const std::vector<char> want((std::istreambuf_iterator<char>(original)), {});
  EXPECT_EQ(content, want);
  ar >> marker;
  EXPECT_EQ(marker, 1u);
  // The marker is the last thing in the record.
  EXPECT_EQ(memory.GetPosition(), memory.GetLength());
}

TEST_F(MsgFileTest, SendAndReceiveStoresTheFileUnderItsName) {
  const std::string path = makeFile("C:\\data\\f.bin", 40000);
  Msg header("FILE", "7", "PUT");
  header.SetParam("k", "v<w>");
  MsgFile sent(path.c_str(), "D:\\got\\deep\\f.bin", &header);
  // Starts at 1 so that the check for 0 cannot pass on a value that was never set.
  ULONGLONG left = 1;
  auto got = receive(send(sent), &left);
  EXPECT_EQ(left, 0u);
  EXPECT_TRUE(got->IsOk());
  EXPECT_EQ(got->GetHeader().GetId(), "7");
  // A value with brackets of its own has to survive being written into the header text and parsed
  // back.
  EXPECT_EQ(got->GetHeader().GetParam("k"), "v<w>");
  EXPECT_TRUE(got->IsVisitedSlave("HOST1"));
  const fs::path stored = platform::winpath::toNative("D:\\got\\deep\\f.bin");
  EXPECT_EQ(fs::file_size(stored), 40000u);
  // File times travel in 100-nanosecond steps.
  const auto apart =
      fs::last_write_time(stored) - fs::last_write_time(platform::winpath::toNative(path));
  // The tolerance covers the loss of up to 99 nanoseconds when a finer file system time is cut to
  // 100-nanosecond steps.
  EXPECT_LT(std::chrono::abs(apart), std::chrono::microseconds(1));
  EXPECT_TRUE(errors.empty());
}

struct TimeCase {
  const char* name;
  DWORD low;
  DWORD high;
  bool keepsTheWriteTime;  // else the time given
};

class ReceivedTimes : public MsgFileTest, public ::testing::WithParamInterface<TimeCase> {};

// All three file times get the same pair of words. The clock is read before and after the
// transfer, so a time that was left alone must fall between the two readings.
TEST_P(ReceivedTimes, AZeroTimeKeepsTheTimeOfWriting) {
  const TimeCase& c = GetParam();
  const auto before = fs::file_time_type::clock::now();
  ULONGLONG left = 1;
  auto got = receive(
      record("C:\\in\\t.txt", "hello", {c.low, c.high, c.low, c.high, c.low, c.high}), &left);
  const auto after = fs::file_time_type::clock::now();
  EXPECT_TRUE(got->IsOk());
  EXPECT_TRUE(errors.empty());
  const auto written = fs::last_write_time(platform::winpath::toNative("C:\\in\\t.txt"));
  if (c.keepsTheWriteTime) {
    // The file system's clock may lag the one read here by a tick.
    EXPECT_GE(written, before - std::chrono::milliseconds(20));
    EXPECT_LE(written, after);
  } else {
    // The received time must match exactly, so the expected value comes from the same conversion,
    // whose own limits are tested separately below.
    const FILETIME given{c.low, c.high};
    const auto expected = std::chrono::nanoseconds(unixNanosecondsFromFileTime(given));
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::file_clock::to_sys(written).time_since_epoch()),
              expected);
  }
}

// 0x01D5C0D5_DA0C8000 is 2020-01-01 00:00 UTC.
INSTANTIATE_TEST_SUITE_P(Times, ReceivedTimes,
                         ::testing::Values(TimeCase{"Zero", 0, 0, true},
                                           TimeCase{"Known", 0xDA0C8000u, 0x01D5C0D5u, false}),
                         [](const ::testing::TestParamInfo<TimeCase>& p) {
                           return std::string(p.param.name);
                         });

// The input counts 100-nanosecond steps from 1601, the result nanoseconds from 1970. Zero would be
// about -1.16e19 ns, below the long long minimum of about -9.22e18, so it is held at that limit.
// Dividing by 100 and multiplying again rounds the limit toward zero to a whole step, giving
// -9223372036854775800.
TEST(FileTimes, ConvertWithoutOverflowAtBothEnds) {
  struct Case {
    FILETIME time;
    long long nanoseconds;
  };
  const Case cases[] = {
      {{0xD53E8000u, 0x019DB1DEu}, 0},  // 1970-01-01
      {{0, 0}, std::numeric_limits<long long>::min() / 100 * 100},
      {{0xFFFFFFFFu, 0xFFFFFFFFu}, std::numeric_limits<long long>::max() / 100 * 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(unixNanosecondsFromFileTime(c.time), c.nanoseconds) << c.time.dwHighDateTime;
}

// Both kinds of file still produce a complete record that ends at the zero length, so the receiver
// stays in step with the stream. The two sides report different errors: the sender names the local
// file, the receiver the remote name.
TEST_F(MsgFileTest, EmptyAndMissingFilesSendALengthOfZero) {
  struct Case {
    std::string path;
    std::vector<std::string> errors;
  };
  const std::string empty = makeFile("C:\\data\\empty.txt", 0);
  // A file that is not there is looked for once more under the host's folder.
  const std::string missing = misc_GetModuleDir().str() + "C:\\data\\none.txt";
  const Case cases[] = {
      {empty, {"Zero length file C:\\data\\empty.txt"}},
      {"C:\\data\\none.txt",
       {"Failed to open file (" + missing + ")", "Incorrect source file " + missing}},
  };
  for (const Case& c : cases) {
    errors.clear();
    MsgFile file(c.path.c_str(), "C:\\x\\y.txt");
    const std::vector<BYTE> bytes = send(file);
    EXPECT_FALSE(file.IsOk());
    EXPECT_EQ(errors, c.errors) << c.path;
    CMemFile memory(bytes);
    CArchive ar(&memory, CArchive::load);
    CString text, name;
    // Any value but 0 will do, so that a read that changes nothing is noticed.
    DWORD length = 9;
    ar >> text >> name >> length;
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(memory.GetPosition(), memory.GetLength()) << c.path;

    errors.clear();
    ULONGLONG left = 1;
    receive(bytes, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(errors, std::vector<std::string>{"Size 0 or name C:\\x\\y.txt is incorrect"});
  }
}

// A leading "*\" stands for the folder of the receiving program. Other names must be full paths
// with backslashes and without ".." parts. A refused name stores nothing and leaves the rest of
// the record unread.
TEST_F(MsgFileTest, ReceivedNames) {
  const std::string hostFolder = misc_GetModuleDir().str();
  // The program's folder is a real one outside the temporary root, so the process id keeps
  // parallel runs from sharing a folder, and the test removes it itself.
  const std::string unique = "recv" + std::to_string(::getpid());
  struct Case {
    std::string name;
    std::string storedAs;  // Windows or native path; empty: nothing stored
    std::string error;
  };
  const Case cases[] = {
      {"*\\" + unique + "\\f.txt", hostFolder + "\\" + unique + "\\f.txt", ""},
      {"C:\\in\\f.txt", "C:\\in\\f.txt", ""},
      {"f.txt", "", "Bad file name f.txt\n"},
      {"C:\\in\\..\\..\\f.txt", "", "Bad file name C:\\in\\..\\..\\f.txt\n"},
      {"C:/in/f.txt", "", "Bad file name C:/in/f.txt\n"},
  };
  for (const Case& c : cases) {
    errors.clear();
    ULONGLONG left = 0;
    auto got = receive(record(c.name, "hello"), &left);
    if (c.storedAs.empty()) {
      EXPECT_FALSE(got->IsOk()) << c.name;
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
      EXPECT_GT(left, 0u);  // reading stopped at the name
      continue;
    }
    EXPECT_TRUE(got->IsOk()) << c.name;
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(got->GetRemoteName(), c.storedAs);
    std::ifstream in(nativeFilePath(c.storedAs.c_str()));
    std::string text;
    in >> text;
    EXPECT_EQ(text, "hello") << c.name;
  }
  std::error_code ec;
  // The error_code form does not throw, so failing to clean up does not fail the test.
  fs::remove_all(nativeFilePath((hostFolder + "\\" + unique).c_str()), ec);
}

// An empty remote name is derived from the local path by dropping the program's folder and keeping
// a leading "*". For example, "*" plus the folder plus "\send12.txt" becomes "*\send12.txt". A
// path outside that folder is kept whole, and a given remote name is used as it is. The name is
// set even when the source file is missing and IsOk is false.
TEST_F(MsgFileTest, RemoteNameFromTheLocalPath) {
  const std::string hostFolder = misc_GetModuleDir().str();
  const std::string unique = "send" + std::to_string(::getpid());
  const std::string inside = hostFolder + "\\" + unique + ".txt";
  { std::ofstream(nativeFilePath(inside.c_str())) << "x"; }
  struct Case {
    std::string local, remote, wantRemote;
    bool ok;
  };
  const Case cases[] = {
      {"*" + inside, "", "*\\" + unique + ".txt", true},
      {inside, "", "\\" + unique + ".txt", true},
      {"*\\" + unique + ".txt", "", "*\\" + unique + ".txt", true},  // found under the folder
      {"C:\\elsewhere.txt", "", "C:\\elsewhere.txt", false},
      {"C:\\elsewhere.txt", "R:\\given", "R:\\given", false},
  };
  for (const Case& c : cases) {
    MsgFile file(c.local.c_str(), c.remote.c_str());
    EXPECT_EQ(file.GetRemoteName(), c.wantRemote) << c.local;
    EXPECT_EQ(file.IsOk(), c.ok) << c.local;
  }
  fs::remove(nativeFilePath(inside.c_str()));
}

// Pins the byte layout that both ends of a transfer have to share. A missing file keeps the
// expected bytes free of file times and content, which would vary from run to run.
TEST_F(MsgFileTest, GoldenBytesOfATransferOfAMissingFile) {
  Msg header("FILE", "3", "PUT");
  MsgFile file("C:\\none\\gone.txt", "C:\\in\\gone.txt", &header);
  CMemFile memory;
  {
    CArchive ar(&memory, CArchive::store);
    ar << static_cast<CObject*>(&file);
  }
  // The tag for a new class, then the schema 2 and the length 7 of the class name, each as a
  // 16-bit value with the low byte first.
  std::vector<BYTE> want = {0xFF, 0xFF, 0x02, 0x00, 0x07, 0x00};
  // One length byte is enough for texts under 255 characters, as both texts here are.
  const auto put = [&](const std::string& t) {
    want.push_back(static_cast<BYTE>(t.size()));
    want.insert(want.end(), t.begin(), t.end());
  };
  want.insert(want.end(), {'M', 's', 'g', 'F', 'i', 'l', 'e'});
  put("FILE|3|PUT|visited_slaves<HOST1>");
  put("C:\\in\\gone.txt");
  want.insert(want.end(), {0, 0, 0, 0});  // the length: nothing follows
  EXPECT_EQ(memory.bytes(), want);
}

// The schema is read from the class tag, so unlike in receive() nobody sets it. A schema 1 record
// must still store its file, and its header then stays empty, hence the id "".
TEST_F(MsgFileTest, ArchivedAsAnObjectWithEitherSchema) {
  const std::string path = makeFile("C:\\data\\obj.bin", 10);
  Msg header("FILE", "2", "PUT");
  MsgFile sent(path.c_str(), "C:\\obj\\copy.bin", &header);
  CMemFile memory;
  {
    CArchive ar(&memory, CArchive::store);
    ar << static_cast<CObject*>(&sent);
  }
  // A record of the first schema has no header text.
  std::vector<BYTE> older = {0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00};
  for (char c : std::string("MsgFile")) older.push_back(static_cast<BYTE>(c));
  const std::vector<BYTE> rest = record("C:\\obj\\older.bin", "abc");
  // Skip the header text of the sender's record: its length byte and 15 characters.
  older.insert(older.end(), rest.begin() + 16, rest.end());
  struct Case {
    std::vector<BYTE> bytes;
    const char* id;
    const char* stored;
  };
  for (const Case& c :
       {Case{memory.bytes(), "2", "C:\\obj\\copy.bin"}, Case{older, "", "C:\\obj\\older.bin"}}) {
    CMemFile in(c.bytes);
    CArchive ar(&in, CArchive::load);
    // The base class is asked for and the class name in the archive decides what is created. The
    // caller owns the new object.
    std::unique_ptr<CObject> object(ar.ReadObject(RUNTIME_CLASS(CNetObject)));
    auto* got = dynamic_cast<MsgFile*>(object.get());
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->IsOk()) << c.stored;
    EXPECT_EQ(got->GetHeader().GetId(), c.id);
    EXPECT_TRUE(fs::exists(platform::winpath::toNative(c.stored)));
    EXPECT_EQ(in.GetPosition(), in.GetLength());
  }
}

// AddVisitedSlave runs twice to show that a second call adds nothing. The lookup ignores case, and
// an empty name is never a match. An empty "before" leaves the parameter unset, so the list starts
// without a leading comma.
TEST_F(MsgFileTest, VisitedSlavesListEachComputerOnce) {
  struct Case {
    const char* before;
    const char* after;
  };
  for (const Case& c : {Case{"A", "A,HOST1"}, Case{"", "HOST1"}, Case{"HOST1,B", "HOST1,B"}}) {
    Msg header;
    if (*c.before != '\0') header.SetParam("visited_slaves", c.before);
    MsgFile file("", "", &header);
    file.AddVisitedSlave();
    file.AddVisitedSlave();
    EXPECT_EQ(file.GetHeader().GetParam("visited_slaves"), c.after);
    EXPECT_TRUE(file.IsVisitedSlave("Host1"));
    EXPECT_FALSE(file.IsVisitedSlave(""));
  }
}

// The part that did arrive stays on disk, although the object is marked bad and one error is
// reported.
TEST_F(MsgFileTest, ContentCutShortIsMarkedBad) {
  std::vector<BYTE> bytes = record("C:\\in\\cut.txt", std::string(5000, 'z'));
  bytes.resize(bytes.size() - 3000);
  ULONGLONG left = 1;
  auto got = receive(bytes, &left);
  EXPECT_FALSE(got->IsOk());
  EXPECT_EQ(left, 0u);
  ASSERT_EQ(errors.size(), 1u);
  // The cut takes the 4 marker bytes first and then 2996 bytes of content, so 2004 are left.
  EXPECT_EQ(fs::file_size(platform::winpath::toNative("C:\\in\\cut.txt")), 5000u - 3000u + 4u);
}

}  // namespace
