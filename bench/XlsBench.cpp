// The Excel export's workbook written from a text table (a distinct text
// and one of a few repeated ones per row), against the simplest baseline of
// the same work: every cell's text put as UTF-16 into one buffer. The
// ratios, which stay level as the table grows when the writer is linear,
// are printed after the run. Needs no database.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <cstdio>
#include <string>

#include "TimeKeeper.h"
#include "uXlsWriter.h"

namespace {

QList<QVariantList> textRows(int n) {
  QList<QVariantList> rows;
  rows.reserve(n);
  for (int i = 0; i < n; ++i)
    rows.append({QString("Объект %1").arg(i), QString("kind %1").arg(i % 7)});
  return rows;
}

void BM_XlsWorkbook(benchmark::State& s) {
  const QList<QVariantList> rows = textRows(int(s.range(0)));
  const QStringList captions{"name", "kind"};
  for (auto _ : s) {
    const QByteArray book = xls::Workbook("Texts", captions, rows);
    benchmark::DoNotOptimize(book.size());
  }
}

void BM_BareTexts(benchmark::State& s) {
  const QList<QVariantList> rows = textRows(int(s.range(0)));
  for (auto _ : s) {
    QByteArray out;
    for (const QVariantList& row : rows)
      for (const QVariant& cell : row) {
        const QString text = cell.toString();
        out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
      }
    benchmark::DoNotOptimize(out.size());
  }
}

constexpr int kSizes[] = {1000, 10000, 50000};

void sizes(benchmark::internal::Benchmark* b) {
  for (int n : kSizes) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_XlsWorkbook)->Apply(sizes);
BENCHMARK(BM_BareTexts)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
  TimeKeeper reporter;
  if (!runBenchmarks(argc, argv, reporter)) return 1;
  for (int n : kSizes) {
    const std::string size = "/" + std::to_string(n);
    const double r = reporter.ratio("BM_XlsWorkbook" + size, "BM_BareTexts" + size);
    if (r > 0) std::printf("workbook of %d text rows: ratio xls/bare %.2f\n", n, r);
  }
  return 0;
}
