// The control panel's load (TView2Logic::LoadObj) on simulated networks of
// 1,000 and 10,000 ATMs with a year of failures, against the baseline of the
// same work: the fastest reading we can write for the same tiles over the
// same rows and indexes. The two must give the same tiles, and those of the
// tests' literal reading of the panel's rules; the run checks it at its end.
// Each reading runs nine times, the runs of all readings in a random order
// (--benchmark_repetitions given on the command line sets its own way).
// Each network lives in a scratch database on the server that
// ZRN_TEST_CONNECTION names, dropped at the end. ZRN_BENCH_SIZES (for
// example "1000,10000") chooses the sizes; ZRN_BENCH_KEEP=1 keeps the
// filled networks for the next run with it set.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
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
  bool keep = false;
  TdmBase dm;
  std::unique_ptr<TView2Logic> logic;
  std::unique_ptr<QSqlQuery> best;  // the fastest reading, prepared once

  ~TNetwork() {
    best.reset();
    logic.reset();
    dm.Close();
    platform::ado::Connection c;
    if (!keep && c.open(server)) c.execute("drop database if exists \"" + name + "\" with (force)");
  }
};

QMap<int, double> gSeconds[2];  // per size: LoadObj, baseline
QMap<int, bool> gMedian[2];     // gSeconds holds the median of repetitions

// What a kept network's database says of itself once it is filled.
QString fillMark(const platform::dataloader::TNetworkOptions& o) {
  return QString("view2_bench network: seed %1, %2 ATMs, %3 days")
      .arg(o.seed)
      .arg(o.atms)
      .arg(o.days);
}

// A kept network filled by an earlier run; false when there is none.
bool reuseNetwork(TNetwork& n, const platform::dataloader::TNetworkOptions& o) {
  {
    platform::ado::Connection c;
    if (!c.open(n.server)) return false;
    // The statement goes before its connection.
    QSqlQuery q(c.database());
    q.prepare("select shobj_description(oid, 'pg_database') from pg_database where datname = :n");
    q.bindValue(":n", n.name);
    if (!q.exec() || !q.next() || q.value(0).toString() != fillMark(o)) return false;
  }
  QString error;
  // A database filled before the load's latest indexes gets them as a
  // console's start-up gives them.
  if (!n.dm.Open(n.server + ";Initial Catalog=" + n.name, &error) || !n.dm.EnsureIndexes(&error) ||
      !n.dm.cBase().execute("vacuum analyze", &error)) {
    std::fprintf(stderr, "view2_bench: %s\n", qPrintable(error));
    n.dm.Close();
    return false;
  }
  std::printf("network of %d ATMs: reused from %s\n", o.atms, qPrintable(n.name));
  return true;
}

bool fillNetwork(TNetwork& n, const platform::dataloader::TNetworkOptions& o) {
  platform::ado::Connection installer;
  if (n.keep && installer.open(n.server))
    installer.execute("drop database if exists \"" + n.name + "\" with (force)");
  QString connection = n.server;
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
  // As a database stands after the loader has written and the server has
  // vacuumed: the visibility of the rows does not depend on when
  // autovacuum happened to run.
  if (!sim.Populate(o, &error) || !n.dm.cBase().execute("vacuum analyze", &error) ||
      !n.dm.cBase().execute("comment on database \"" + n.name + "\" is '" + fillMark(o) + "'",
                            &error)) {
    std::fprintf(stderr, "view2_bench: %s\n", qPrintable(error));
    return false;
  }
  const auto& c = sim.Counts();
  std::printf("network of %d ATMs: %lld failures, %lld causes, %lld alarms, %lld files\n", o.atms,
              static_cast<long long>(c.failures), static_cast<long long>(c.causes),
              static_cast<long long>(c.alarms), static_cast<long long>(c.files));
  return true;
}

// With ZRN_BENCH_KEEP set, each network lives in a database named after its
// size that stays after the run, and the next such run uses it as it is.
QString bestSql();

