// The worker-thread base: start, suspended start, stop, release while it runs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <type_traits>
#include <vector>

#include "clientlib/DebugOutput.h"
#include "clientlib/Thread.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"

namespace kavrelmisc {
namespace {

constexpr auto kPatience = std::chrono::seconds(10);

// Counts its steps into a member that only lives as long as the subclass.
class Counter final : public Thread {
 public:
  explicit Counter(bool stopItself = false) : stopItself_(stopItself) {}

  std::future<void> firstStep() { return first_.get_future(); }
  std::future<void> ended() { return end_.get_future(); }
  size_t steps() const { return stepsSeen_.load(); }
  bool begun() const { return begun_.load(); }

 protected:
  ~Counter() override = default;

  int Run() override {
    steps_.push_back(steps_.size());
    stepsSeen_.store(steps_.size());
    if (steps_.size() == 1) first_.set_value();
    if (stopItself_) {
      EXPECT_EQ(Stop(false), 1);  // on its own thread: no wait for itself
    }
    return 1;
  }
  void OnThreadStart() override { begun_.store(true); }
  void OnThreadEnd() override {
    if (!endTold_.exchange(true)) end_.set_value();
  }

 private:
  const bool stopItself_;
  std::vector<size_t> steps_;
  std::atomic<size_t> stepsSeen_{0};
  std::atomic<bool> begun_{false};
  std::atomic<bool> endTold_{false};
  std::promise<void> first_;
  std::promise<void> end_;
};

static_assert(!std::is_destructible_v<Counter>, "a thread ends only through Release");

class ThreadTest : public ::testing::Test {
 protected:
  platform::testing::TempRoot root_;  // for the debug log the base may warn in
};

TEST_F(ThreadTest, StartWithTheWaitFlagReturnsOnceTheLoopRuns) {
  ThreadPtr<Counter> t = MakeThread<Counter>();
  ASSERT_EQ(t->Start(0, 0, true), 1);
  EXPECT_TRUE(t->begun());
  EXPECT_TRUE(t->IsRunning());
  EXPECT_NE(t->GetThreadId(), 0u);
  EXPECT_EQ(t->GetStackSize(), Thread::kDefaultStackBytes);
  EXPECT_EQ(t->Start(), 0);  // one thread per object
  EXPECT_EQ(t->Stop(false), 1);
  EXPECT_FALSE(t->IsRunning());
  EXPECT_EQ(t->Stop(false), 0);
}

TEST_F(ThreadTest, ASuspendedStartRunsOnlyAfterResume) {
  ThreadPtr<Counter> t = MakeThread<Counter>();
  ASSERT_EQ(t->Start(kCreateSuspended, 65536, true), 1);
  EXPECT_EQ(t->GetStackSize(), 65536u);
  EXPECT_FALSE(t->begun());
  EXPECT_TRUE(t->IsRunning());
  EXPECT_EQ(t->Resume(), 1);  // and waits for the loop
  EXPECT_TRUE(t->begun());
  EXPECT_EQ(t->Resume(), 0);
}

TEST_F(ThreadTest, StopWakesASuspendedThreadThatNeverStepped) {
  ThreadPtr<Counter> t = MakeThread<Counter>();
  std::future<void> ended = t->ended();
  ASSERT_EQ(t->Start(kCreateSuspended, 0, true), 1);
  auto stopping = std::async(std::launch::async, [&] { return t->Stop(false); });
  ASSERT_EQ(stopping.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(stopping.get(), 1);
  EXPECT_EQ(ended.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(t->steps(), 0u);
}

TEST_F(ThreadTest, StopFromItsOwnStepEndsTheLoop) {
  ThreadPtr<Counter> t = MakeThread<Counter>(true);
  std::future<void> ended = t->ended();
  ASSERT_EQ(t->Start(), 1);
  ASSERT_EQ(ended.wait_for(kPatience), std::future_status::ready);
  t->Join();
  EXPECT_EQ(t->steps(), 1u);
  EXPECT_FALSE(t->IsRunning());
  // It can be started again, and stops itself again after one more step.
  ASSERT_EQ(t->Start(0, 0, true), 1);
  t->Join();
  EXPECT_EQ(t->steps(), 2u);
}

TEST_F(ThreadTest, ReleaseEndsTheThreadBeforeTheSubclassGoes) {
  for (int round = 0; round < 20; ++round) {
    ThreadPtr<Counter> t = MakeThread<Counter>();
    std::future<void> first = t->firstStep();
    ASSERT_EQ(t->Start(), 1);
    ASSERT_EQ(first.wait_for(kPatience), std::future_status::ready);
    t.reset();  // the loop is running steps on the members right now
  }
}

// A step that lasts until the test lets it end.
class Blocker final : public Thread {
 public:
  explicit Blocker(std::shared_future<void> go) : go_(std::move(go)) {}

 protected:
  ~Blocker() override = default;
  int Run() override {
    go_.wait();
    return 0;
  }

 private:
  std::shared_future<void> go_;
};

// The first "not stopped" warning that reaches the debugger output.
std::promise<std::string> warning;
std::once_flag warned;
void keepWarning(const char* text) {
  if (std::strstr(text, "is not stopped") != nullptr)
    std::call_once(warned, [&] { warning.set_value(text); });
}

TEST_F(ThreadTest, ASlowStopWarnsInTheDebugLogAndKeepsWaiting) {
  // The module's log at warning level, to the debugger output only.
  platform::registry::RegKey debug;
  ASSERT_EQ(
      debug.create(platform::registry::Hive::LocalMachine, "SOFTWARE\\Kavrel\\Veltrane\\Debug"), 0);
  ASSERT_EQ(debug.setString("DebugLevel", "1"), 0);
  ASSERT_EQ(debug.setDword("DebugOptions", 0x10), 0);
  SetDebugOutputSink(keepWarning);
  std::future<std::string> warningText = warning.get_future();
  std::promise<void> go;
  ThreadPtr<Blocker> t = MakeThread<Blocker>(go.get_future().share());
  ASSERT_EQ(t->Start(0, 0, true), 1);
  auto stopping = std::async(std::launch::async, [&] { return t->Stop(false); });
  // The first warning comes after 100 waits of 100 ms.
  ASSERT_EQ(warningText.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const std::string text = warningText.get();
  EXPECT_NE(text.find("] !WARNING! Thread ("), std::string::npos) << text;
  EXPECT_NE(text.find(") is not stopped (possible deadlock), attempt=100\n"), std::string::npos)
      << text;
  EXPECT_EQ(stopping.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  go.set_value();
  ASSERT_EQ(stopping.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(stopping.get(), 1);
  SetDebugOutputSink(nullptr);
}

TEST_F(ThreadTest, ResumeWithoutAThreadFails) {
  ThreadPtr<Counter> t = MakeThread<Counter>();
  EXPECT_EQ(t->Resume(), -1);
  EXPECT_EQ(t->SetPriority(kThreadPriorityBelowNormal), 0);
  EXPECT_FALSE(t->IsRunning());
}

TEST_F(ThreadTest, APriorityAppliesToItsThread) {
  ThreadPtr<Counter> t = MakeThread<Counter>();
  ASSERT_EQ(t->Start(0, 0, true), 1);
  EXPECT_EQ(t->SetPriority(kThreadPriorityBelowNormal), 1);
}

}  // namespace
}  // namespace kavrelmisc
