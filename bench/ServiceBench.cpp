// NDC event records through the service's system task: each record posted
// to the system task is turned into a "13" frame and posted to the VIDEO
// task. Throughput (records a second) and the latency from a record's
// arrival at the system task to the VIDEO task receiving its frame (mean,
// median and 99th percentile), against the simplest baseline: a bare
// mutex-and-condition-variable queue between two threads carrying the same
// record. The ratios are printed after the run, with the service's resident
// size before and after ten million records.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BareQueue.h"
#include "CSystemTask.h"
#include "Percentile.h"
#include "quelmar_data/qCDATA_Comm.h"
#include "testing/TempRoot.h"
#include "threads/Event.h"

namespace {

constexpr int kBatch = 5000;
constexpr std::size_t kRecordSize = 177;
using Record = std::array<std::uint8_t, kRecordSize>;

Record makeRecord() {
  Record r{};
  r[0] = 'E';
  r[4] = 1;
  const char text[] = "CARD 4000";
  std::copy(std::begin(text), std::end(text) - 1, r.begin() + 5);
  const char amount[] = "12345";
  std::copy(std::begin(amount), std::end(amount) - 1, r.begin() + 25);
  return r;
}

using Clock = std::chrono::steady_clock;

// What both channels' receivers do with a frame: count it and wake the
// sender at the target. While one record at a time travels, also how long
// it took from its post.
struct Receiver {
  std::atomic<int> received{0};
  std::atomic<int> target{0};
  platform::threads::Event done{false, false};
  bool timed = false;             // set by the sender while nothing travels
  Clock::time_point sentAt;       // the sender's, before the post
  std::vector<double> arrivalUs;  // the receiver's, before it wakes the sender
  void got() {
    if (timed)
      arrivalUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sentAt).count());
    if (received.fetch_add(1) + 1 == target.load()) done.set();
  }
  void expect(int n) {
    received = 0;
    target = n;
  }
};

// The VIDEO task: a real queue-driven task that takes the frames.
class VideoSink : public qCOS_Task {
 public:
  VideoSink(qCOS_Task* parent, Receiver& r) : qCOS_Task(parent, "VIDEO"), receiver_(r) {}
  ~VideoSink() override { qCOS_Task_Stop(); }
  unsigned long qCOS_Task_Call(std::uint32_t code, TaskWParam w, TaskLParam l) override {
    if (code == kMsgSendFrame) {
      auto* object = reinterpret_cast<qCDATA_Comm*>(l);
      if (object != nullptr && object->qCDATA_Comm_GetBuffer()[2] == '3') receiver_.got();
      if (w == 1) qCDATA_Comm_Delete(object);
      return 0;
    }
    return qCOS_Task::qCOS_Task_Call(code, w, l);
  }

 private:
  Receiver& receiver_;
};

class ServiceChannel {
 public:
  explicit ServiceChannel(Receiver& r) {
    SystemTaskSeams seams;
    seams.createSubTask = [this, &r](CSystemTask& parent, const char* key) -> qCOS_Task* {
      if (std::string(key) == "VIDEO")
        links_.push_back(std::make_unique<VideoSink>(&parent, r));
      else
        links_.push_back(std::make_unique<qCOS_Task>(&parent, key));
      return links_.back().get();
    };
    task_ = std::make_unique<CSystemTask>("ZEL-SERVICE", seams);
    task_->qCOS_Task_Start(0, 0, 1);
    const std::uint8_t hello[] = {0x01, 'A', 'T', 'M', '4', '2', 0};
    post(hello, sizeof hello);
  }
  ~ServiceChannel() { task_.reset(); }
  void post(const std::uint8_t* bytes, std::uint32_t length) {
    qCDATA_Comm* object = qCDATA_Comm_New(bytes, length);
    if (task_->qCOS_Task_PutMsg(kMsgFrame, kNdcId, reinterpret_cast<TaskLParam>(object)) == 0)
      qCDATA_Comm_Delete(object);
  }
  void post(const Record& r) { post(r.data(), static_cast<std::uint32_t>(r.size())); }

 private:
  std::vector<std::unique_ptr<qCOS_Task>> links_;
  std::unique_ptr<CSystemTask> task_;
};

class BareChannel {
 public:
  explicit BareChannel(Receiver& r) : queue_([&r](Record&) { r.got(); }) {}
  void post(const Record& r) { queue_.post(r); }