// Why a load failed: the panel logs it (text 190) and says only that it did.
QString lastLogEntry() {
  const QFileInfo base(Globals().LogBase);
  QString last;
  for (const QFileInfo& f : base.dir().entryInfoList({base.fileName() + "_*.log"}, QDir::Files)) {
    QFile file(f.filePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    // An entry ends in CR LF; its text may hold line feeds of its own.
    for (const QString& entry : QString::fromUtf8(file.readAll()).split("\r\n"))
      if (!entry.trimmed().isEmpty()) last = entry.simplified();
  }
  return last.isEmpty() ? QString("nothing in the log") : last;
}

bool makeNetwork(TNetwork& n, const QString& server, int atms, bool keep) {
  n.server = server;
  n.keep = keep;
  platform::dataloader::TNetworkOptions o;
  o.seed = 2026;
  o.atms = atms;
  o.days = 365;
  n.name = keep ? QString("zrn_bench_view2_%1").arg(atms)
                : "zrn_bench_" + QUuid::createUuid().toString(QUuid::Id128).left(12);
  if (!(keep && reuseNetwork(n, o)) && !fillNetwork(n, o)) return false;
  // Both readings are ready before the runs, which may come in any order:
  // the panel has loaded once (the time of the data, the session's
  // functions) and the fastest reading is prepared.
  n.logic = std::make_unique<TView2Logic>(n.dm);
  n.best = std::make_unique<QSqlQuery>(n.dm.cBase().database());
  n.best->setForwardOnly(true);
  switch (n.logic->LoadObj()) {
    case TView2Logic::TLoad::Loaded:
      break;
    case TView2Logic::TLoad::NotConnected:
      std::fprintf(stderr, "view2_bench: the panel's first load: not connected\n");
      return false;
    case TView2Logic::TLoad::Failed:
      std::fprintf(stderr, "view2_bench: the panel's first load failed: %s\n",
                   qPrintable(lastLogEntry()));
      return false;
  }
  if (!n.best->prepare(bestSql())) {
    std::fprintf(stderr, "view2_bench: the fastest reading: %s\n",
                 qPrintable(n.best->lastError().text()));
    return false;
  }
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

// The fastest reading of the same tiles we know, without the panel's table:
// one statement, prepared once and run with the bound as a parameter, that
// reads only the rows that light anything (open failures, causes and
// alarms, alarms answered after the bound, files to watch), each through a
// partial or covering index that holds what it needs of them, and the
// objects in name order from the covering index, numbered as they come
// from it, without sorting them again. It sends every tile's position, id
// and name, and the values only of the tiles that show something.
const char* const kBestSql =
    "with repeated as materialized (select d.id from (select id,"
    " ac_id = lag(ac_id) over (order by ac_id, id) as again from atm_list) as d where d.again),"
    " a as (select ac_id"
    "%1"
    " from (select ac_id, c_id, ht_id, fc_id, cast(null as timestamp) as closedate"
    " from fail_atm_alarm where closedate is null union all"
    " select ac_id, c_id, ht_id, fc_id, closedate from fail_atm_alarm"
    " where closedate > cast(:since as timestamp)) as faa group by ac_id),"
    " s as (select distinct on (fa.ac_id, fc.c_id) fa.ac_id, fc.c_id,"
    " case when exists (select 1 from fail_atm_alarm x where x.closedate is null and"
    " x.fc_id=fc.fc_id) then fc.fc_id else -fc.fc_id end as v"
    " from fail_atm fa join fail_cause fc on fc.fa_id=fa.fa_id and fc.ed='30000101'"
    " and fc.c_id in (1,2,3,4,5,6,20,21) where fa.ed='30000101'"
    " order by fa.ac_id, fc.c_id, fc.bd, fc.fc_id),"
    " ss as (select ac_id%2 from s group by ac_id),"
    " w as (select ac_id, count(*) as n from fail_data where ds_id=2 group by ac_id),"
    " lit as (select coalesce(a.ac_id, ss.ac_id, w.ac_id) as ac_id,"
    " concat_ws(',', coalesce(w.n, 0)%3%4) as v"
    " from a full join ss on ss.ac_id=a.ac_id full join w"
    " on w.ac_id=coalesce(a.ac_id, ss.ac_id))"
    " select o.ac_id, o.name, o.id, lit.v from (select * from (select ac_id, name, shown,"
    " cast(count(*) filter (where shown) over (order by name, ac_id rows unbounded preceding) - 1"
    " as integer) as id from (select ac_id, name, (ac_id not in (select ai_ac_id from atm_ignore)"
    " and id not in (select id from repeated)) as shown from atm_list) as s) as n"
    " where n.shown) as o left join lit on lit.ac_id=o.ac_id";

QString bestSql() {
  const char* const cats[] = {"(c_id between 7 and 18) and c_id not in (11,12,15,16,17,18)",
                              "c_id=11",
                              "c_id=12 and ht_id in (200,202,203,204,206,213)",
                              "c_id=12 and not (ht_id in (200,202,203,204,206,213))",
                              "c_id=15",
                              "c_id=16",
                              "c_id=17",
                              "c_id=18"};
  // Of the alarms read, those with a close date are the ones answered
  // after the bound.
  QString aggregates, columns;
  for (int i = 0; i < 8; ++i) {
    aggregates += QString(
                      ", bool_or(closedate is null and %1) as h%2"
                      ", min(fc_id) filter (where closedate is null and %1) as o%2"
                      ", bool_or(closedate is not null and %1) as r%2"
                      ", min(fc_id) filter (where closedate is not null and %1) as a%2")
                      .arg(cats[i])
                      .arg(i);
    columns += QString(
                   ", coalesce(case when a.h%1 and (a.o%1 is null or a.o%1<>0) then a.o%1"
                   " when a.r%1 then -a.a%1 end, 0)")
                   .arg(i);
  }
  QString slotColumns, slotAggregates;
  for (int c : {1, 2, 20, 3, 4, 21, 5, 6}) {
    slotColumns += QString(", coalesce(ss.s%1, 0)").arg(c);
    slotAggregates += QString(", max(v) filter (where c_id=%1) as s%1").arg(c);
  }
  return QString(kBestSql).arg(aggregates, slotAggregates, columns, slotColumns);
}

// The tiles by the fastest reading; q is the prepared statement, kept from
// one reading to the next.
std::vector<TATMParam> bestTiles(QSqlQuery& q, const QDateTime& displayTime) {
  std::vector<TATMParam> out;
  q.bindValue(":since", Glb::DateTimeToSQL(displayTime.addSecs(-300)));
  if (!q.exec()) {
    std::fprintf(stderr, "view2_bench: %s\n", qPrintable(q.lastError().text()));
    return out;
  }
  while (q.next()) {
    const int id = q.value(2).toInt();
    if (id < 0) return {};
    if (static_cast<size_t>(id) >= out.size()) out.resize(id + 1);
    TATMParam& t = out[id];
    t.AcId = q.value(0).toInt();
    t.ObjectName = q.value(1).toString();
    const QVariant lit = q.value(3);
    if (!lit.isNull()) {
      qint32* fields[] = {&t.HasToWatch, &t.IsSensor, &t.TermWrn, &t.UPS,    &t.UPSFail, &t.Hdwr,
                          &t.SKD,        &t.OPS,      &t.Sensors, &t.Cause1, &t.Cause2,  &t.Cause20,
                          &t.Cause3,     &t.Cause4,   &t.Cause21, &t.Cause5, &t.Cause6};
      const QStringList values = lit.toString().split(',');
      for (int i = 0; i < values.size() && i < 17; ++i) *fields[i] = values[i].toInt();
    }
  }
  q.finish();
  return out;
}

bool sameTiles(const std::vector<TATMParam>& a, const std::vector<TATMParam>& b) {
  if (a.size() != b.size()) return false;
  const qint32 TATMParam::*fields[] = {
      &TATMParam::Cause1,   &TATMParam::Cause2,    &TATMParam::Cause20, &TATMParam::Cause3,
      &TATMParam::Cause4,   &TATMParam::Cause21,   &TATMParam::Cause5,  &TATMParam::Cause6,
      &TATMParam::IsSensor, &TATMParam::TermWrn,   &TATMParam::UPS,     &TATMParam::UPSFail,
      &TATMParam::Hdwr,     &TATMParam::SKD,       &TATMParam::OPS,     &TATMParam::Sensors,
      &TATMParam::AcId,     &TATMParam::HasToWatch};
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].ObjectName != b[i].ObjectName) return false;
    for (auto f : fields)
      if (a[i].*f != b[i].*f) return false;
  }
  return true;
}

