/*
 * Loads real filter libraries through qCOS_Plugin and watches what it asks of them. The registry's
 * folder setting decides where a library may come from, and the first message in a direction loads
 * the library if needed and makes that direction's instance. The test filter writes its calls to a
 * journal file named in its parameter, and the tests compare that journal with the expected order
 * of INIT, OUT, IN and STOP. Whether the process really let go of a library is asked of the
 * dynamic loader.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quelmar_os/qCOS_Plugin.h"
#include "quelmar_os/qCOS_Task.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

const std::string kFolder = QCOS_TEST_PLUGINS;
const std::string kFilter = kFolder + "/TESTFILTER.so";
const std::string kNoStop = kFolder + "/NOSTOPFILTER.so";

// True while the process has the library loaded.
bool resident(const std::string& file) {
  // RTLD_NOLOAD loads nothing and gives a handle only if the library is already there. That handle
  // counts as a reference, so it must be closed or the check itself would keep the library loaded.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) ::dlclose(handle);
  return handle != nullptr;
}

class PluginFixture : public ::testing::Test {
 protected:
  void SetUp() override { setFolder(kFolder); }
  static void setFolder(const std::string& folder) {
    reg::RegKey key;
    ASSERT_EQ(key.create(reg::Hive::LocalMachine, "SOFTWARE\\QUELMAR\\PLUGIN"), reg::kErrorSuccess);
    ASSERT_EQ(key.setValue("FOLDER", reg::Value::text(folder)), reg::kErrorSuccess);
  }
  // The filter's parameter: its mode and the journal it writes.
  std::string parameter(const std::string& mode) const { return mode + "|" + journal_; }
  // Reads the file afresh on each call; if the filter was never called, there is no file and the
  // result is empty.
  std::vector<std::string> journal() const {
    std::vector<std::string> lines;
    std::ifstream in(journal_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // A journal line naming the test's task.
  std::string line(const std::string& head) const {
    char task[32];
    // The filter writes the task's address, so the expected line has to be built from the same
    // address at run time.
    std::snprintf(task, sizeof task, "%p", static_cast<const void*>(&task_));
    return head + " " + task;
  }

  // Must stay ahead of journal_, whose initializer uses it: members are set up in the order of
  // their declaration.
  platform::testing::TempRoot root_;
  std::string journal_ = (root_.path() / "journal.txt").string();
  qCOS_Task task_{nullptr, "OWNER"};
};

// Expected answers of Load: 0 for loaded, -2 for a library not accepted from the plugin folder, -3
// for one that lacks an export.
struct LoadCase {
  const char* name;
  std::string library;
  bool folderSet;
  int answer;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class PluginLoadTest : public PluginFixture, public ::testing::WithParamInterface<LoadCase> {
 protected:
  // Replaces the fixture's SetUp and does not call it, so that a case can run with no folder
  // setting at all.
  void SetUp() override {
    if (GetParam().folderSet) setFolder(kFolder);
  }
};

TEST_P(PluginLoadTest, LoadsOnlyFromThePluginFolder) {
  const LoadCase& c = GetParam();
  qCOS_Plugin plugin(1, c.library.c_str(), "plain|");
  EXPECT_EQ(plugin.qCOS_Plugin_Load(), c.answer);
  EXPECT_EQ(plugin.isLoaded(), c.answer == 0);
  // An error text must be there exactly when loading failed.
  EXPECT_EQ(plugin.lastError().empty(), c.answer == 0) << plugin.lastError();
}

// A Windows name finds the .so whatever its case. libc.so.6 would be found by the system's loader,
// and the climbing paths lead back to a real filter, yet they answer -2: being loadable is not
// enough.
INSTANTIATE_TEST_SUITE_P(
    Names, PluginLoadTest,
    ::testing::Values(LoadCase{"BareWindowsName", "TESTFILTER.dll", true, 0},
                      LoadCase{"BareNativeName", "TESTFILTER.so", true, 0},
                      LoadCase{"BareNameInAnotherCase", "testFilter.DLL", true, 0},
                      LoadCase{"AbsolutePathInTheFolder", kFilter, true, 0},
                      LoadCase{"AnExportMissing", "NOSTOPFILTER.dll", true, -3},
                      LoadCase{"NotInTheFolder", "MISSING.dll", true, -2},
                      LoadCase{"OnlyOnTheLoadersSearchPath", "libc.so.6", true, -2},
                      LoadCase{"RelativeWithAFolder", "plugins/TESTFILTER.so", true, -2},
                      LoadCase{"ClimbingWindowsName", "..\\plugins\\TESTFILTER.dll", true, -2},
                      LoadCase{"AbsoluteClimbing", kFolder + "/../plugins/TESTFILTER.so", true, -2},
                      LoadCase{"AbsoluteOutsideTheFolder", QCOS_OS_LIBRARY, true, -2},
                      LoadCase{"NoFolderSetting", "TESTFILTER.dll", false, -2}),
    [](const auto& p) { return std::string(p.param.name); });

// The folder setting in its Windows form, as the ATM's settings hold it.
TEST_F(PluginFixture, AWindowsFolderSettingTakesOnlyPathsInThatFolder) {
  // create_directory makes one level at a time, so "c" has to come first.
  for (const char* folder : {"c", "c/plugins", "c/other"})
    fs::create_directory(root_.path() / folder);
  fs::copy_file(kFilter, root_.path() / "c/plugins/TESTFILTER.so");
  fs::copy_file(kFilter, root_.path() / "c/other/TESTFILTER.so");
  setFolder("c:\\plugins\\");
  // The file in c:\other really exists, so -2 there comes from the folder rule and not from a
  // missing file.
  const std::pair<const char*, int> cases[] = {
      {"TESTFILTER.dll", 0},
      {"C:\\PLUGINS\\TESTFILTER.DLL", 0},
      {"c:\\other\\TESTFILTER.dll", -2},
      {"c:\\plugins\\..\\other\\TESTFILTER.dll", -2},
  };
  for (const auto& [library, answer] : cases) {
    qCOS_Plugin plugin(1, library, "plain|");
    EXPECT_EQ(plugin.qCOS_Plugin_Load(), answer) << library << ": " << plugin.lastError();
  }
}

TEST_F(PluginFixture, TheFirstMessagesLoadMakeInstancesFilterAndTheLibraryIsReleased) {
  {
    qCOS_Plugin plugin(7, "TESTFILTER.dll", parameter("plain").c_str());
    EXPECT_FALSE(plugin.isLoaded());
    char out[64] = {};
    std::uint32_t length = 0;
    // Nothing is loaded yet: this message loads the library and makes instance 1. The filter
    // answers with the direction, the instance's number and the text.
    EXPECT_EQ(plugin.qCOS_Plugin_MsgOut("abc", 3, out, length, &task_), 1);
    EXPECT_EQ(std::string(out, length), "O1:abc");
    EXPECT_EQ(plugin.qCOS_Plugin_GetOptions(), 1u);
    EXPECT_EQ(plugin.qCOS_Plugin_MsgIn("xyz", 3, out, length, &task_), 1);
    EXPECT_EQ(std::string(out, length), "I2:xyz");
    // Option bit 1 came with the outgoing instance and bit 2 with the incoming one, together 3.
    EXPECT_EQ(plugin.qCOS_Plugin_GetOptions(), 3u);
    EXPECT_EQ(plugin.qCOS_Plugin_GetIndex(), 7u);
    EXPECT_TRUE(resident(kFilter));
    plugin.qCOS_Plugin_Stop(&task_);
  }
  // INIT shows the plugin's index, 0 or 1 for whether an instance already exists, and the
  // direction, 1 for out and 2 for in. STOP shows instance and direction; the incoming one is
  // stopped first.
  EXPECT_EQ(journal(),
            (std::vector<std::string>{line("INIT 7 0 1"), line("OUT 1"), line("INIT 7 1 2"),
                                      line("IN 2"), line("STOP 2 2"), line("STOP 1 1")}));
  // The inner block has ended, so the plugin's destructor has run and must have released the
  // library.
  EXPECT_FALSE(resident(kFilter));
}

TEST_F(PluginFixture, ALibraryWithoutAnExportIsNotKeptAndNothingPasses) {
  qCOS_Plugin plugin(1, "NOSTOPFILTER.dll", parameter("plain").c_str());
  EXPECT_EQ(plugin.qCOS_Plugin_Load(), -3);
  EXPECT_FALSE(resident(kNoStop));
  // The text and the 99 are marks: a message that does not pass must leave both outputs as they
  // were.
  char out[16] = "untouched";
  std::uint32_t length = 99;
  EXPECT_EQ(plugin.qCOS_Plugin_MsgOut("abc", 3, out, length, &task_), 0);
  EXPECT_EQ(plugin.qCOS_Plugin_MsgIn("abc", 3, out, length, &task_), 0);
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(length, 99u);
  EXPECT_EQ(plugin.qCOS_Plugin_InitIn(&task_), -1);
  EXPECT_TRUE(journal().empty());
  EXPECT_FALSE(resident(kNoStop));
}

TEST_F(PluginFixture, ARefusedOutgoingInstanceIsAskedForAgainOnEveryMessage) {
  qCOS_Plugin plugin(2, "TESTFILTER.dll", parameter("refuse-out").c_str());
  char out[16] = "untouched";
  std::uint32_t length = 99;
  EXPECT_EQ(plugin.qCOS_Plugin_MsgOut("abc", 3, out, length, &task_), 0);
  EXPECT_EQ(plugin.qCOS_Plugin_MsgOut("abc", 3, out, length, &task_), 0);
  EXPECT_EQ(plugin.qCOS_Plugin_InitOut(&task_), -6);
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(length, 99u);
  // Two messages and the direct call give three INIT lines, so a refusal is not remembered.
  EXPECT_EQ(journal(), std::vector<std::string>(3, line("INIT 2 0 1")));
}

TEST_F(PluginFixture, OneInstanceOfBothDirectionsIsStoppedOnceAsIncoming) {
  qCOS_Plugin plugin(3, "TESTFILTER.dll", parameter("shared").c_str());
  EXPECT_EQ(plugin.qCOS_Plugin_InitIn(&task_), 0);
  EXPECT_EQ(plugin.qCOS_Plugin_InitIn(&task_), -1);  // it exists
  EXPECT_EQ(plugin.qCOS_Plugin_InitOut(&task_), 0);
  plugin.qCOS_Plugin_Stop(&task_);
  // The filter gave instance 1 for both directions. A single STOP with direction 2 shows that it
  // is not stopped a second time as outgoing.
  EXPECT_EQ(journal(),
            (std::vector<std::string>{line("INIT 3 0 2"), line("INIT 3 1 1"), line("STOP 1 2")}));
}

TEST_F(PluginFixture, AfterAStopTheNextMessageGetsAFreshInstance) {
  qCOS_Plugin plugin(4, "TESTFILTER.dll", parameter("plain").c_str());
  char out[16] = {};
  std::uint32_t length = 0;
  EXPECT_EQ(plugin.qCOS_Plugin_MsgOut("a", 1, out, length, &task_), 1);
  plugin.qCOS_Plugin_Stop(&task_);
  plugin.qCOS_Plugin_Stop(&task_);  // nothing left to stop
  EXPECT_EQ(plugin.qCOS_Plugin_MsgOut("b", 1, out, length, &task_), 1);
  // The number goes on to 2 because the library stayed loaded across the stop. The second INIT
  // still shows 0, as no instance was left.
  EXPECT_EQ(std::string(out, length), "O2:b");
  EXPECT_EQ(journal(),
            (std::vector<std::string>{line("INIT 4 0 1"), line("OUT 1"), line("STOP 1 1"),
                                      line("INIT 4 0 1"), line("OUT 2")}));
}

TEST(PluginTest, APluginNeedsALibraryPath) {
  for (const char* path : {static_cast<const char*>(nullptr), ""}) {
    try {
      qCOS_Plugin plugin(1, path, "x");
      // Reached only if the constructor returns; it must throw the int -1 for a null path and for
      // an empty one.
      ADD_FAILURE() << "built without a path";
    } catch (int code) {
      EXPECT_EQ(code, -1);
    }
  }
}

}  // namespace
