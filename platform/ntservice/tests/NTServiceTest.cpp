// The foreground service wrapper: the run hook once, then the halt hook on
// SIGTERM (as a service stop) or SIGINT (as a console break).

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>

#include "ntservice/qCOS_NTService.h"

namespace {

class TestService;
TestService* current = nullptr;

struct Counts {
  int runs = 0;
  int halts = 0;
  int breaks = 0;
  int controls = 0;
};

void mainEntry(unsigned long argc, char** argv);
int breakEntry(unsigned long type);
void ctrlEntry(unsigned long code);

class TestService : public qCOS_NTService {
 public:
  TestService()
      : qCOS_NTService(nullptr, 1, 101, "TEST-SERVICE", "TEST-SERVICE", &mainEntry, &breakEntry,
                       &ctrlEntry) {}
  void OnRun() override {
    ++counts.runs;
    running.set_value();
  }
  void OnHalt() override { ++counts.halts; }

  Counts counts;
  std::promise<void> running;
};

void mainEntry(unsigned long argc, char** argv) { current->qCOS_NTS_ServiceMain(argc, argv); }
int breakEntry(unsigned long type) {
  ++current->counts.breaks;
  return current->qCOS_NTS_ControlBreak(type);
}
void ctrlEntry(unsigned long code) {
  ++current->counts.controls;
  current->qCOS_NTS_ServiceCtrl(code);
}

class Wrapper : public ::testing::TestWithParam<int> {};

TEST_P(Wrapper, RunsOnceAndHaltsOnTheSignal) {
  TestService service;
  current = &service;
  auto done = std::async(std::launch::async, [&] {
    char name[] = "zelservice";
    char* argv[] = {name, nullptr};
    return service.qCOS_NTS_GoToService(1, argv);
  });
  ASSERT_EQ(service.running.get_future().wait_for(std::chrono::seconds(10)),
            std::future_status::ready);
  ::kill(::getpid(), GetParam());
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(done.get(), 1);
  EXPECT_EQ(service.counts.runs, 1);
  EXPECT_EQ(service.counts.halts, 1);
  EXPECT_EQ(service.counts.breaks, GetParam() == SIGINT ? 1 : 0);
  EXPECT_EQ(service.counts.controls, GetParam() == SIGTERM ? 1 : 0);
  // A second stop request does nothing more.
  service.qCOS_NTS_ServiceCtrl(platform::ntservice::kServiceControlStop);
  EXPECT_EQ(service.counts.halts, 1);
  current = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Signals, Wrapper, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& p) {
                           return std::string(p.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
