// A serial link task on a pseudo-terminal: the test plays the device on
// the master side.

#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "CSerialTask.h"
#include "LinkProbe.h"
#include "Pty.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"
#include "winpath/WinPath.h"

namespace {

constexpr int kPatienceMs = 10000;
namespace fs = std::filesystem;

// Waits, on inotify, until a file holds `count` lines containing `text`.
class LogWatch {
 public:
  // Watches the folder, not the file, because the log may not exist yet. The folder itself must be
  // there already; SetUp creates it. The non-blocking descriptor lets the draining loop in
  // waitFor() end.
  explicit LogWatch(const fs::path& file) : file_(file) {
    fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(fd_, file.parent_path().c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE);
  }
  ~LogWatch() { ::close(fd_); }
  // Reads the whole file afresh and counts lines, not occurrences. A file that does not exist yet
  // counts as 0.
  int count(const std::string& text) const {
    std::ifstream in(file_);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }
  // The deadline is fixed once, so frequent log writes cannot stretch the wait. The watch exists
  // before the first count, so a line written between counting and polling leaves an event queued
  // and the poll returns at once.
  bool waitFor(const std::string& text, int n, int timeoutMs = kPatienceMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (count(text) < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) == 1) {
        char events[4096];
        // Empties the queue; events left behind would wake the next poll without any new change.
        while (::read(fd_, events, sizeof events) > 0) {
        }
      }
    }
    return true;
  }

 private:
  fs::path file_;
  int fd_ = -1;
};

// The most opens or reads that pauses doubling from 50 ms allow in ms.
int mostTries(double ms) { return 2 + static_cast<int>(std::log2(1.0 + ms / 50.0)); }

// Joins a link task to a pseudo-terminal on one side and a recording parent on the other. A test
// writes the settings and the port mapping first and only then calls start(). The link goes first,
// in TearDown, while the probe it posts to and the terminal it reads still exist.
class PtyLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    ASSERT_TRUE(platform::winpath::createFolders("c:\\system"));
    ASSERT_TRUE(platform::winpath::createFolders("c:\\logs"));
    mapPort(pty_.slavePath());
  }
  // Setting COM5 again replaces the earlier mapping, which is how a test points the link at
  // another device.
  void mapPort(const std::string& device) {
    platform::registry::RegKey key;
    ASSERT_EQ(
        key.create(platform::registry::Hive::LocalMachine, "SOFTWARE\\QUELMAR\\ZEL_RS232\\PORTS"),
        platform::registry::kErrorSuccess);
    ASSERT_EQ(key.setString("COM5", device), platform::registry::kErrorSuccess);
  }
  // The lines after the remark are the debug value, the log name pattern, the port and the rate.
  // The %d becomes 1 in the log of receiving and 2 in that of sending.
  void settings(const std::string& debug, const std::string& extra = "") {
    std::ofstream(platform::winpath::toNative("c:\\system\\LINK.ini"), std::ios::binary)
        << "# a link for the tests\r\n"
        << debug << "\r\nc:\\logs\\rs%d.log\r\nCOM5\r\n19200\r\n"
        << extra;
  }
  void start() {
    link_ = std::make_unique<CSerialTask>(&probe_, "LINK");
    link_->qCOS_Task_SetObjId(0);
    ASSERT_EQ(link_->qCOS_Task_Start(0, 0, 1), 1);
  }
  fs::path receiveLog() { return platform::winpath::toNative("c:\\logs\\rs1.log"); }
  fs::path sendLog() { return platform::winpath::toNative("c:\\logs\\rs2.log"); }
  void TearDown() override { link_.reset(); }

  platform::testing::TempRoot root_;
  Pty pty_;
  LinkProbe probe_;
  std::unique_ptr<CSerialTask> link_;
};

TEST_F(PtyLink, LinkUpWhenThePortOpensAndDownWhenTheTaskGoes) {
  settings("0");
  start();
  Posted up;
  ASSERT_TRUE(probe_.next(0x8198, up));
  EXPECT_EQ(up.wParam, 0u);
  EXPECT_EQ(up.lParam, reinterpret_cast<TaskLParam>(link_.get()));
  const auto linkAddress = reinterpret_cast<TaskLParam>(link_.get());
  // The stopped serial task cannot pass the report on; its receiving task
  // still posts it before it goes.
  link_->receiver()->endReceiving();
  Posted down;
  ASSERT_TRUE(probe_.next(0x8199, down));
  EXPECT_EQ(down.lParam, linkAddress);
}

// Noise, a plain frame, a stray end byte and a frame with an escaped end byte go out in one write,
// so the link has to separate them itself.
TEST_F(PtyLink, FramesFromTheDeviceArriveUnchanged) {
  settings("1");
  start();
  Posted p;
  ASSERT_TRUE(probe_.next(0x8198, p));
  ASSERT_TRUE(
      pty_.write(std::string("noise\x01"
                             "23\x1c"
                             "OK\x04"
                             "\x04\x01"
                             "A\x11\x04"
                             "B\x04")));
  ASSERT_TRUE(probe_.next(0x8196, p));
  EXPECT_EQ(p.frame,
            "\x01"
            "23\x1c"
            "OK\x04");
  EXPECT_EQ(p.wParam, 0u);
  ASSERT_TRUE(probe_.next(0x8196, p));
  // The 0x11 keeps the 0x04 after it as data, so the frame runs on to the last byte, six bytes in
  // all.
  EXPECT_EQ(p.frame,
            "\x01"
            "A\x11\x04"
            "B\x04");
  LogWatch log(receiveLog());
  // The five letters of "noise" make the five lines; the stray 0x04 between the frames adds none.
  EXPECT_TRUE(log.waitFor("UNEXPECTED", 5));
  EXPECT_TRUE(log.waitFor("RECEIVE", 2));
}

