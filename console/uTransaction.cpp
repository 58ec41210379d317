#include "uTransaction.h"

#include <QHash>
#include <QSqlQuery>

namespace {

// Guards open per connection name; a connection belongs to one thread.
QHash<QString, int>& openGuards() {
  thread_local QHash<QString, int> open;
  return open;
}

}  // namespace

TTransactionGuard::TTransactionGuard(QSqlDatabase db) : db_(std::move(db)) {
  const int open = openGuards().value(db_.connectionName());
  if (open == 0) {
    // A second BEGIN would only warn, and the inner COMMIT would end the outer.
    if (!db_.transaction()) throw EConsoleError(Glb::SqlErrorText(db_));
  } else {
    QString error;
    const QString name = QString("guard_%1").arg(open);
    if (!run("savepoint " + name, error)) throw EConsoleError(error);
    savepoint_ = name;
  }
  openGuards()[db_.connectionName()] = open + 1;
}

TTransactionGuard::~TTransactionGuard() {
  QString error;
  if (!done_) {
    if (savepoint_.isEmpty())
      db_.rollback();
    else
      run("rollback to savepoint " + savepoint_, error);
  }
  const QString name = db_.connectionName();
  if (--openGuards()[name] <= 0) openGuards().remove(name);
}

bool TTransactionGuard::IsOpen(const QSqlDatabase& db) {
  return openGuards().value(db.connectionName()) > 0;
}

void TTransactionGuard::commit() {
  QString error;
  if (savepoint_.isEmpty()) {
    if (!db_.commit()) throw EConsoleError(Glb::SqlErrorText(db_));
  } else if (!run("release savepoint " + savepoint_, error)) {
    throw EConsoleError(error);
  }
  done_ = true;
}

bool TTransactionGuard::run(const QString& sql, QString& error) {
  QSqlQuery q(db_);
  if (q.exec(sql)) return true;
  error = Glb::SqlErrorText(q);
  return false;
}
