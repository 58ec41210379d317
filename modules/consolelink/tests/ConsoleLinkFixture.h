#pragma once
// What the console-link tests share: a fresh stand-in machine PC1 whose
// platform lives in C:\Veltrane and whose relay program in C:\Halvo, the
// stand-in platform with the module loaded (from a copy of its own, so that
// the module-wide watchdog starts afresh) and its world of displays,
// persons and rights, and a recording console: windows on the bus that take
// what the module sends the console.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "registry/RegKey.h"
#include "testing/TempRoot.h"
#include "videohost/VideoHost.h"
#include "windowbus/WindowHost.h"

namespace consolelink::testing {

namespace fs = std::filesystem;
namespace vh = platform::videohost;
namespace wb = platform::windowbus;

inline constexpr const char* kPlatformKey = "SOFTWARE\\Kavrel\\Veltrane";
inline constexpr const char* kRelayKey = "SOFTWARE\\ZelSoft\\HALVO\\HalvoService";

inline void setMachineText(const char* key, const char* name, const std::string& value) {
  platform::registry::RegKey k;
  ASSERT_EQ(k.create(platform::registry::Hive::LocalMachine, key), 0);
  ASSERT_EQ(k.setString(name, value), 0);
}

struct Received {
  std::string window;  // the class of the window that got it
  std::uint32_t code = 0;
  std::uint64_t wParam = 0;
  std::uint64_t dwData = 0;
  std::string data;
};

// Windows of one (made-up) thread that record every message they get.
class RecordingConsole {
 public:
  // `titledClass` empty: one window, class TfMain, with the console's title.
  // Otherwise a titled window of that class and an untitled TfMain beside it.
  explicit RecordingConsole(const std::string& titledClass = {}) {
    const std::uint64_t thread = static_cast<std::uint64_t>(::gettid()) + 1'000'000;
    const std::string title = "Monitor ZRN - version 3.0";
    add(titledClass.empty() ? "TfMain" : titledClass, title, thread);
    if (!titledClass.empty()) add("TfMain", "", thread);
  }

  // Waits until n messages have come; all that came.
  std::vector<Received> waitFor(std::size_t n, int timeoutMs = 5000) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [&] { return received_.size() >= n; });
    return received_;
  }
  std::vector<Received> received() {
    std::scoped_lock lock(mutex_);
    return received_;
  }

 private:
  void add(const std::string& className, const std::string& title, std::uint64_t thread) {
    auto host = std::make_unique<wb::WindowHost>(
        className, title, thread, [this, className](const wb::Message& m) -> std::int64_t {
          {
            std::scoped_lock lock(mutex_);
            received_.push_back({className, m.code, m.wParam, m.dwData, m.data});
          }
          arrived_.notify_all();
          return 0;
        });
    ASSERT_TRUE(host->valid()) << host->error();
    ASSERT_TRUE(host->runOnThread());
    windows_.push_back(std::move(host));
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Received> received_;  // guarded by mutex_
  std::vector<std::unique_ptr<wb::WindowHost>> windows_;
};

class ConsoleLinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("STANDIN_COMPUTERNAME")) oldComputer_ = old;
    ::setenv("STANDIN_COMPUTERNAME", "PC1", 1);
    setMachineText(kPlatformKey, "InstallPath", "C:\\Veltrane\\");
    setMachineText(kRelayKey, "FolderLog", "C:\\Halvo\\");
    const fs::path module = root_.path() / "Tesq_camrelay_m.mdl";
    fs::copy_file(CONSOLELINK_MODULE_PATH, module);

    host_ = std::make_unique<vh::VideoHost>();
    vh::World& w = host_->world();
    w.addType("SLAVE", "", "Computer");
    w.addType("DISPLAY", "SLAVE", "Display");
    w.addType("CAMRELAY_M", "DISPLAY", "Console link");
    w.addType("PERSON", "", "Person");
    w.addType("RIGHTS", "", "Rights");
    w.addType("TIME_ZONE", "", "Time zone");
    w.addObject("SLAVE", "PC1", "Computer one");
    w.addObject("DISPLAY", "3", "Display three").params["parent_id"] = "PC1";
    w.addObject("DISPLAY", "4", "Display four").params["parent_id"] = "PC1";
    std::string error;
    ASSERT_NE(host_->load(module, std::nullopt, &error), nullptr) << error;
  }
  void TearDown() override {
    host_.reset();
    if (oldComputer_) ::setenv("STANDIN_COMPUTERNAME", oldComputer_->c_str(), 1);
    else ::unsetenv("STANDIN_COMPUTERNAME");
  }

  // A console-link object of a display, given its defaults and started.
  void createLink(const std::string& id, const std::string& display,
                  const vh::Params& changes = {}) {
    ASSERT_TRUE(host_->createObject("CAMRELAY_M", id, "Link " + id, {{"parent_id", display}}));
    for (const auto& [name, value] : changes)
      host_->world().find("CAMRELAY_M", id)->params[name] = value;
    ASSERT_TRUE(host_->initObject("CAMRELAY_M", id));
  }
  void message(const std::string& type, const std::string& id, const std::string& action,
               const std::string& owner = "PC1") {
    host_->hostMessage(type, id, action, {{"owner", owner}});
  }

  // A message that is no display's: it lets the first late send happen.
  void settle() { message("TIME_ZONE", "0", "NOON"); }

  platform::testing::TempRoot root_;
  std::unique_ptr<vh::VideoHost> host_;
  std::optional<std::string> oldComputer_;
};

}  // namespace consolelink::testing
