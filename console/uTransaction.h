#pragma once
// A transaction on a connection that rolls back unless committed: a change
// of several rows happens whole or not at all. A guard made while another
// is open on the same connection joins it as a savepoint, so its commit
// lands only with the outer one and its rollback undoes only its own part.
// GUI thread (the connection's).

#include <QSqlDatabase>
#include <QString>

#include "uGlobal.h"

class TTransactionGuard {
 public:
  // EConsoleError when the transaction (or savepoint) cannot begin.
  explicit TTransactionGuard(QSqlDatabase db);
  ~TTransactionGuard();
  TTransactionGuard(const TTransactionGuard&) = delete;
  TTransactionGuard& operator=(const TTransactionGuard&) = delete;
  // EConsoleError when the commit fails (then it is rolled back).
  void commit();
  // Whether a guard is open on the connection of db.
  static bool IsOpen(const QSqlDatabase& db);

 private:
  bool run(const QString& sql, QString& error);

  QSqlDatabase db_;
  QString savepoint_;  // empty for the outermost guard
  bool done_ = false;
};
