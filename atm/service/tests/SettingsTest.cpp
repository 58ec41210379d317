// The settings, their defaults and the loading of task libraries.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CSystemTask.h"
#include "LibraryPath.h"
#include "RecorderTask.h"
#include "ServiceFixture.h"
#include "eventlog/EventLogReader.h"

namespace {

// Writes settings into a fresh registry, builds a CSystemTask and checks the values it then
// reports, the fallbacks for bad ones and the library files it finds. build() puts recorder links
// in place of loaded libraries, so the tests of loading call CreateSubTask on the built task, and
// DefaultLibraryAndParameters constructs a task without seams to go the whole way. The task reads
// its settings during construction, so a test writes them before build(); the library settings are
// read when CreateSubTask runs. Loads and a refused poll time are checked through the event log.
class Settings : public ::testing::Test {
 protected:
  std::unique_ptr<CSystemTask> build() {
    SystemTaskSeams seams;
    seams.createSubTask = [this](CSystemTask& parent, const char* key) {
      keys_.emplace_back(key);
      links_.push_back(std::make_unique<RecorderTask>(&parent, key));
      return links_.back().get();
    };
    return std::make_unique<CSystemTask>("ZEL-SERVICE", seams);
  }
  // Looks for two neighbouring strings in one entry, the first equal to a and the second
  // containing b. The bound i + 1 < size() also holds for an entry with no strings, where size() -
  // 1 would wrap around.
  bool eventLogHas(const std::string& a, const std::string& b) {
    for (const auto& e : platform::eventlog::readLog("ZELSERVICE").entries)
      for (std::size_t i = 0; i + 1 < e.strings.size(); ++i)
        if (e.strings[i] == a && e.strings[i + 1].find(b) != std::string::npos) return true;
    return false;
  }

  platform::testing::TempRoot root_;
  std::vector<std::string> keys_;
  // The tests keep the task in a local variable, so it goes before these recorders, to which it
  // was given bare pointers.
  std::vector<std::unique_ptr<RecorderTask>> links_;
};

TEST_F(Settings, DefaultsWithoutAKey) {
  auto task = build();
  EXPECT_EQ(task->poll(), 10000);
  EXPECT_EQ(task->watchdog()->GetSleep(), 10000u);
  EXPECT_EQ(task->watchdog()->GetMsg(), 0x8191u);
  EXPECT_EQ(task->autostart(), 180);
  EXPECT_EQ(task->level(), 0);
  EXPECT_STREQ(task->directory(), "c:\\temp\\");
  EXPECT_STREQ(task->terminalId(), "000000000");
  EXPECT_FALSE(task->terminalConfigured());
  EXPECT_FALSE(task->commInform());
  EXPECT_EQ(keys_, (std::vector<std::string>{"VIDEO", "HOST", "NDC"}));
  EXPECT_EQ(task->video()->qCOS_Task_GetObjId(), 0u);
  EXPECT_EQ(task->host()->qCOS_Task_GetObjId(), 1u);
  EXPECT_EQ(task->ndc()->qCOS_Task_GetObjId(), 2u);
}

TEST_F(Settings, ValuesAreRead) {
  putSetting("DEBUG", "LEVEL", "100");
  putSetting("DEBUG", "DIRECTORY", "d:\\logs\\");
  putSetting("PARAMETERS", "POLL", "250");
  putSetting("PARAMETERS", "AUTOSTART", "5");
  putSetting("PARAMETERS", "COMM_INFORM", "1");
  auto task = build();
  EXPECT_EQ(task->level(), 100);
  EXPECT_STREQ(task->directory(), "d:\\logs\\");
  EXPECT_EQ(task->poll(), 250);
  EXPECT_EQ(task->autostart(), 5);
  EXPECT_TRUE(task->commInform());
}

struct TerminalCase {
  const char* name;
  const char* value;
  const char* terminal;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class TerminalRule : public Settings, public ::testing::WithParamInterface<TerminalCase> {};

// The value counts as configured even when its length is refused and the zeros stay, which keeps a
// later hello from setting the terminal.
TEST_P(TerminalRule, TakenWithThreeToNineCharacters) {
  putSetting("PARAMETERS", "TERMINAL", GetParam().value);
  auto task = build();
  EXPECT_STREQ(task->terminalId(), GetParam().terminal);
  EXPECT_TRUE(task->terminalConfigured());
}

// 2 and 10 sit just outside the accepted lengths, 3 and 9 on their edges.
INSTANTIATE_TEST_SUITE_P(
    Lengths, TerminalRule,
    ::testing::Values(TerminalCase{"TwoIsTooShort", "AB", "000000000"},
                      TerminalCase{"ThreeIsKept", "ABC", "ABC"},
                      TerminalCase{"NineIsKept", "123456789", "123456789"},
                      TerminalCase{"TenIsTooLong", "1234567890", "000000000"},
                      TerminalCase{"FortyIsTooLong", "0123456789012345678901234567890123456789",
                                   "000000000"}),
    [](const auto& p) { return std::string(p.param.name); });

class BadPoll : public Settings, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadPoll, FallsBackWithAnEventLogEntry) {
  putSetting("PARAMETERS", "POLL", GetParam());
  auto task = build();
  EXPECT_EQ(task->poll(), 10000);
  EXPECT_TRUE(eventLogHas("INIT", "POLL"));
}

// Zero, a negative number and text that is no number: a poll time has to be above zero.
INSTANTIATE_TEST_SUITE_P(Values, BadPoll, ::testing::Values("0", "-5", "abc"));

struct LibraryCase {
  const char* name;
  std::string library;
  bool loads;
};

void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.name; }

