#pragma once
// Test helper: the private PostgreSQL server that scripts/test (or .ci/run)
// started, named by the ADO connection string in ZRN_TEST_CONNECTION, and
// scratch databases on it. Thread: the test's thread.

#include <QString>

namespace platform::testing {

inline constexpr const char* kTestConnectionVariable = "ZRN_TEST_CONNECTION";

// The server connection string (no catalog). Fails the current test with a
// clear message when the variable is not set.
QString testServerConnection();

// A new, unique database name with the given prefix.
QString uniqueDatabaseName(const QString& prefix);

// Runs statements that need no catalog (create/drop database) on the
// maintenance database. False with the error in *error.
bool execOnServer(const QString& sql, QString* error = nullptr);

// Drops a database, ending its sessions first. Errors are ignored.
void dropDatabase(const QString& name);

// The server connection string with the catalog set.
QString connectionFor(const QString& database);

// A server of the test's own (scripts/db in a temporary folder), for tests
// that stop and start the server under a running program. Stopped and
// removed when destroyed. Thread: the test's thread.
class TPrivateServer {
 public:
  TPrivateServer();
  ~TPrivateServer();
  TPrivateServer(const TPrivateServer&) = delete;
  TPrivateServer& operator=(const TPrivateServer&) = delete;

  // Started; otherwise error() says why.
  bool ok() const { return !connection_.isEmpty(); }
  const QString& error() const { return error_; }
  // The server connection string (no catalog).
  const QString& connectionString() const { return connection_; }
  bool stop();
  bool start();

 private:
  bool run(const QString& command, QString* out);

  QString folder_;
  QString connection_;
  QString error_;
};

}  // namespace platform::testing
