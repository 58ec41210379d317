// The control panel's load (TView2Logic::LoadObj) on simulated networks of
// 1,000 and 10,000 ATMs with a year of failures, against the simplest
// baseline of the same work: one SQL query that computes the same tiles.
// Each network lives in a scratch database on the server that
// ZRN_TEST_CONNECTION names, dropped at the end. ZRN_BENCH_SIZES (for
// example "1000,10000") chooses the sizes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "LoaderSim.h"
#include "View2Oracle.h"
#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "uBase.h"
#include "uDbScripts.h"
#include "uGlobal.h"
#include "uView2Logic.h"
#include "ui18n.h"

namespace {

// One simulated network in its own database, with the console's data
// module open on it.
struct TNetwork {
  QString name;
  QString server;
  TdmBase dm;
  std::unique_ptr<TView2Logic> logic;

  ~TNetwork() {
    logic.reset();
    dm.Close();
    platform::ado::Connection c;
    if (c.open(server)) c.execute("drop database if exists \"" + name + "\" with (force)");
  }
};

QMap<int, double> gSeconds[2];  // per size: LoadObj, baseline

bool makeNetwork(TNetwork& n, const QString& server, int atms) {
  n.server = server;
  n.name = "zrn_bench_" + QUuid::createUuid().toString(QUuid::Id128).left(12);
  platform::ado::Connection installer;
  QString connection = server;
  const TScriptOutcome out = TDbScripts(installer, ZRN_DB_FOLDER).run(n.name, connection, "RU");
  if (!out.ok) {
    std::fprintf(stderr, "view2_bench: the database scripts failed: %s\n", qPrintable(out.message));
    return false;
  }
  installer.close();
  QString error;
  if (!n.dm.Open(connection, &error)) {
    std::fprintf(stderr, "view2_bench: %s\n", qPrintable(error));
    return false;
  }
  platform::dataloader::TLoaderSim sim(n.dm.cBase());
  platform::dataloader::TNetworkOptions o;
  o.seed = 2026;
  o.atms = atms;
  o.days = 365;
  if (!sim.Populate(o, &error) || !n.dm.cBase().execute("analyze", &error)) {
    std::fprintf(stderr, "view2_bench: %s\n", qPrintable(error));
    return false;
  }
  const auto& c = sim.Counts();
  std::printf("network of %d ATMs: %lld failures, %lld causes, %lld alarms, %lld files\n", atms,
              static_cast<long long>(c.failures), static_cast<long long>(c.causes),
              static_cast<long long>(c.alarms), static_cast<long long>(c.files));
  n.logic = std::make_unique<TView2Logic>(n.dm);
  return true;
}

void loadObj(benchmark::State& state, TNetwork* n, int atms) {
  const int before = n->logic->Statements();
  for (auto _ : state) {
    if (n->logic->LoadObj() != TView2Logic::TLoad::Loaded) {
      state.SkipWithError("LoadObj failed");
      break;
    }
  }
  state.counters["statements"] =
      benchmark::Counter(n->logic->Statements() - before, benchmark::Counter::kAvgIterations);
  state.counters["tiles"] = static_cast<double>(n->logic->Tiles().size());
  (void)atms;
}

void oneQuery(benchmark::State& state, TNetwork* n, int atms) {
  const QDateTime time = n->logic->DisplayTime();
  size_t tiles = 0;
  for (auto _ : state) {
    auto result = View2OracleTiles(n->dm.cBase().database(), time, false);
    tiles = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["statements"] = 1;
  state.counters["tiles"] = static_cast<double>(tiles);
  (void)atms;
}

// Keeps the time per iteration of every run for the ratio.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.iterations == 0 || r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.benchmark_name();
      const int size = std::atoi(name.substr(name.find('/') + 1).c_str());
      const int kind = name.rfind("LoadObj", 0) == 0 ? 0 : 1;
      gSeconds[kind][size] = r.real_accumulated_time / static_cast<double>(r.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const char* server = std::getenv("ZRN_TEST_CONNECTION");
  if (server == nullptr || *server == '\0') {
    std::printf("view2_bench: ZRN_TEST_CONNECTION is not set; skipped\n");
    return 0;
  }
  QTemporaryDir logs;
  Glb::InitGlobals(QDir(logs.path()).filePath("camrelay_m.exe"));
  setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
  QList<int> sizes;
  const QString wanted = qEnvironmentVariable("ZRN_BENCH_SIZES", "1000,10000");
  for (const QString& s : wanted.split(',', Qt::SkipEmptyParts))
    if (s.trimmed().toInt() > 0) sizes << s.trimmed().toInt();

  std::vector<std::unique_ptr<TNetwork>> networks;
  for (int atms : sizes) {
    auto n = std::make_unique<TNetwork>();
    if (!makeNetwork(*n, QString::fromUtf8(server), atms)) return 1;
    benchmark::RegisterBenchmark(("LoadObj/" + std::to_string(atms)).c_str(), loadObj, n.get(),
                                 atms)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("OneQuery/" + std::to_string(atms)).c_str(), oneQuery, n.get(),
                                 atms)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    networks.push_back(std::move(n));
  }
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (int atms : sizes)
    if (gSeconds[0].contains(atms) && gSeconds[1].contains(atms) && gSeconds[1][atms] > 0)
      std::printf("%d ATMs: LoadObj %.1f ms, one query %.1f ms, ratio %.2f\n", atms,
                  gSeconds[0][atms] * 1000, gSeconds[1][atms] * 1000,
                  gSeconds[0][atms] / gSeconds[1][atms]);
  networks.clear();
  setI18n(nullptr);
  return 0;
}