void fastestReading(benchmark::State& state, TNetwork* n, int atms) {
  const QDateTime time = n->logic->DisplayTime();
  // Planned once for every run: the plan for any bound is the one the index
  // of answered alarms serves, so the server need not plan it again for
  // each value; and without parallel workers, whose start costs more than
  // the reading at these sizes. The panel's load reads through a function
  // that carries the same two settings.
  QSqlQuery session(n->dm.cBase().database());
  if (!session.exec("set plan_cache_mode = force_generic_plan") ||
      !session.exec("set max_parallel_workers_per_gather = 0"))
    state.SkipWithError(qPrintable(session.lastError().text()));
  size_t tiles = 0;
  for (auto _ : state) {
    auto result = bestTiles(*n->best, time);
    tiles = result.size();
    benchmark::DoNotOptimize(result);
  }
  session.exec("reset plan_cache_mode");
  session.exec("reset max_parallel_workers_per_gather");
  state.counters["statements"] = 1;
  state.counters["tiles"] = static_cast<double>(tiles);
  (void)atms;
}

// The tiles of LoadObj, of the fastest reading and of the panel's rules as
// the tests read them literally, after the runs: false when they differ.
bool sameTilesEverywhere(TNetwork& n, int atms) {
  if (n.logic->LoadObj() != TView2Logic::TLoad::Loaded) return false;
  const QDateTime time = n.logic->DisplayTime();
  const auto oracle = View2OracleTiles(n.dm.cBase().database(), time, false);
  const bool same = !oracle.empty() && sameTiles(n.logic->Tiles(), bestTiles(*n.best, time)) &&
                    sameTiles(n.logic->Tiles(), oracle);
  std::printf("%d ATMs: LoadObj, the fastest reading and the rules give %s tiles\n", atms,
              same ? "the same" : "different");
  return same;
}

