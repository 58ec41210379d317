// Sorting a banded grid's records by a text column and narrowing them with
// the filter row, against the simplest baseline of the same work: a stable
// sort of the texts held in a vector, and a plain scan for the text. The
// ratios are printed after the run. Needs no database.

#include <benchmark/benchmark.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "TimeKeeper.h"
#include "grid/BandedModel.h"

namespace {

namespace pg = platform::grid;

QString nameOf(int i) {
  // Names in no order, with mixed case, as an operator types them.
  const unsigned h = unsigned(i) * 2654435761u;
  return QString("%1Model %2").arg(h % 2 ? "a" : "B").arg(h % 100000);
}

struct Fixture {
  explicit Fixture(int n) {
    for (int i = 0; i < n; ++i) {
      records.append({i, nameOf(i), i % 7});
      texts.push_back(nameOf(i));
    }
    model.addBand("Main");
    for (const char* f : {"id", "name", "kind"}) {
      pg::Column c;
      c.fieldName = c.caption = f;
      model.addColumn(c);
    }
    model.setSource(&records);
  }
  pg::MemoryRecords records{{"id", "name", "kind"}};
  pg::BandedModel model;
  std::vector<QString> texts;
};

void BM_GridSort(benchmark::State& s) {
  Fixture f(int(s.range(0)));
  bool up = true;
  for (auto _ : s) {
    f.model.setSort(1, up);
    up = !up;
    benchmark::DoNotOptimize(f.model.row(0).record);
  }
}

void BM_BareSort(benchmark::State& s) {
  Fixture f(int(s.range(0)));
  bool up = true;
  std::vector<int> order(f.texts.size());
  for (auto _ : s) {
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const int c = f.texts[size_t(a)].compare(f.texts[size_t(b)], Qt::CaseInsensitive);
      return up ? c < 0 : c > 0;
    });
    up = !up;
    benchmark::DoNotOptimize(order.front());
  }
}

void BM_GridFilter(benchmark::State& s) {
  Fixture f(int(s.range(0)));
  int k = 0;
  for (auto _ : s) {
    f.model.setFilterText(1, QString::number(k++ % 10));
    benchmark::DoNotOptimize(f.model.filteredCount());
  }
}

void BM_BareFilter(benchmark::State& s) {
  Fixture f(int(s.range(0)));
  int k = 0;
  for (auto _ : s) {
    const QString wanted = QString::number(k++ % 10);
    std::vector<int> kept;
    for (size_t i = 0; i < f.texts.size(); ++i)
      if (f.texts[i].contains(wanted, Qt::CaseInsensitive)) kept.push_back(int(i));
    benchmark::DoNotOptimize(kept.size());
  }
}

BENCHMARK(BM_GridSort)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSort)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFilter)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFilter)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TimeKeeper reporter;
  if (!runBenchmarks(argc, argv, reporter)) return 1;
  for (const char* what : {"Sort", "Filter"})
    for (const char* n : {"1000", "20000"}) {
      const double r = reporter.ratio(std::string("BM_Grid") + what + "/" + n,
                                      std::string("BM_Bare") + what + "/" + n);
      if (r > 0) std::printf("%s of %s records: grid/bare ratio %.2f\n", what, n, r);
    }
  return 0;
}
