// The real zelservice with no settings at all: it loads zel_tcpip for all
// three sides, which listen on this computer's ports 1024 (VIDEO), 1025
// (HOST) and 1026 (NDC); the test plays the three peers over TCP with the
// default framing (a 2-byte big-endian length).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include "TcpTestKit.h"
#include "process/Process.h"
#include "testing/TempRoot.h"

namespace {

constexpr int kPatienceMs = 15000;
const std::string FS = "\x1c";

// The service's side listens once its library has started it: try until it
// answers.
int connectWhenListening(std::uint16_t port) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  for (;;) {
    const int fd = tcptest::connectTo(port);
    if (fd >= 0 || std::chrono::steady_clock::now() > deadline) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// One frame of the default framing, or "" when none came in time.
std::string receive(int fd) {
  const std::string head = tcptest::readExactly(fd, 2, kPatienceMs);
  if (head.size() < 2) return "";
  const std::size_t n = (static_cast<unsigned char>(head[0]) << 8) | static_cast<unsigned char>(head[1]);
  return tcptest::readExactly(fd, n, kPatienceMs);
}

// Frames of other kinds are passed over, for kPatienceMs in all.
bool receiveWhere(int fd, std::string& frame, const std::function<bool(const std::string&)>& want) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (std::chrono::steady_clock::now() < deadline) {
    frame = receive(fd);
    if (frame.empty()) return false;
    if (want(frame)) return true;
  }
  return false;
}

bool isKind(const std::string& f, const char* kind) {
  return f.size() >= 3 && f.compare(1, 2, kind) == 0;
}

class TcpipService : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int fd : {ndc_, video_, host_})
      if (fd >= 0) ::close(fd);
    if (pid_ > 0) stop(SIGKILL);
    // After the service is gone, so the next run finds the ports free.
    if (lock_ >= 0) ::close(lock_);
  }
  int stop(int signal) {
    platform::process::terminate(pid_, signal);
    const auto w = platform::process::waitForExit(pid_, kPatienceMs);
    pid_ = -1;
    return w.exitCode;
  }
  platform::testing::TempRoot root_;
  pid_t pid_ = -1;
  int ndc_ = -1, video_ = -1, host_ = -1;
  int lock_ = -1;
};

TEST_F(TcpipService, RunsWithItsDefaultsBetweenPeersOverLoopback) {
  // The defaults are fixed ports of this computer: test runs of other builds
  // on it take turns through one lock, and another program listening there
  // would answer in the service's place.
  lock_ = ::open("/tmp/zrn-default-ports.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  ASSERT_GE(lock_, 0);
  ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
  for (std::uint16_t port : {1024, 1025, 1026}) {
    const int fd = tcptest::connectTo(port);
    if (fd >= 0) {
      ::close(fd);
      GTEST_SKIP() << "port " << port << " is taken by another program";
    }
  }
  const auto r = platform::process::spawn({ZELSERVICE_PATH});
  ASSERT_TRUE(r.ok) << r.error;
  pid_ = r.pid;
  ndc_ = connectWhenListening(1026);
  ASSERT_GE(ndc_, 0);
  // The hello starts VIDEO and HOST and gives the terminal id.
  ASSERT_TRUE(tcptest::writeAll(ndc_, tcptest::framed2(std::string("\x01"
                                                                   "ATM77") +
                                                       '\0')));
  video_ = connectWhenListening(1024);
  ASSERT_GE(video_, 0);
  host_ = connectWhenListening(1025);
  ASSERT_GE(host_, 0);
  std::string frame;
  // HOST hears of the video link once both links are up; a record sent
  // before the video link is up has nowhere to go.
  ASSERT_TRUE(receiveWhere(host_, frame, [](const std::string& f) {
    return f == "\x01"
                "12" +
                    FS + "ATM77" + FS + "6" + FS + "001\x04";
  }));

  std::string record(177, '\0');
  record[0] = 'E';
  record.replace(25, 5, "12345");
  ASSERT_TRUE(tcptest::writeAll(ndc_, tcptest::framed2(record)));
  ASSERT_TRUE(receiveWhere(video_, frame, [](const std::string& f) { return isKind(f, "13"); }));
  EXPECT_EQ(frame.substr(0, 12), "\x01"
                                 "13" +
                                     FS + "ATM77" + FS + "1" + FS);
  EXPECT_NE(frame.find(FS + "000000012345" + FS), std::string::npos);

  ASSERT_TRUE(tcptest::writeAll(video_, tcptest::framed2("\x01"
                                                         "23" +
                                                         FS + "OK\x04")));
  ASSERT_TRUE(receiveWhere(host_, frame, [](const std::string& f) {
    return isKind(f, "12") && f.find("OK") != std::string::npos;
  }));
  EXPECT_EQ(frame, "\x01"
                   "12" +
                       FS + "ATM77" + FS + "OK\x04");
  EXPECT_EQ(stop(SIGTERM), 0);
}

}  // namespace