class Libraries : public Settings, public ::testing::WithParamInterface<LibraryCase> {};

// The task is created but not started, so the socket path need not exist. The LOAD entry names the
// folder the library came from, which is the same for the full path and the bare name.
TEST_P(Libraries, CreateSubTask) {
  const std::string folder = std::filesystem::path(ZEL_RELAY_PATH).parent_path().string();
  putSetting("VIDEO", "LIBRARY", GetParam().library);
  putSetting("VIDEO", "PARAMETER", "/nonexistent.sock");
  auto task = build();
  qCOS_Task* made = task->CreateSubTask("VIDEO");
  EXPECT_EQ(made != nullptr, GetParam().loads);
  if (GetParam().loads) {
    EXPECT_EQ(made->qCOS_Task_GetParent(), task.get());
    EXPECT_TRUE(eventLogHas("LOAD", "VIDEO " + folder));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Libraries,
    ::testing::Values(LibraryCase{"AbsolutePath", ZEL_RELAY_PATH, true},
                      LibraryCase{"BareNameInOwnFolder", "zel_test_relay.dll", true},
                      LibraryCase{"NoExport", ZEL_NOEXPORT_PATH, false},
                      LibraryCase{"CreateTaskGivesNothing", ZEL_NULLTASK_PATH, false},
                      LibraryCase{"Missing", "zel_none.dll", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Settings, BareNameNeverFromTheCurrentFolder) {
  const auto cwdOnly = root_.path() / "zel_cwd_only.so";
  // The copy has a name of its own, so that a load can succeed through this folder alone.
  std::filesystem::copy_file(ZEL_RELAY_PATH, cwdOnly);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(root_.path());
  putSetting("VIDEO", "LIBRARY", "zel_cwd_only.dll");
  auto task = build();
  EXPECT_EQ(task->CreateSubTask("VIDEO"), nullptr);
  // The library folder setting is looked in.
  putSetting("PARAMETERS", "LIBRARY_FOLDER", root_.path().string());
  // The setting was written after the task was built, so this works because CreateSubTask reads it
  // when called.
  EXPECT_NE(task->CreateSubTask("VIDEO"), nullptr);
  // The current folder belongs to the whole process, and later tests would otherwise run in this
  // one.
  std::filesystem::current_path(old);
}

TEST_F(Settings, DefaultLibraryAndParameters) {
  // The default library, zel_tcpip, found in the service's own folder.
  const auto folder = std::filesystem::path(ZEL_RELAY_PATH).parent_path();
  CSystemTask task("ZEL-SERVICE");
  EXPECT_STREQ(task.video()->qCOS_Task_GetName(), "VIDEO");
  EXPECT_STREQ(task.host()->qCOS_Task_GetName(), "HOST");
  EXPECT_STREQ(task.ndc()->qCOS_Task_GetName(), "NDC");
  EXPECT_EQ(task.video()->qCOS_Task_GetObjId(), 0u);
  EXPECT_EQ(task.ndc()->qCOS_Task_GetObjId(), 2u);
  EXPECT_TRUE(eventLogHas("LOAD", "NDC " + (folder / "zel_tcpip.so").string()));
}

TEST(LibraryPath, Candidates) {
  using zelservice::libraryCandidates;
  // A bare name is looked for in both folders, the first one given coming first, with .dll turned
  // into .so.
  EXPECT_EQ(libraryCandidates("zel_tcpip.dll", "/opt/zel", "/lib/zel"),
            (std::vector<std::string>{"/opt/zel/zel_tcpip.so", "/lib/zel/zel_tcpip.so"}));
  // A full path is taken alone, and .DLL is replaced like .dll.
  EXPECT_EQ(libraryCandidates("/x/y.DLL", "/opt/zel", ""), (std::vector<std::string>{"/x/y.so"}));
  // A name with a folder part is tried under the first folder alone, and its backslash becomes a
  // slash.
  EXPECT_EQ(libraryCandidates("sub\\y.dll", "/opt/zel", "/lib/zel"),
            (std::vector<std::string>{"/opt/zel/sub/y.so"}));
  // A second folder that is not an absolute path is left out.
  EXPECT_EQ(libraryCandidates("y.dll", "/opt/zel", "relative"),
            (std::vector<std::string>{"/opt/zel/y.so"}));
}

}  // namespace
