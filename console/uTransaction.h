#pragma once
// A transaction on a connection that rolls back unless committed: a change
// of several rows happens whole or not at all. GUI thread (the
// connection's).

#include <QSqlDatabase>

#include "uGlobal.h"

class TTransactionGuard {
 public:
  // EConsoleError when the transaction cannot begin.
  explicit TTransactionGuard(QSqlDatabase db) : db_(std::move(db)) {
    if (!db_.transaction()) throw EConsoleError(Glb::SqlErrorText(db_));
  }
  ~TTransactionGuard() {
    if (!done_) db_.rollback();
  }
  TTransactionGuard(const TTransactionGuard&) = delete;
  TTransactionGuard& operator=(const TTransactionGuard&) = delete;
  // EConsoleError when the commit fails (then it is rolled back).
  void commit() {
    if (!db_.commit()) throw EConsoleError(Glb::SqlErrorText(db_));
    done_ = true;
  }

 private:
  QSqlDatabase db_;
  bool done_ = false;
};
