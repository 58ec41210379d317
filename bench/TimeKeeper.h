#pragma once
// A console reporter that also keeps each benchmark's time per iteration,
// so that a program can print its ratios after the run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TimeKeeper : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // The time of one benchmark over the other's; 0 when either did not run.
  double ratio(const std::string& name, const std::string& baseline) const {
    const auto a = times_.find(name);
    const auto b = times_.find(baseline);
    if (a == times_.end() || b == times_.end() || b->second == 0) return 0;
    return a->second / b->second;
  }

 private:
  std::map<std::string, double> times_;
};

// Runs the benchmarks the command line asks for into reporter; false when
// the command line holds an argument that is not the library's.
inline bool runBenchmarks(int argc, char** argv, TimeKeeper& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}
