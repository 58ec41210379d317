// Messages through qCOS_Task_PutMsg to a task's handler, against the
// simplest baseline: a bare mutex-and-condition-variable queue between two
// threads. Throughput (messages a second) and the latency of one message
// (post, handle, wake the sender; and the hand-off alone, from the post to
// the handler, as its median and 99th percentile), each with one and with
// four sending threads. The ratios are printed after the run.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BareQueue.h"
#include "Percentile.h"
#include "quelmar_os/qCOS_Task.h"
#include "threads/Event.h"

namespace {

constexpr std::uint32_t kCount = 0x9601;
constexpr std::uint32_t kEcho = 0x9602;
constexpr int kBatch = 20000;
constexpr int kPings = 2000;
constexpr int kMaxSenders = 4;

using Clock = std::chrono::steady_clock;

// What both channels do with a message: count it, or note how long it took
// to arrive and wake its sender.
struct Handler {
  std::atomic<int> handled{0};
  int target = 0;
  platform::threads::Event batchDone{false, false};
  std::unique_ptr<platform::threads::Event> echoes[kMaxSenders];
  // Per sender: when its echo was posted (the sender's, before the post)
  // and the hand-offs seen (the handler's, until it wakes the sender).
  Clock::time_point sentAt[kMaxSenders];
  std::vector<double> handoffUs[kMaxSenders];

  Handler() {
    for (auto& e : echoes) e = std::make_unique<platform::threads::Event>(false, false);
  }
  void handle(std::uint32_t code, std::uintptr_t w) {
    if (code == kCount) {
      if (handled.fetch_add(1) + 1 == target) batchDone.set();
    } else if (code == kEcho) {
      handoffUs[w].push_back(
          std::chrono::duration<double, std::micro>(Clock::now() - sentAt[w]).count());
      echoes[w]->set();
    }
  }
};

class SinkTask : public qCOS_Task {
 public:
  explicit SinkTask(Handler& h) : qCOS_Task(nullptr, "SINK"), handler_(h) {}
  ~SinkTask() override { qCOS_Task_Stop(); }
  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam w, TaskLParam l) override {
    if (code == kCount || code == kEcho) {
      handler_.handle(code, w);
      return 1;
    }
    return qCOS_Task::qCOS_Task_Call(code, w, l);
  }

 private:
  Handler& handler_;
};

class TaskChannel {
 public:
  explicit TaskChannel(Handler& h) : task_(h) { task_.qCOS_Task_Start(0, 0, 1); }
  bool post(std::uint32_t code, std::uintptr_t w) {
    return task_.qCOS_Task_PutMsg(code, w, 0) == 1;
  }

 private:
  SinkTask task_;
};

class BareChannel {
 public:
  explicit BareChannel(Handler& h)
      : queue_([&h](std::pair<std::uint32_t, std::uintptr_t>& m) { h.handle(m.first, m.second); }) {
  }
  bool post(std::uint32_t code, std::uintptr_t w) {
    queue_.post({code, w});
    return true;
  }

 private:
  TBareQueue<std::pair<std::uint32_t, std::uintptr_t>> queue_;
};

// Messages a second (throughput) or microseconds a message (latency), by name.
std::mutex gResultsMutex;
std::map<std::string, double> gResults;  // guarded by gResultsMutex

// "what kind senders", e.g. "throughput task 4".
std::string resultName(const char* what, const char* kind, int senders) {
  std::string name(what);
  name += ' ';
  name += kind;
  name += ' ';
  name += std::to_string(senders);
  return name;
}

void keep(const char* what, const char* kind, int senders, double value) {
  std::scoped_lock lock(gResultsMutex);
  gResults[resultName(what, kind, senders)] = value;
}

void runSenders(int senders, const std::function<void(int)>& send) {
  std::vector<std::thread> threads;
  for (int s = 0; s < senders; ++s) threads.emplace_back(send, s);
  for (auto& t : threads) t.join();
}

template <class Channel>
void throughput(benchmark::State& state, const char* kind) {
  const int senders = static_cast<int>(state.range(0));
  Handler handler;
  Channel channel(handler);
  double seconds = 0;
  for (auto _ : state) {
    handler.handled = 0;
    handler.target = kBatch;
    const auto start = std::chrono::steady_clock::now();
    runSenders(senders, [&](int) {
      for (int i = 0; i < kBatch / senders; ++i) channel.post(kCount, 0);
    });
    handler.batchDone.wait(platform::threads::kInfinite);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    seconds += took.count();
  }
  const double rate = static_cast<double>(state.iterations()) * kBatch / seconds;
  state.counters["msgs_per_s"] = rate;
  keep("throughput", kind, senders, rate);
}

template <class Channel>
void latency(benchmark::State& state, const char* kind) {
  const int senders = static_cast<int>(state.range(0));
  Handler handler;
  Channel channel(handler);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    runSenders(senders, [&](int s) {
      for (int i = 0; i < kPings; ++i) {
        handler.sentAt[s] = Clock::now();
        channel.post(kEcho, static_cast<std::uintptr_t>(s));
        handler.echoes[s]->wait(platform::threads::kInfinite);
      }
    });
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    seconds += took.count();
  }
  // Each sender waits for its own message: the time of one message is the
  // run time over the messages of one sender.
  const double us = seconds * 1e6 / (static_cast<double>(state.iterations()) * kPings);
  state.counters["us_per_msg"] = us;
  keep("latency", kind, senders, us);
  // Every sender's echoes were handled before its last wait ended.
  std::vector<double> all;
  for (const auto& samples : handler.handoffUs)
    all.insert(all.end(), samples.begin(), samples.end());
  const double p50 = percentile(all, 0.50), p99 = percentile(all, 0.99);
  state.counters["handoff_p50_us"] = p50;
  state.counters["handoff_p99_us"] = p99;
  keep("handoff p50", kind, senders, p50);
  keep("handoff p99", kind, senders, p99);
}

void BM_TaskThroughput(benchmark::State& s) { throughput<TaskChannel>(s, "task"); }
void BM_BareThroughput(benchmark::State& s) { throughput<BareChannel>(s, "bare"); }
void BM_TaskLatency(benchmark::State& s) { latency<TaskChannel>(s, "task"); }
void BM_BareLatency(benchmark::State& s) { latency<BareChannel>(s, "bare"); }

BENCHMARK(BM_TaskThroughput)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareThroughput)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaskLatency)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLatency)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::scoped_lock lock(gResultsMutex);
  struct Figure {
    const char* what;
    const char* unit;
  };
  for (const Figure f : {Figure{"throughput", "msgs/s"}, Figure{"latency", "us round trip"},
                         Figure{"handoff p50", "us"}, Figure{"handoff p99", "us"}}) {
    for (int senders : {1, 4}) {
      const auto task = gResults.find(resultName(f.what, "task", senders));
      const auto bare = gResults.find(resultName(f.what, "bare", senders));
      if (task == gResults.end() || bare == gResults.end() || bare->second == 0) continue;
      std::printf("%s, %d sender(s): task %.3g, bare queue %.3g %s, task/bare %.2f\n", f.what,
                  senders, task->second, bare->second, f.unit, task->second / bare->second);
    }
  }
  return 0;
}
