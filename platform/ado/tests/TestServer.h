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

}  // namespace platform::testing
