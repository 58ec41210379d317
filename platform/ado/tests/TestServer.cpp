#include "TestServer.h"

#include <gtest/gtest.h>

#include <QUuid>
#include <cstdlib>

#include "ado/Connection.h"
#include "ado/ConnectionString.h"

namespace platform::testing {

QString testServerConnection() {
  const char* env = std::getenv(kTestConnectionVariable);
  if (env == nullptr || *env == '\0') {
    ADD_FAILURE() << kTestConnectionVariable
                  << " is not set: run the tests with scripts/test, or start a server with "
                     "`scripts/db start <folder>` and export its connection string";
    return QString();
  }
  return QString::fromUtf8(env);
}

QString uniqueDatabaseName(const QString& prefix) {
  return prefix + "_" + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

bool execOnServer(const QString& sql, QString* error) {
  platform::ado::Connection c;
  if (!c.open(testServerConnection(), error)) return false;
  return c.execute(sql, error);
}

void dropDatabase(const QString& name) {
  QString quoted = name;
  quoted.replace('"', "\"\"");
  execOnServer("drop database if exists \"" + quoted + "\" with (force)");
}

QString connectionFor(const QString& database) {
  auto cs = platform::ado::ConnectionString::parse(testServerConnection());
  cs.set("Initial Catalog", database);
  return cs.toString();
}

}  // namespace platform::testing
