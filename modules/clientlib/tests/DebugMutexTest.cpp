// The debug log's file mutex against a holder in another process: held,
// abandoned by a holder that was killed, and released in time.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "DebugLogFixture.h"
#include "clientlib/Debug.h"
#include "testing/ChildProcess.h"

namespace KavrelLog::testing {
namespace {

// lock_holder owning the mutex named after this program, as another process
// of the same program would while it writes the log.
class OtherWriter : public platform::testing::ChildProcess {
 public:
  OtherWriter() : ChildProcess({HOLDER_PATH, "mutex", "clientlib_log_tests"}) {}
};

bool said(const std::string& text) {
  for (const std::string& t : DebuggerOutput::taken())
    if (t == text) return true;
  return false;
}

// A log without a writer thread, so that only the test's flushes wait for
// the mutex.
class DebugMutex : public DebugLogTest {
 protected:
  static std::unique_ptr<CDebug> makeLog() {
    fs::create_directories(native(kLogPath).parent_path());
    DebugSettings settings;
    settings.level = 2;
    settings.queueMaxLines = 1000;
    return std::make_unique<CDebug>(settings, kLogPath, false);
  }
};

TEST_F(DebugMutex, AHeldMutexTimesOutAndNothingIsWritten) {
  OtherWriter other;
  ASSERT_EQ(other.reply(), "owned");
  const std::unique_ptr<CDebug> made = makeLog();
  CDebug& log = *made;
  log.Log("waits in vain");
  auto flushed = std::async(std::launch::async, [&] { log.Flush(); });
  ASSERT_EQ(flushed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(said("CDebug cannot get mutex ownership due to time-out\n"));
  EXPECT_FALSE(fs::exists(native(kLogPath)));
  EXPECT_EQ(other.ask("release"), "released");
  log.Log("now it goes");
  log.Flush();
  const std::string text = logText();
  EXPECT_NE(text.find("] now it goes\n"), std::string::npos);
  EXPECT_EQ(text.find("waits in vain"), std::string::npos);
}

TEST_F(DebugMutex, AHolderInAnotherProcessIsWaitedFor) {
  auto other = std::make_unique<OtherWriter>();
  ASSERT_EQ(other->reply(), "owned");
  const std::unique_ptr<CDebug> made = makeLog();
  CDebug& log = *made;
  log.Log("after the other");
  auto flushed = std::async(std::launch::async, [&] { log.Flush(); });
  EXPECT_EQ(flushed.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  EXPECT_EQ(other->ask("release"), "released");
  ASSERT_EQ(flushed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(logText().find("] after the other\n"), std::string::npos);
  EXPECT_FALSE(said("CDebug cannot get mutex ownership due to time-out\n"));
}

TEST_F(DebugMutex, AKilledHolderLeavesItAbandonedOnceAndTheLogGoesOn) {
  OtherWriter other;
  ASSERT_EQ(other.reply(), "owned");
  const std::unique_ptr<CDebug> made = makeLog();
  CDebug& log = *made;
  ASSERT_TRUE(other.kill());
  log.Log("lost with the abandoned mutex");
  log.Flush();
  EXPECT_TRUE(said("CDebug got ownership of the abandoned mutex object\n"));
  EXPECT_FALSE(fs::exists(native(kLogPath)));
  log.Log("written again");
  log.Flush();
  EXPECT_FALSE(said("CDebug got ownership of the abandoned mutex object\n"));
  const std::string text = logText();
  EXPECT_NE(text.find("] written again\n"), std::string::npos);
  EXPECT_EQ(text.find("lost with"), std::string::npos);
}

}  // namespace
}  // namespace KavrelLog::testing