 private:
  TBareQueue<Record> queue_;
};

std::mutex gResultsMutex;
std::map<std::string, double> gResults;  // guarded by gResultsMutex

void keep(const std::string& name, double value) {
  std::scoped_lock lock(gResultsMutex);
  gResults[name] = value;
}

// The resident size of the process in KiB.
long residentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

template <class Channel>
void throughput(benchmark::State& state, const char* kind) {
  platform::testing::TempRoot root;  // default settings
  Receiver receiver;
  Channel channel(receiver);
  const Record record = makeRecord();
  double seconds = 0;
  std::int64_t records = 0;
  for (auto _ : state) {
    receiver.expect(kBatch);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) channel.post(record);
    receiver.done.wait(platform::threads::kInfinite);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    records += kBatch;
  }
  state.SetItemsProcessed(records);
  keep(std::string("throughput ") + kind, static_cast<double>(records) / seconds);
}

template <class Channel>
void latency(benchmark::State& state, const char* kind) {
  platform::testing::TempRoot root;  // default settings
  Receiver receiver;
  Channel channel(receiver);
  const Record record = makeRecord();
  double seconds = 0;
  std::int64_t records = 0;
  receiver.timed = true;
  for (auto _ : state) {
    receiver.expect(1);
    const auto start = std::chrono::steady_clock::now();
    receiver.sentAt = start;
    channel.post(record);
    receiver.done.wait(platform::threads::kInfinite);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++records;
  }
  keep(std::string("latency ") + kind, seconds * 1e6 / static_cast<double>(records));
  keep(std::string("latency p50 ") + kind, percentile(receiver.arrivalUs, 0.50));
  keep(std::string("latency p99 ") + kind, percentile(receiver.arrivalUs, 0.99));
}

// Ten million records through the service, a batch at a time; the resident
// size before the first, after the first million and after the last.
void BM_ServiceMemory(benchmark::State& state) {
  constexpr std::int64_t kRecords = 10'000'000;
  constexpr std::int64_t kFirst = 1'000'000;
  platform::testing::TempRoot root;  // default settings
  Receiver receiver;
  const Record record = makeRecord();
  for (auto _ : state) {
    const long before = residentKiB();
    long afterFirst = 0;
    {
      ServiceChannel channel(receiver);
      for (std::int64_t sent = 0; sent < kRecords; sent += kBatch) {
        receiver.expect(kBatch);
        for (int i = 0; i < kBatch; ++i) channel.post(record);
        receiver.done.wait(platform::threads::kInfinite);
        if (sent + kBatch == kFirst) afterFirst = residentKiB();
      }
    }
    keep("rss before", static_cast<double>(before));
    keep("rss after first million", static_cast<double>(afterFirst));
    keep("rss after", static_cast<double>(residentKiB()));
  }
}

void BM_ServiceRecords(benchmark::State& s) { throughput<ServiceChannel>(s, "service"); }
void BM_BareQueueRecords(benchmark::State& s) { throughput<BareChannel>(s, "bare"); }
void BM_ServiceLatency(benchmark::State& s) { latency<ServiceChannel>(s, "service"); }
void BM_BareQueueLatency(benchmark::State& s) { latency<BareChannel>(s, "bare"); }

BENCHMARK(BM_ServiceRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareQueueRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServiceLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareQueueLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ServiceMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::scoped_lock lock(gResultsMutex);
  const double st = gResults["throughput service"], bt = gResults["throughput bare"];
  std::printf("NDC records turned into \"13\" frames and posted to VIDEO: %.0f a second\n", st);
  std::printf("bare mutex-and-condition-variable queue: %.0f records a second\n", bt);
  if (bt > 0) std::printf("throughput ratio service/bare: %.2f\n", st / bt);
  for (const char* what : {"latency", "latency p50", "latency p99"}) {
    const double sl = gResults[std::string(what) + " service"];
    const double bl = gResults[std::string(what) + " bare"];
    std::printf("%s NDC record to VIDEO frame: %.1f us; bare queue: %.1f us\n", what, sl, bl);
    if (bl > 0) std::printf("%s ratio service/bare: %.2f\n", what, sl / bl);
  }
  if (gResults.count("rss after") != 0)
    std::printf(
        "resident size over ten million records: %.0f KiB before, %.0f KiB after the "
        "first million, %.0f KiB after\n",
        gResults["rss before"], gResults["rss after first million"], gResults["rss after"]);
  return 0;
}
