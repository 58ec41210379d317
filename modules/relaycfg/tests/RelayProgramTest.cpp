// Finding the relay program's management port and starting its restart
// helper, on the stand-in machine.

#include "RelayControl.h"
#include "RelayFixture.h"
#include "RelaySocket.h"
#include "relayprogram/StopListener.h"
#include "relayprogram/RunRecord.h"

namespace relaycfg::testing {
namespace {

// One machine layout and the port managementPort() must report for it.
struct PortCase {
  std::string name;
  std::string folderLog;
  std::string file;  // in C:\Halvo\SYSTEM, empty for none
  std::string text;
  int port;
};
// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }


class ManagementPortTest : public ::testing::TestWithParam<PortCase> {
 protected:
  platform::testing::TempRoot root_;
};

// Puts the folder into the registry and at most one file into SYSTEM, then asks for the port. The
// folder is created even when folderLog is empty, so that case proves the registry value decides
// and not the disk.
TEST_P(ManagementPortTest, ComesFromTheFirstDeviceFile) {
  const PortCase& c = GetParam();
  setMachineText("SOFTWARE\\ZelSoft\\HALVO\\HalvoService", "FolderLog", c.folderLog);
  const fs::path system = root_.path() / "c" / "Halvo" / "SYSTEM";
  fs::create_directories(system);
  if (!c.file.empty()) writeBytes(system / c.file, c.text);
  EXPECT_EQ(managementPort(), c.port);
}

// Three results are told apart: the key's number, 8888 when a device file exists but its own
// section lacks the key, and 0 when no file qualifies. The section must match the file's name, so
// [net387] in net386.ini gives 8888. The names "net" and "net1234567890" fall outside the accepted
// length and give 0 although their key is present.
INSTANTIATE_TEST_SUITE_P(
    Relay, ManagementPortTest,
    ::testing::Values(
        PortCase{"key_given", "C:\\Halvo\\", "net386.ini", "[net386]\r\ndemonUPS=9001\r\n", 9001},
        PortCase{"key_case_ignored", "C:\\Halvo", "Net386.INI", "[NET386]\r\nDEMONUPS = 9002\r\n",
                 9002},
        PortCase{"key_missing", "C:\\Halvo", "net386.ini", "[net386]\r\nportIP=7777\r\n", 8888},
        PortCase{"other_section_only", "C:\\Halvo", "net386.ini", "[net387]\r\ndemonUPS=1\r\n", 8888},
        PortCase{"name_too_short", "C:\\Halvo", "net.ini", "[net]\r\ndemonUPS=9003\r\n", 0},
        PortCase{"name_too_long", "C:\\Halvo", "net1234567890.ini", "[net1234567890]\r\ndemonUPS=1\r\n",
                 0},
        PortCase{"no_device_file", "C:\\Halvo", "", "", 0},
        PortCase{"no_relay_folder", "", "net386.ini", "[net386]\r\ndemonUPS=9004\r\n", 0}),
    [](const auto& tc) { return tc.param.name; });

struct HostCase {
  std::string name;
  std::string host;
  bool connects;
};
void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

class SocketHostTest : public ::testing::TestWithParam<HostCase> {};

// The port is taken from the listener, so a refused case fails because of its host text and not
// for want of a server.
TEST_P(SocketHostTest, DottedHostsAreReadByTheirDigits) {
  platform::relayprogram::StopListener listener(0);
  ASSERT_TRUE(listener.valid()) << listener.error();
  RelaySocket socket(listener.port(), false);
  EXPECT_EQ(socket.open(GetParam().host, kConnectTimeoutSeconds), GetParam().connects);
  // A failed open must also leave no descriptor behind.
  EXPECT_EQ(socket.socket() >= 0, GetParam().connects);
}

// Parts are read as decimal digits, so "000" is 0 and "001" is 1, and characters other than digits
// and dots are dropped. Exactly four parts up to 255 are needed: "127.0.1" is refused, although
// the system's own short form would accept it.
INSTANTIATE_TEST_SUITE_P(Relay, SocketHostTest,
                         ::testing::Values(HostCase{"plain", "127.0.0.1", true},
                                           HostCase{"leading_zeros", "127.000.0.001", true},
                                           HostCase{"other_characters", "x127.0.0.1 ", true},
                                           HostCase{"three_parts", "127.0.1", false},
                                           HostCase{"part_too_large", "127.0.0.256", false}),
                         [](const auto& tc) { return tc.param.name; });

// The new root has no FolderLog value, so restartRelay has to fail before it launches a process;
// the empty record shows that the helper never ran.
TEST(RestartHelperTest, WithoutRelayFolderNothingStarts) {
  platform::testing::TempRoot root;
  std::string error;
  EXPECT_FALSE(restartRelay(kRestartChangedSettings, &error));
  EXPECT_EQ(error, "no relay folder");
  EXPECT_TRUE(platform::relayprogram::readRecord("RestartHalvo").empty());
}

// A command line split at the blank would look for "C:\Program", which does not exist here, and
// the helper would leave no record.
TEST(RestartHelperTest, FolderWithBlanksIsOneArgument) {
  platform::testing::TempRoot root;
  setMachineText("SOFTWARE\\ZelSoft\\HALVO\\HalvoService", "FolderLog", "C:\\Program Files\\Halvo\\");
  const fs::path system = root.path() / "c" / "Program Files" / "Halvo" / "SYSTEM";
  fs::create_directories(system);
  fs::create_symlink(RESTART_HALVO_PATH, system / "RestartHalvo.exe");
  std::string error;
  ASSERT_TRUE(restartRelay(kRestartButton, &error)) << error;
  // The helper runs as a process of its own, so its record may appear after restartRelay returns.
  // The 1 is what kRestartButton hands it.
  EXPECT_TRUE(platform::relayprogram::waitForRecord("RestartHalvo", "started 1", 10000));
}

}  // namespace
}  // namespace relaycfg::testing
