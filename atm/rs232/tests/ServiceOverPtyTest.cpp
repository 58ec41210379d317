// The real zelservice with zel_rs232 as its VIDEO side on a pseudo-terminal
// (the test plays the video device) and the relay test library for NDC and
// HOST.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include "PeerSocket.h"
#include "Pty.h"
#include "ServiceFixture.h"
#include "process/Process.h"
#include "winpath/WinPath.h"

namespace {

constexpr int kPatienceMs = 15000;
const std::string FS = "\x1c";

// The kind is the two characters after the start byte. The length check comes first because
// compare() throws when its position lies beyond the end.
bool isKind(const std::string& f, const char* kind) {
  return f.size() >= 3 && f.compare(1, 2, kind) == 0;
}

// Holds the service process and the terminal it talks to. A pid_ above zero means that the process
// has not been waited for, so TearDown kills it when a failed assertion ended the test early.
class ServiceOverPty : public ::testing::Test {
 protected:
  // All settings are in place before the test starts the service. VIDEO reaches the terminal in
  // two steps: its ini file names COM2, and the registry maps COM2 to the slave path.
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    putSetting("VIDEO", "LIBRARY", ZEL_RS232_PATH);
    for (const char* key : {"HOST", "NDC"}) {
      putSetting(key, "LIBRARY", ZEL_RELAY_PATH);
      putSetting(key, "PARAMETER", sock(key));
    }
    putSetting("PARAMETERS", "POLL", "100");
    putSetting("PARAMETERS", "TERMINAL", "ATM42");
    putSetting("PARAMETERS", "AUTOSTART", "100000");
    platform::registry::RegKey ports;
    ASSERT_EQ(
        ports.create(platform::registry::Hive::LocalMachine, "SOFTWARE\\QUELMAR\\ZEL_RS232\\PORTS"),
        platform::registry::kErrorSuccess);
    ASSERT_EQ(ports.setString("COM2", pty_.slavePath()), platform::registry::kErrorSuccess);
    ASSERT_TRUE(platform::winpath::createFolders("c:\\system"));
    std::ofstream(platform::winpath::toNative("c:\\system\\VIDEO.ini"), std::ios::binary)
        << "0\r\n\r\nCOM2\r\n9600\r\n";
  }
  void TearDown() override {
    if (pid_ > 0) {
      platform::process::terminate(pid_, SIGKILL);
      platform::process::waitForExit(pid_, kPatienceMs);
    }
  }
  std::string sock(const char* key) {
    return (root_.path() / (std::string(key) + ".sock")).string();
  }
  // The next frame from the service that `want` accepts.
  template <typename Want>
  bool videoFrame(std::string& frame, Want want) {
    // Frames that do not match are thrown away, so a test sees only the kind it asks for. Bytes
    // after an end byte stay in rest_ for the next call. The time limit applies to each wait for
    // bytes, not to the whole search.
    for (;;) {
      if (!pty_.readUntil('\x04', frame, rest_, kPatienceMs)) return false;
      if (want(frame)) return true;
    }
  }

  platform::testing::TempRoot root_;
  Pty pty_;
  std::string rest_;
  pid_t pid_ = -1;
};

TEST_F(ServiceOverPty, FramesFlowBetweenTheVideoDeviceAndTheOtherSides) {
  // Both peers are set up before the service is started, on the same paths that SetUp wrote into
  // the settings.
  PeerSocket ndc(sock("NDC")), host(sock("HOST"));
  const auto r = platform::process::spawn({ZELSERVICE_PATH});
  ASSERT_TRUE(r.ok) << r.error;
  pid_ = r.pid;
  ASSERT_TRUE(ndc.accept(kPatienceMs));
  // The zero byte is appended by itself because a string built from a literal stops before its
  // terminator.
  ASSERT_TRUE(ndc.send(std::string("\x01"
                                   "T1") +
                       '\0'));
  ASSERT_TRUE(host.accept(kPatienceMs));
  std::string frame;
  // The port opened: HOST hears that the video link is up.
  ASSERT_TRUE(host.receiveWhere(frame, kPatienceMs, [](const std::string& f) {
    return f ==
           "\x01"
           "12" +
               FS + "ATM42" + FS + "6" + FS + "001\x04";
  }));
  // A record of 177 zero bytes with only the first byte and five digits at offsets 25 to 29 filled
  // in.
  std::string record(177, '\0');
  record[0] = 'E';
  record.replace(25, 5, "12345");
  ASSERT_TRUE(ndc.send(record));
  ASSERT_TRUE(videoFrame(frame, [](const std::string& f) { return isKind(f, "13"); }));
  // Twelve characters: the start byte, two for the kind, a separator, five for the terminal name,
  // a separator, the digit and a last separator.
  EXPECT_EQ(frame.substr(0, 12),
            "\x01"
            "13" +
                FS + "ATM42" + FS + "1" + FS);
  // The five digits come out filled to twelve with seven leading zeros.
  EXPECT_NE(frame.find(FS + "000000012345" + FS), std::string::npos);
  ASSERT_TRUE(videoFrame(frame, [](const std::string& f) {
    return f ==
           "\x01"
           "15\x04";
  }));
  // The device answers the poll, with noise around its frame.
  ASSERT_TRUE(
      pty_.write("zz\x01"
                 "23" +
                 FS +
                 "OK\x04"
                 "zz"));
  // The link report seen earlier is of kind 12 too, so the search also asks for the device's text.
  // The full comparison below shows that none of the noise got through.
  ASSERT_TRUE(host.receiveWhere(frame, kPatienceMs, [](const std::string& f) {
    return isKind(f, "12") && f.find("OK") != std::string::npos;
  }));
  EXPECT_EQ(frame,
            "\x01"
            "12" +
                FS + "ATM42" + FS + "OK\x04");
  platform::process::terminate(pid_, SIGTERM);
  const auto w = platform::process::waitForExit(pid_, kPatienceMs);
  // Cleared once the process has been waited for, so that TearDown does not signal a number the
  // system may have given to another process.
  pid_ = -1;
  EXPECT_EQ(w.state, platform::process::WaitState::exited);
  EXPECT_EQ(w.exitCode, 0);
}

}  // namespace