struct SendCase {
  const char* name;
  std::string frame;
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class PtySend : public PtyLink, public ::testing::WithParamInterface<SendCase> {};

std::string everyByte() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

// Sends through the task's message queue and compares what the device side gets. The line must be
// raw for this to hold: with output processing on, a byte 10 would arrive as 13 10.
TEST_P(PtySend, FrameArrivesUnchanged) {
  settings("1");
  start();
  Posted up;
  ASSERT_TRUE(probe_.next(0x8198, up));
  const std::string& frame = GetParam().frame;
  qCDATA_Comm* object = qCDATA_Comm_New(frame.data(), static_cast<std::uint32_t>(frame.size()));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(link_->qCOS_Task_PutMsg(0x8193, 1, reinterpret_cast<TaskLParam>(object)), 1);
  std::string got;
  ASSERT_TRUE(pty_.readExactly(got, frame.size(), kPatienceMs));
  EXPECT_EQ(got, frame);
  LogWatch log(sendLog());
  // Waiting for the SEND line first makes sure the log has been written before the errors in it
  // are counted.
  EXPECT_TRUE(log.waitFor("SEND", 1));
  EXPECT_EQ(log.count("ERROR"), 0);
}

// The second case holds a zero byte, so its length of 9 is given; without it the string would stop
// before the last two bytes.
INSTANTIATE_TEST_SUITE_P(
    Frames, PtySend,
    ::testing::Values(SendCase{"Poll",
                               "\x01"
                               "15\x04"},
                      SendCase{"ControlBytesInside", std::string("\x01"
                                                                 "13\x1c\x11\x04\x01\x00\x04",
                                                                 9)},
                      SendCase{"EveryByteValue", everyByte()},
                      SendCase{"LongerThanTheMessage", std::string(2024, 'y')}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PtyLink, EmptyFrameIsNotSentAndIsFreed) {
  settings("1");
  start();
  Posted up;
  ASSERT_TRUE(probe_.next(0x8198, up));
  qCDATA_Comm* object = qCDATA_Comm_New(nullptr, 0);
  ASSERT_NE(object, nullptr);
  // Counted while the object is alive, so one block less after Send() shows that the refused
  // object was freed.
  const std::size_t live = platform::heaps::heapLiveBlocks(qCDATA_Comm::m_hHeap.load());
  EXPECT_EQ(link_->receiver()->Send(1, object), -1);
  EXPECT_EQ(platform::heaps::heapLiveBlocks(qCDATA_Comm::m_hHeap.load()), live - 1);
  LogWatch log(sendLog());
  EXPECT_TRUE(log.waitFor("SEND EMPTY BUFFER", 1));
}

// The second terminal is opened after the close is reported, so it may well get the descriptor
// number the link had. A write through a stale number would then show up there, which is why both
// terminals are checked for silence.
TEST_F(PtyLink, SendAfterThePortClosedIsRefusedAndFreed) {
  settings("1");
  start();
  Posted p;
  ASSERT_TRUE(probe_.next(0x8198, p));
  link_->receiver()->endReceiving();
  ASSERT_TRUE(probe_.next(0x8199, p));
  // The line's owner has closed it: nothing may be written on what was
  // its descriptor, which another open may have taken meanwhile.
  Pty other;
  ASSERT_TRUE(other.ok());
  const std::string frame =
      "\x01"
      "15\x04";
  qCDATA_Comm* object = qCDATA_Comm_New(frame.data(), static_cast<std::uint32_t>(frame.size()));
  ASSERT_NE(object, nullptr);
  const std::size_t live = platform::heaps::heapLiveBlocks(qCDATA_Comm::m_hHeap.load());
  EXPECT_EQ(link_->receiver()->Send(1, object), -1);
  EXPECT_EQ(platform::heaps::heapLiveBlocks(qCDATA_Comm::m_hHeap.load()), live - 1);
  LogWatch log(sendLog());
  EXPECT_TRUE(log.waitFor("ERROR", 1));
  std::string got;
  EXPECT_FALSE(pty_.read(got, 200));
  EXPECT_FALSE(other.read(got, 200));
}

// COM5 points at a path that does not exist, so each open fails until the link is created there.
TEST_F(PtyLink, OpenBacksOffWhileThePortIsMissing) {
  const fs::path device = root_.path() / "ttyLINK";
  mapPort(device.string());
  settings("11");
  const auto begin = std::chrono::steady_clock::now();
  start();
  LogWatch log(receiveLog());
  ASSERT_TRUE(log.waitFor("OPEN=FAIL", 3));
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  // The bound follows the doubling pauses: tries at 0, 50, 150 and 350 ms make 4 within 350 ms,
  // and the formula gives 2 + log2(8) = 5, one to spare. A loop without pauses would soon exceed
  // it.
  EXPECT_LE(log.count("OPEN=FAIL"), mostTries(ms));
  // The device appears: the next try opens it.
  fs::create_symlink(pty_.slavePath(), device);
  Posted up;
  EXPECT_TRUE(probe_.next(0x8198, up));
}

TEST_F(PtyLink, ReadingBacksOffAfterAnError) {
  settings("1");
  start();
  Posted up;
  ASSERT_TRUE(probe_.next(0x8198, up));
  // The device side hangs up: every read of the line fails from now on.
  const auto begin = std::chrono::steady_clock::now();
  // The clock was started before this, so the measured time covers every failed read and the bound
  // is not too tight.
  pty_.close();
  LogWatch log(receiveLog());
  ASSERT_TRUE(log.waitFor("ERROR", 3));
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_LE(log.count("ERROR"), mostTries(ms));
}

}  // namespace
