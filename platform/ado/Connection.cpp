#include "ado/Connection.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlDriver>
#include <QTimeZone>
#include <QUuid>
#include <libpq-fe.h>

#include "ado/ConnectionString.h"

namespace platform::ado {

namespace {

QString errorText(const QSqlError& e) {
  QString db = e.databaseText().trimmed();
  QString drv = e.driverText().trimmed();
  if (db.isEmpty()) return drv;
  if (drv.isEmpty()) return db;
  return db + " (" + drv + ")";
}

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

// The POSIX rule a zone file of version 2 or later ends with, between two
// newlines: the zone's offsets and its daylight-saving changes as they
// stand now. Empty when there is no such file or rule.
QString zoneFileRule(const QByteArray& id) {
  static const QRegularExpression plainId(R"(^[A-Za-z0-9_+-]+(/[A-Za-z0-9_+-]+)*$)");
  if (!plainId.match(QString::fromLatin1(id)).hasMatch()) return QString();
  QStringList folders;
  if (const QString own = qEnvironmentVariable("TZDIR"); !own.isEmpty()) folders << own;
  folders << "/usr/share/zoneinfo";
  for (const QString& folder : folders) {
    QFile file(folder + '/' + QString::fromLatin1(id));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray data = file.read(1 << 20);
    if (!data.startsWith("TZif") || data.size() < 6 || data.at(4) < '2' || !data.endsWith('\n'))
      return QString();
    const qsizetype start = data.lastIndexOf('\n', data.size() - 2);
    return start < 0 ? QString() : QString::fromLatin1(data.mid(start + 1, data.size() - start - 2));
  }
  return QString();
}

}  // namespace

QStringList sessionZoneNames(const QTimeZone& zone) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  if (!zone.isValid()) return {QString::number(now.toLocalTime().offsetFromUtc() / 3600.0)};
  QStringList names{QString::fromLatin1(zone.id())};
  if (const QString rule = zoneFileRule(zone.id()); !rule.isEmpty()) names << rule;
  // The server reads a bare number as hours east of UTC.
  names << QString::number(zone.offsetFromUtc(now) / 3600.0);
  return names;
}

bool setSessionZone(const QSqlDatabase& db, const QTimeZone& zone, QString* error) {
  QSqlQuery q(db);
  if (!q.prepare("select set_config('TimeZone', ?, false)")) {
    setError(error, errorText(q.lastError()));
    return false;
  }
  QString refused;
  for (const QString& name : sessionZoneNames(zone)) {
    q.bindValue(0, name);
    if (q.exec()) return true;
    refused = errorText(q.lastError());
  }
  setError(error, refused);
  return false;
}

// Where a batch's statement begins, past blank lines and comments: "--" to
// the end of its line, "/* */" nested as the server reads them. -1 when a
// block comment never ends (the server refuses such a batch).
static qsizetype statementStart(QStringView sql) {
  qsizetype i = 0;
  while (i < sql.size()) {
    if (sql[i].isSpace()) {
      ++i;
    } else if (sql.mid(i).startsWith(u"--")) {
      while (i < sql.size() && sql[i] != '\n') ++i;
    } else if (sql.mid(i).startsWith(u"/*")) {
      int depth = 0;
      do {
        if (i + 1 >= sql.size()) return -1;
        if (sql.mid(i).startsWith(u"/*")) {
          ++depth;
          i += 2;
        } else if (sql.mid(i).startsWith(u"*/")) {
          --depth;
          i += 2;
        } else {
          ++i;
        }
      } while (depth > 0);
    } else {
      break;
    }
  }
  return i;
}

