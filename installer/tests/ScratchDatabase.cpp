#include "ScratchDatabase.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtEndian>

#include "TestServer.h"
#include "ado/Connection.h"
#include "uDbScripts.h"

namespace {

constexpr const char* kLanguage = "RU";

// Named after what the scripts hold, so that a changed script makes a new
// template and an old one is never taken for it.
QString templateName() {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (const char* file : {"dbscript.sql", "dbscript_data.sql", "dbscript_data_atm.sql"}) {
    QFile f(QStringLiteral(ZRN_DB_FOLDER "/") + file);
    if (f.open(QIODevice::ReadOnly)) hash.addData(f.readAll());
    hash.addData(QByteArray("\0", 1));
  }
  hash.addData(kLanguage);
  return "zrn_template_" + QString::fromLatin1(hash.result().toHex().left(16));
}

bool databaseExists(platform::ado::Connection& c, const QString& name, bool* exists,
                    QString* error) {
  QSqlQuery q(c.database());
  q.prepare("select 1 from pg_database where datname = :name");
  q.bindValue(":name", name);
  if (!q.exec()) {
    *error = q.lastError().text();
    return false;
  }
  *exists = q.next();
  return true;
}

// Runs the scripts once per server into a template that takes no
// connections (so that nothing, autovacuum included, blocks a copy). Tests
// of the scripts themselves run them afresh; the other tests need only
// their result. The advisory lock keeps parallel tests from making it twice.
bool ensureTemplate(const QString& server, const QString& name, QString* error) {
  platform::ado::Connection lock;
  if (!lock.open(server, error)) return false;
  const QByteArray key = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
  const qint64 lockKey = qFromBigEndian<qint64>(key.constData());
  if (!lock.execute(QString("select pg_advisory_lock(%1)").arg(lockKey), error)) return false;
  bool exists = false;
  if (!databaseExists(lock, name, &exists, error)) return false;
  if (exists) return true;

  // Made under another name and renamed when whole: a run that died halfway
  // leaves no template behind that looks finished.
  const QString building = name + "_part";
  {
    platform::ado::Connection installer;
    QString connection = server;
    const TScriptOutcome out = TDbScripts(installer, ZRN_DB_FOLDER).run(building, connection, kLanguage);
    installer.close();
    if (!out.ok) {
      *error = "the database scripts failed: " + out.message;
      platform::testing::dropDatabase(building);
      return false;
    }
  }
  const QString quotedBuilding = quotedIdentifier(building);
  const QString quoted = quotedIdentifier(name);
  return lock.execute("alter database " + quotedBuilding + " rename to " + quoted, error) &&
         lock.execute("alter database " + quoted + " with allow_connections false is_template true",
              error);
}

// A copy of the template under the test's own name, with the comment the
// scripts give a database (comments are not copied).
bool cloneTemplate(const QString& server, const QString& tmpl, const QString& name,
                   QString* error) {
  platform::ado::Connection c;
  if (!c.open(server, error)) return false;
  const QString create = "create database " + quotedIdentifier(name) + " template " +
                         quotedIdentifier(tmpl) + " strategy wal_log";
  // A session still leaving the template (the one that renamed it) makes
  // the server refuse a copy for a moment.
  for (int attempt = 0;; ++attempt) {
    if (c.execute(create, error)) break;
    if (attempt >= 50 || !error->contains("being accessed by other users")) return false;
    QThread::msleep(100);
  }
  return c.execute("comment on database " + quotedIdentifier(name) +
                       " is 'Monitor ZRN console database; collation " +
                       collationForLanguage(kLanguage) + "'",
                   error);
}

}  // namespace

TScratchDatabase::TScratchDatabase(const QString& prefix)
    : name_(platform::testing::uniqueDatabaseName(prefix)) {
  const QString server = platform::testing::testServerConnection();
  if (server.isEmpty()) return;
  const QString tmpl = templateName();
  QString error;
  if (!ensureTemplate(server, tmpl, &error) || !cloneTemplate(server, tmpl, name_, &error)) {
    ADD_FAILURE() << "the test database was not made: " << error.toStdString();
    return;
  }
  ok_ = true;
  connection_ = server + ";Initial Catalog=" + name_;
}

TScratchDatabase::TScratchDatabase(const QString& prefix, const QString& server)
    : name_(platform::testing::uniqueDatabaseName(prefix)), dropAtEnd_(false) {
  platform::ado::Connection installer;
  QString connection = server;
  const TScriptOutcome out = TDbScripts(installer, ZRN_DB_FOLDER).run(name_, connection, kLanguage);
  ok_ = out.ok;
  if (!ok_) ADD_FAILURE() << "the database scripts failed: " << out.message.toStdString();
  connection_ = connection;
}

TScratchDatabase::~TScratchDatabase() {
  if (dropAtEnd_) platform::testing::dropDatabase(name_);
}
