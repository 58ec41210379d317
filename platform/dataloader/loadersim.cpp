// loadersim: the outside data loader's stand-in on the command line.
// Populates a new network unless --no-populate, then runs load cycles: N of
// them, or as many as fit in N seconds of real time, one every interval.
#include "LoaderSim.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <cstdio>

#include "ado/Connection.h"

namespace {

// The defaults in parentheses are copied by hand from TNetworkOptions and the variables in main;
// change them together.
const char kUsage[] =
    "usage: loadersim --connection \"<ADO string with catalog>\" [options]\n"
    "  Fills the console's database with a network of ATMs and their failures,\n"
    "  then runs load cycles as the outside loader does.\n"
    "  --seed N             random seed of the network (1)\n"
    "  --atms N             number of ATMs (100)\n"
    "  --days N             days of history before the last load (365)\n"
    "  --mean-gap-days X    mean time between two failures of one ATM (4)\n"
    "  --ignore N           ATMs the operator has set aside (atm_ignore) (0)\n"
    "  --last-load \"yyyy-MM-dd hh:mm:ss\"  time of the latest load (2026-06-30 12:00:00)\n"
    "  --no-populate        keep the network, only run load cycles\n"
    "  --steps N            run N load cycles\n"
    "  --run-seconds N      run load cycles for N seconds of real time\n"
    "  --step-seconds N     load time each cycle covers (60); it runs ahead of the\n"
    "                       clock when larger than the interval\n"
    "  --interval-ms N      real time between cycles with --run-seconds (1000)\n"
    "  --help               this text\n";

// Failed work exits with 1 and a bad command line with 2, so a calling script can tell them apart.
int fail(const QString& text) {
  std::fprintf(stderr, "loadersim: %s\n", qPrintable(text));
  return 1;
}

int usage(const QString& text) {
  std::fprintf(stderr, "loadersim: %s\n%s", qPrintable(text), kUsage);
  return 2;
}

// Accepts 0 to 2147483647. On text that is not a number out becomes 0, so the result must be
// checked before out is used.
bool number(const QString& text, int& out) {
  bool ok = false;
  out = text.toInt(&ok);
  return ok && out >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  platform::dataloader::TNetworkOptions o;
  QString connection;
  bool populate = true;
  int steps = 0, runSeconds = 0, stepSeconds = 60, intervalMs = 1000;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--no-populate") {
      populate = false;
      continue;
    }
    // Options without a value have been handled above; whatever gets past here takes the next
    // argument as its value.
    if (!a.startsWith("--")) return usage("unexpected argument " + a);
    if (i + 1 >= args.size()) return usage("missing value after " + a);
    const QString v = args[++i];
    // Set by number() for the options that take a whole number. That check comes before their
    // names are compared, so an unknown option with a word as its value is reported as a bad
    // number.
    int n = 0;
    if (a == "--connection")
      connection = v;
    else if (a == "--last-load") {
      o.lastLoad = QDateTime::fromString(v, "yyyy-MM-dd hh:mm:ss");
      if (!o.lastLoad.isValid()) return usage("bad --last-load: " + v);
    } else if (a == "--mean-gap-days") {
      bool ok = false;
      o.meanGapDays = v.toDouble(&ok);
      // A gap of zero would leave at most a minute between two failures of an ATM.
      if (!ok || o.meanGapDays <= 0) return usage("bad --mean-gap-days: " + v);
    } else if (!number(v, n))
      return usage("bad number for " + a + ": " + v);
    else if (a == "--seed")
      o.seed = static_cast<quint32>(n);
    else if (a == "--atms")
      o.atms = n;
    else if (a == "--days")
      o.days = n;
    else if (a == "--ignore")
      o.ignored = n;
    else if (a == "--steps")
      steps = n;
    else if (a == "--run-seconds")
      runSeconds = n;
    else if (a == "--step-seconds")
      stepSeconds = n;
    else if (a == "--interval-ms")
      intervalMs = n;
    else
      return usage("unknown argument " + a);
  }
  // Checked after the loop so that --help works without a connection.
  if (connection.isEmpty()) return usage("--connection is required");
  platform::ado::Connection c;
  QString error;
  if (!c.open(connection, &error)) return fail(error);
  // sim keeps a reference to c, so c must be declared first and outlive it.
  platform::dataloader::TLoaderSim sim(c);
  if (populate && !sim.Populate(o, &error)) return fail(error);
  QElapsedTimer clock;
  // Started after Populate, so --run-seconds covers only the load cycles.
  clock.start();
  // With both limits given, the loop goes on until both are used up; with neither, no cycle runs.
  // 1000LL keeps the product from overflowing int for long runs.
  for (int i = 0;
       (steps > 0 && i < steps) || (runSeconds > 0 && clock.elapsed() < runSeconds * 1000LL); ++i) {
    // The seed stays the same because Step mixes in the load time. A failed cycle ends the run,
    // but the cycles before it are already committed.
    if (!sim.Step(o.seed, stepSeconds, &error)) return fail(error);
    // The pause comes on top of the time the cycle took, so 1000 ms gives somewhat less than one
    // cycle a second. With --steps alone there is no pause.
    if (runSeconds > 0) QThread::msleep(static_cast<unsigned long>(intervalMs));
  }
  // Totals of Populate and all cycles together; with --no-populate, of the cycles only.
  const auto& n = sim.Counts();
  std::printf(
      "atms %lld ignored %lld failures %lld causes %lld devices %lld alarms %lld files %lld "
      "closed %lld\n",
      static_cast<long long>(n.atms), static_cast<long long>(n.ignored),
      static_cast<long long>(n.failures),
      static_cast<long long>(n.causes), static_cast<long long>(n.devices),
      static_cast<long long>(n.alarms), static_cast<long long>(n.files),
      static_cast<long long>(n.closed));
  return 0;
}
