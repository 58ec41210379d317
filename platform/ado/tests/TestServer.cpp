/*
 * Gives tests their server: the shared one named by an environment variable, with helpers that
 * create and drop databases on it, or a private one run through a script. Each execOnServer() call
 * opens a connection of its own.
 */
#include "TestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QUuid>
#include <cstdlib>

#include "ado/Connection.h"
#include "ado/ConnectionString.h"

namespace platform::testing {

QString testServerConnection() {
  const char* env = std::getenv(kTestConnectionVariable);
  if (env == nullptr || *env == '\0') {
    // Records the failure without ending the test, since GoogleTest's fatal checks cannot be used
    // in a function that returns a value; callers go on with an empty string.
    ADD_FAILURE() << kTestConnectionVariable
                  << " is not set: run the tests with scripts/test, or start a server with "
                     "`scripts/db start <folder>` and export its connection string";
    return QString();
  }
  return QString::fromUtf8(env);
}

QString uniqueDatabaseName(const QString& prefix) {
  // Adds 13 characters, so a prefix of up to 50 bytes stays within PostgreSQL's limit of 63 for a
  // name.
  return prefix + "_" + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

bool execOnServer(const QString& sql, QString* error) {
  platform::ado::Connection c;
  if (!c.open(testServerConnection(), error)) return false;
  return c.execute(sql, error);
}

void dropDatabase(const QString& name) {
  QString quoted = name;
  // A quote inside a quoted name is doubled: a"b becomes "a""b".
  quoted.replace('"', "\"\"");
  execOnServer("drop database if exists \"" + quoted + "\" with (force)");
}

QString connectionFor(const QString& database) {
  auto cs = platform::ado::ConnectionString::parse(testServerConnection());
  cs.set("Initial Catalog", database);
  return cs.toString();
}

TPrivateServer::TPrivateServer() {
  // Under /tmp, where the server's own user can reach it when tests run as root.
  const QString base = QDir::tempPath() + "/zrn-private-pg-" + QUuid::createUuid().toString(QUuid::Id128);
  if (!QDir().mkpath(base)) {
    error_ = "cannot make " + base;
    return;
  }
  // Set only once the folder exists; the destructor takes an empty folder_ as nothing to stop or
  // remove.
  folder_ = base;
  QString out;
  if (run("start", &out)) connection_ = out.trimmed();
}

TPrivateServer::~TPrivateServer() {
  if (folder_.isEmpty()) return;
  // Stops the server before its folder is removed from under it.
  run("stop", nullptr);
  QDir(folder_).removeRecursively();
}

bool TPrivateServer::stop() { return run("stop", nullptr); }

bool TPrivateServer::start() { return run("start", nullptr); }

bool TPrivateServer::run(const QString& command, QString* out) {
  QProcess db;
  db.start(QStringLiteral(ZRN_DB_SCRIPT), {command, folder_});
  // Waits up to 60 seconds; false also when the script could not be started.
  const bool finished = db.waitForFinished(60000);
  if (out != nullptr) *out = QString::fromUtf8(db.readAllStandardOutput());
  if (finished && db.exitStatus() == QProcess::NormalExit && db.exitCode() == 0) return true;
  error_ = "scripts/db " + command + " failed: " + QString::fromUtf8(db.readAllStandardError());
  return false;
}

}  // namespace platform::testing
