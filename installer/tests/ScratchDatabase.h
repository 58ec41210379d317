#pragma once
// Test helper: a console database as the installer's scripts make it, on the
// test server, dropped again when the object goes. On the test server it is a
// copy of a template that the scripts fill once per server and script
// version. Meant to live for a test suite. Thread: the test's thread.

#include <QString>

class TScratchDatabase {
 public:
  // Fails the current test (ADD_FAILURE) when the scripts do not run.
  explicit TScratchDatabase(const QString& prefix);
  // On another server (its connection string without a catalog), which
  // takes the database with it when it goes: nothing is dropped.
  TScratchDatabase(const QString& prefix, const QString& server);
  ~TScratchDatabase();
  TScratchDatabase(const TScratchDatabase&) = delete;
  TScratchDatabase& operator=(const TScratchDatabase&) = delete;

  bool ok() const { return ok_; }
  const QString& name() const { return name_; }
  // The ADO connection string of the database.
  const QString& connectionString() const { return connection_; }

 private:
  QString name_;
  QString connection_;
  bool ok_ = false;
  bool dropAtEnd_ = true;
};