// Keeps the time per iteration of every run for the ratio: the median of
// the repetitions when there are several, else the one run's.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.iterations == 0 || !(median || r.run_type == Run::RT_Iteration)) continue;
      const std::string name = r.run_name.function_name;
      const int size = std::atoi(name.substr(name.find('/') + 1).c_str());
      const int kind = name.rfind("LoadObj", 0) == 0 ? 0 : 1;
      if (median) {
        gSeconds[kind][size] = r.GetAdjustedRealTime() / 1000;  // the unit is ms
        gMedian[kind][size] = true;
      } else if (!gMedian[kind].value(size)) {
        gSeconds[kind][size] = r.real_accumulated_time / static_cast<double>(r.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // glibc moves its trim and mmap thresholds after each large free, so a
  // reading that builds a tile list of 100 kB or more would pay page faults
  // or not depending on what ran before it. Fixed thresholds keep the heap,
  // for both readings alike.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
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

  const bool keep = !qEnvironmentVariable("ZRN_BENCH_KEEP").isEmpty();
  std::vector<std::unique_ptr<TNetwork>> networks;
  for (int atms : sizes) {
    auto n = std::make_unique<TNetwork>();
    if (!makeNetwork(*n, QString::fromUtf8(server), atms, keep)) return 1;
    benchmark::RegisterBenchmark(("LoadObj/" + std::to_string(atms)).c_str(), loadObj, n.get(),
                                 atms)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("FastestReading/" + std::to_string(atms)).c_str(), fastestReading,
                                 n.get(), atms)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    networks.push_back(std::move(n));
  }
  // Unless told otherwise, each reading runs nine times, the two readings'
  // runs in a random order, and the ratio is of their medians: a machine
  // that is slower for a while slows both alike.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=9";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  bool told = false;
  for (int i = 1; i < argc; ++i)
    told = told || QByteArray(argv[i]).startsWith("--benchmark_repetitions");
  if (!told) {
    args.insert(args.begin() + 1, interleaving);
    args.insert(args.begin() + 1, repetitions);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bool same = true;
  for (size_t i = 0; i < networks.size(); ++i)
    same = sameTilesEverywhere(*networks[i], sizes[int(i)]) && same;
  for (int atms : sizes)
    if (gSeconds[0].contains(atms) && gSeconds[1].contains(atms) && gSeconds[1][atms] > 0)
      std::printf("%d ATMs: LoadObj %.1f ms, fastest reading %.1f ms, ratio %.2f\n", atms,
                  gSeconds[0][atms] * 1000, gSeconds[1][atms] * 1000,
                  gSeconds[0][atms] / gSeconds[1][atms]);
  networks.clear();
  setI18n(nullptr);
  return same ? 0 : 1;
}
