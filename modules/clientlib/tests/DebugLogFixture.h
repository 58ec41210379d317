/*
 * Each test starts from the same state: SetUp empties the collected output, installs the collector
 * as sink and writes the log settings to the registry. A test then logs, flushes, and compares the
 * collected texts or the log file. The collector is shared by the whole process, which is why it
 * is emptied before each test and guarded by a mutex.
 */
#pragma once
// A stand-in machine for debug-log tests: its registry settings, the log's
// folder C:\logs, the debugger output kept, and the log file's text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "clientlib/DebugOutput.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"
#include "winpath/WinPath.h"

namespace KavrelLog::testing {

namespace fs = std::filesystem;

inline constexpr const char* kDebugKey = "SOFTWARE\\Kavrel\\Veltrane\\Debug";
// The per-program key lies below the general one, and its last part is also the log file's base
// name.
inline constexpr const char* kProgramKey = "SOFTWARE\\Kavrel\\Veltrane\\Debug\\clientlib_log_tests";
inline constexpr const char* kLogPath = "C:\\logs\\clientlib_log_tests.log";

// What went to the debugger output, from any thread.
class DebuggerOutput {
 public:
  static void keep(const char* text) {
    std::scoped_lock lock(mutex());
    texts().push_back(text);
  }
  // Takes and empties the list under one lock, so a text arriving meanwhile is neither lost nor
  // returned twice.
  static std::vector<std::string> taken() {
    std::scoped_lock lock(mutex());
    return std::exchange(texts(), {});
  }

 private:
  // A local static is built at first use, so the order in which globals are initialised does not
  // matter.
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& texts() {
    static std::vector<std::string> t;
    return t;
  }
};

class DebugLogTest : public ::testing::Test {
 public:
  // ASSERT_EQ needs a void function and leaves only this helper; the calling test runs on after a
  // failure.
  static void setText(const char* key, const char* name, const char* text) {
    platform::registry::RegKey k;
    ASSERT_EQ(k.create(platform::registry::Hive::LocalMachine, key), 0);
    ASSERT_EQ(k.setString(name, text), 0);
  }
  static void setNumber(const char* key, const char* name, std::uint32_t number) {
    platform::registry::RegKey k;
    ASSERT_EQ(k.create(platform::registry::Hive::LocalMachine, key), 0);
    ASSERT_EQ(k.setDword(name, number), 0);
  }

 protected:
  void SetUp() override {
    DebuggerOutput::taken();
    kavrelmisc::SetDebugOutputSink(DebuggerOutput::keep);
    setText(kDebugKey, "Path", "C:\\logs");
    setText(kDebugKey, "DebugLevel", "2");
    // The tests flush themselves: the writer waits a long time between steps.
    setText(kDebugKey, "DebugFlushPeriod", "600000");
  }
  void TearDown() override { kavrelmisc::SetDebugOutputSink(nullptr); }
  static fs::path native(const std::string& windowsPath) {
    return platform::winpath::toNative(windowsPath);
  }
  // Binary mode keeps the line ends as written. A file that cannot be opened reads as empty text.
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::string logText() { return read(native(kLogPath)); }
  // An output stream does not create folders, so they are made first; existing content is
  // replaced.
  static void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  // As a member it outlives both SetUp and TearDown.
  platform::testing::TempRoot root_;
};

}  // namespace KavrelLog::testing
