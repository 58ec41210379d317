// loadersim: the outside data loader's stand-in on the command line.
//   loadersim --connection "<ADO string>" [--seed N] [--atms N] [--days N]
//             [--last-load "yyyy-MM-dd hh:mm:ss"] [--no-populate]
//             [--steps N | --run-seconds N] [--step-seconds N] [--interval-ms N]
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

int fail(const QString& text) {
  std::fprintf(stderr, "loadersim: %s\n", qPrintable(text));
  return 1;
}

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
    if (a == "--no-populate") {
      populate = false;
      continue;
    }
    if (i + 1 >= args.size()) return fail("missing value after " + a);
    const QString v = args[++i];
    int n = 0;
    if (a == "--connection")
      connection = v;
    else if (a == "--last-load") {
      o.lastLoad = QDateTime::fromString(v, "yyyy-MM-dd hh:mm:ss");
      if (!o.lastLoad.isValid()) return fail("bad --last-load: " + v);
    } else if (!number(v, n))
      return fail("bad number for " + a + ": " + v);
    else if (a == "--seed")
      o.seed = static_cast<quint32>(n);
    else if (a == "--atms")
      o.atms = n;
    else if (a == "--days")
      o.days = n;
    else if (a == "--steps")
      steps = n;
    else if (a == "--run-seconds")
      runSeconds = n;
    else if (a == "--step-seconds")
      stepSeconds = n;
    else if (a == "--interval-ms")
      intervalMs = n;
    else
      return fail("unknown argument " + a);
  }
  if (connection.isEmpty()) return fail("--connection is required");
  platform::ado::Connection c;
  QString error;
  if (!c.open(connection, &error)) return fail(error);
  platform::dataloader::TLoaderSim sim(c);
  if (populate && !sim.Populate(o, &error)) return fail(error);
  QElapsedTimer clock;
  clock.start();
  for (int i = 0;
       (steps > 0 && i < steps) || (runSeconds > 0 && clock.elapsed() < runSeconds * 1000LL); ++i) {
    if (!sim.Step(o.seed, stepSeconds, &error)) return fail(error);
    if (runSeconds > 0) QThread::msleep(static_cast<unsigned long>(intervalMs));
  }
  const auto& n = sim.Counts();
  std::printf(
      "atms %lld failures %lld causes %lld devices %lld alarms %lld files %lld closed %lld\n",
      static_cast<long long>(n.atms), static_cast<long long>(n.failures),
      static_cast<long long>(n.causes), static_cast<long long>(n.devices),
      static_cast<long long>(n.alarms), static_cast<long long>(n.files),
      static_cast<long long>(n.closed));
  return 0;
}