QString useStatementCatalog(const QString& sql) {
  static const QRegularExpression re(
      R"(^use\s+(\[(?:[^\]]|\]\])+\]|"(?:[^"]|"")+"|[^\s;\[\]"]+)\s*;?\s*$)",
      QRegularExpression::CaseInsensitiveOption);
  const qsizetype start = statementStart(sql);
  if (start < 0) return QString();
  auto m = re.match(sql.mid(start));
  if (!m.hasMatch()) return QString();
  QString name = m.captured(1);
  if (name.startsWith('[')) return name.mid(1, name.size() - 2).replace("]]", "]");
  if (name.startsWith('"')) return name.mid(1, name.size() - 2).replace("\"\"", "\"");
  return name;
}

Connection::Connection() : name_("ado-" + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

Connection::~Connection() {
  close();
  if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
}

bool Connection::open(const QString& connectionString, QString* error) {
  return openTarget(connectionString, QString(), error);
}

bool Connection::openTarget(const QString& connectionString, const QString& catalogOverride,
                            QString* error) {
  close();
  PgTarget t = ConnectionString::parse(connectionString).target();
  if (!catalogOverride.isEmpty())
    t.database = catalogOverride.compare("master", Qt::CaseInsensitive) == 0 ? "postgres"
                                                                           : catalogOverride;
  {
    QSqlDatabase db = QSqlDatabase::contains(name_) ? QSqlDatabase::database(name_, false)
                                                    : QSqlDatabase::addDatabase("QPSQL", name_);
    if (!db.isValid()) {
      setError(error, "The PostgreSQL driver (QPSQL) is not available");
      return false;
    }
    db.setHostName(t.host);
    db.setPort(t.port);
    db.setDatabaseName(t.database);
    db.setUserName(t.user);
    db.setPassword(t.password);
    const int wait = t.connectTimeoutSeconds > 0 ? t.connectTimeoutSeconds : connectTimeout_;
    db.setConnectOptions(wait > 0 ? QString("connect_timeout=%1").arg(wait) : QString());
    if (!db.open()) {
      setError(error, errorText(db.lastError()));
      return false;
    }
  }
  connectionString_ = connectionString;
  {
    // Notices ("… does not exist, skipping") are not errors and would only
    // reach the terminal.
    QSqlQuery q(database());
    q.exec("set client_min_messages = warning");
  }
  if (!setSessionZone(database(), QTimeZone::systemTimeZone(), error) ||
      (commandTimeout_ > 0 && !setCommandTimeout(commandTimeout_, error))) {
    close();
    return false;
  }
  return true;
}

void Connection::close() {
  if (QSqlDatabase::contains(name_)) {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isOpen()) db.close();
  }
}

bool Connection::isOpen() const {
  return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

QSqlDatabase Connection::database() const { return QSqlDatabase::database(name_, false); }

std::optional<Endpoint> Connection::endpoint() const {
  if (!isOpen()) return std::nullopt;
  const QVariant handle = database().driver()->handle();
  // The driver hands out its libpq connection ("pg_conn*" in Qt 6).
  if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 &&
                            qstrcmp(handle.typeName(), "PGconn*") != 0))
    return std::nullopt;
  PGconn* pg = *static_cast<PGconn* const*>(handle.constData());
  if (pg == nullptr) return std::nullopt;
  Endpoint e;
  const char* host = PQhost(pg);
  const char* address = PQhostaddr(pg);
  // libpq names a socket connection by its folder and gives no address.
  e.unixSocket = host != nullptr && host[0] == '/';
  if (!e.unixSocket && address != nullptr) e.address = QString::fromLatin1(address);
  return e;
}

QString Connection::catalog() const {
  return isOpen() ? database().databaseName() : QString();
}

bool Connection::execute(const QString& sql, QString* error) {
  if (!isOpen()) {
    setError(error, "The connection is not open");
    return false;
  }
  const QString target = useStatementCatalog(sql);
  if (!target.isEmpty()) {
    const QString keep = connectionString_;
    if (!openTarget(keep, target, error)) {
      QString ignored;
      openTarget(keep, QString(), &ignored);  // back to where the session was
      return false;
    }
    return true;
  }
  QSqlQuery q(database());
  if (!q.exec(sql)) {
    setError(error, errorText(q.lastError()));
    return false;
  }
  return true;
}

bool Connection::setCommandTimeout(int seconds, QString* error) {
  commandTimeout_ = seconds < 0 ? 0 : seconds;
  if (!isOpen()) return true;
  QSqlQuery q(database());
  if (!q.exec(QString("set statement_timeout = %1").arg(qint64(commandTimeout_) * 1000))) {
    setError(error, errorText(q.lastError()));
    return false;
  }
  return true;
}

}  // namespace platform::ado
