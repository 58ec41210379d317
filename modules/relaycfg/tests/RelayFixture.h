/*
 * Builds the machine and platform a relay test runs on. SetUp fixes the computer name, the
 * registry value with the relay folder and the helper's link on disk before it creates the host,
 * fills its world and loads the module. Tests then drive the module through host_ and judge it by
 * parameters, by messages sent and by files under root_. TearDown drops the host before it gives
 * the computer name back.
 */
#pragma once
// What the relay module's tests share: a fresh stand-in machine named PC1
// with the relay program's folder C:\Halvo (its restart helper in SYSTEM),
// the stand-in platform with the module loaded and the computers PC1 and
// PC2, and helpers for files of the machine.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "registry/RegKey.h"
#include "testing/TempRoot.h"
#include "videohost/VideoHost.h"
#include "winpath/WinPath.h"

namespace relaycfg::testing {

namespace fs = std::filesystem;
namespace vh = platform::videohost;

// A file that cannot be opened reads as an empty string, just like an empty one, so tests that
// care about the difference ask fs::exists. Binary mode keeps "\r\n" as it is on disk.
inline std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// The temporary stream closes at the end of its statement, so the bytes are on disk before the
// module looks for them.
inline void writeBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A failing ASSERT leaves only this helper; the calling test is marked failed but goes on.
inline void setMachineText(const char* key, const char* name, const std::string& value) {
  platform::registry::RegKey k;
  ASSERT_EQ(k.create(platform::registry::Hive::LocalMachine, key), 0);
  ASSERT_EQ(k.setString(name, value), 0);
}

class RelayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied before setenv, which may overwrite the text getenv points to.
    if (const char* old = std::getenv("STANDIN_COMPUTERNAME")) oldComputer_ = old;
    ::setenv("STANDIN_COMPUTERNAME", "PC1", 1);
    setMachineText("SOFTWARE\\ZelSoft\\HALVO\\HalvoService", "FolderLog", "C:\\Halvo");
    fs::create_directories(systemFolder());
    fs::create_symlink(RESTART_HALVO_PATH, systemFolder() / "RestartHalvo.exe");

    host_ = std::make_unique<vh::VideoHost>();
    vh::World& w = host_->world();
    w.addType("SLAVE", "", "Computer");
    w.addType("CAMRELAY_C", "SLAVE", "Relay server");
    w.addType("CAMRELAY_C_DVC", "CAMRELAY_C", "ATM device");
    w.addType("ATM_KAVREL", "SLAVE", "ATM");
    w.addType("ACTIVEX", "SLAVE", "Integration interface");
    w.addType("ARCH", "SLAVE", "Archive");
    w.addObject("SLAVE", "PC1", "Computer one").params["drives"] = "CD";
    w.addObject("SLAVE", "PC2", "Computer two").params["drives"] = "C";
    std::string error;
    ASSERT_NE(host_->load(RELAYCFG_MODULE_PATH, std::nullopt, &error), nullptr) << error;
  }
  void TearDown() override {
    // The host goes while the computer is still PC1 and its folders still exist.
    host_.reset();
    if (oldComputer_) ::setenv("STANDIN_COMPUTERNAME", oldComputer_->c_str(), 1);
    else ::unsetenv("STANDIN_COMPUTERNAME");
  }

  fs::path systemFolder() const { return root_.path() / "c" / "Halvo" / "SYSTEM"; }
  fs::path iniFile() const { return systemFolder() / "camrelay.ini"; }
  static std::string golden(const std::string& name) {
    return readBytes(fs::path(GOLDEN_DIR) / name);
  }
  // A relay server (of the computer given) created by the platform.
  void createServer(const std::string& id, const std::string& computer) {
    ASSERT_TRUE(host_->createObject("CAMRELAY_C", id, "Relay " + id, {{"parent_id", computer}}));
  }
  // The two texts in brackets let a failed comparison show whether the object or just the
  // parameter is missing.
  std::string param(const std::string& type, const std::string& id, const std::string& name) {
    const vh::PlatformObject* o = host_->world().find(type, id);
    if (o == nullptr) return "(no object)";
    const auto found = o->params.find(name);
    return found == o->params.end() ? "(unset)" : found->second;
  }

  // Declared before host_, so it is built first and destroyed last.
  platform::testing::TempRoot root_;
  std::unique_ptr<vh::VideoHost> host_;
  // Empty when the variable was not set before the test; TearDown then unsets it instead of
  // leaving an empty value.
  std::optional<std::string> oldComputer_;
};

}  // namespace relaycfg::testing
