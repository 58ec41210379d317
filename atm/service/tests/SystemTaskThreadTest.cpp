// The system task on its own thread, with the link tasks recorded in
// process: the system-log records its handler writes at each level, and its
// destruction while its start is still running.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CSystemTask.h"
#include "RecorderTask.h"
#include "ServiceFixture.h"
#include "quelmar_data/qCDATA_Comm.h"
#include "threads/Event.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(15);
constexpr std::uint32_t kUnknownCode = 0x8F7E;  // 36734

// A link task whose start waits until the test lets it go.
class GatedTask : public RecorderTask {
 public:
  using RecorderTask::RecorderTask;
  int qCOS_Task_Start(std::intptr_t appl, std::uint32_t stack, int resume) override {
    entered.set();
    gate.wait(platform::threads::kInfinite);
    return RecorderTask::qCOS_Task_Start(appl, stack, resume);
  }
  platform::threads::Event entered;
  platform::threads::Event gate;
};

class SystemTaskThread : public ::testing::Test {
 protected:
  void SetUp() override { putSetting("PARAMETERS", "POLL", "1000000"); }
  std::unique_ptr<CSystemTask> build(bool gatedNdc = false) {
    SystemTaskSeams seams;
    seams.createSubTask = [this, gatedNdc](CSystemTask& parent, const char* key) -> qCOS_Task* {
      if (gatedNdc && std::string(key) == "NDC") {
        gated_ = std::make_unique<GatedTask>(&parent, key);
        return gated_.get();
      }
      links_.push_back(std::make_unique<RecorderTask>(&parent, key));
      return links_.back().get();
    };
    return std::make_unique<CSystemTask>("ZEL-SERVICE", seams);
  }
  // Everything the daily system-log files under the folder hold.
  std::string logText() {
    std::string all;
    std::error_code ec;
    const auto folder = root_.path() / "c" / "zlog";
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      all += text.str();
    }
    return all;
  }

  platform::testing::TempRoot root_;
  std::vector<std::unique_ptr<RecorderTask>> links_;
  std::unique_ptr<GatedTask> gated_;
};

struct LevelCase {
  const char* name;
  const char* level;
  std::vector<std::string> written;
  std::vector<std::string> notWritten;
};

class SysLogLevels : public SystemTaskThread, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(SysLogLevels, RecordsBelowTheLevelOnly) {
  const LevelCase& c = GetParam();
  putSetting("DEBUG", "LEVEL", c.level);
  putSetting("DEBUG", "DIRECTORY", "c:\\zlog");
  auto task = build();
  links_[0]->startOk = false;  // VIDEO does not start
  ASSERT_EQ(task->qCOS_Task_Start(0, 0, 1), 1);
  const std::string hello(
      "\x01"
      "123\0",
      5);
  qCDATA_Comm* object = qCDATA_Comm_New(hello.data(), static_cast<std::uint32_t>(hello.size()));
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(task->qCOS_Task_PutMsg(kMsgFrame, kNdcId, reinterpret_cast<TaskLParam>(object)), 1);
  // Handled last, its level-0 record is written last.
  ASSERT_EQ(task->qCOS_Task_PutMsg(kUnknownCode, 0, 0), 1);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  const auto last = [&] {
    const std::string text = logText();
    const auto at = text.find("UNUSED CMD");
    return at != std::string::npos && text.find("36734", at) != std::string::npos;
  };
  while (!last() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(last());
  ASSERT_EQ(task->qCOS_Task_Stop(), 1);
  const std::string text = logText();
  for (const std::string& t : c.written) EXPECT_NE(text.find(t), std::string::npos) << t;
  for (const std::string& t : c.notWritten) EXPECT_EQ(text.find(t), std::string::npos) << t;
}

// Levels 99 (every message and frame), 10 (a link task that did not start)
// and 0 (an unknown code).
INSTANTIATE_TEST_SUITE_P(
    Routing, SysLogLevels,
    ::testing::Values(LevelCase{"Level100",
                                "100",
                                {"RECEIVE CODE", "REDIRECT", "VIDEO TASK DID NOT START",
                                 "UNUSED CMD"},
                                {}},
                      LevelCase{"Level11",
                                "11",
                                {"VIDEO TASK DID NOT START", "UNUSED CMD"},
                                {"RECEIVE CODE", "REDIRECT"}},
                      LevelCase{"Level1",
                                "1",
                                {"UNUSED CMD"},
                                {"RECEIVE CODE", "REDIRECT", "VIDEO TASK DID NOT START"}}),
    [](const ::testing::TestParamInfo<LevelCase>& p) { return std::string(p.param.name); });

TEST_F(SystemTaskThread, DestroyedWhileItsStartRunsItWaitsForTheStartBeforeTheWatchdogGoes) {
  auto task = build(true);
  ASSERT_EQ(task->qCOS_Task_Start(0, 0, 1), 1);
  ASSERT_TRUE(gated_->entered.wait(15000));  // its start runs, the watchdog not yet started
  auto destroyed = std::async(std::launch::async, [&] { task.reset(); });
  // The destruction waits for the task's thread, whose start goes on to the
  // watchdog once the NDC start returns.
  EXPECT_EQ(destroyed.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  gated_->gate.set();
  ASSERT_EQ(destroyed.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(gated_->starts, 1);
}

}  // namespace
