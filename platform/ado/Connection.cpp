/*
 * Runs SQL on PostgreSQL through Qt's QPSQL driver for callers that think in connection strings
 * and "use" statements. A connection string becomes a target, which openTarget opens under one
 * registered name that later openings reuse. A PostgreSQL session cannot change its database, so
 * execute answers "use" by opening a new session. The connection string and the command timeout
 * are kept across sessions for that purpose. Two free functions carry date-times to and from the
 * driver without shifting their digits.
 */
#include "ado/Connection.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlDriver>
#include <QSqlResult>
#include <QUuid>
#include <libpq-fe.h>

#include "ado/ConnectionString.h"

namespace platform::ado {

namespace {

// Joins both texts as "database (driver)", or gives the one that is not empty.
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

}  // namespace

// Turns a valid date-time into plain text without a zone, so the driver cannot convert it and the
// server gets the digits as they stand. 3:04:05 with 60 ms ends in "03:04:05.060"; with 0 ms the
// fraction is left out. Other types pass through unchanged.
QVariant boundValue(const QVariant& value) {
  if (value.typeId() != QMetaType::QDateTime || value.isNull()) return value;
  const QDateTime at = value.toDateTime();
  // The driver binds an invalid one as null.
  if (!at.isValid()) return value;
  const QLocale c = QLocale::c();
  const QTime t = at.time();
  return QVariant(c.toString(at.date(), u"yyyy-MM-dd") + ' ' +
                  c.toString(t, t.msec() != 0 ? u"hh:mm:ss.zzz" : u"hh:mm:ss"));
}

// Qt yields an invalid date-time for a local time the clock skips, such as 02:30 on the day summer
// time begins. Only for such a value, invalid but not null, are the digits fetched again from the
// libpq result; where that fails, Qt's value is returned.
QVariant columnValue(const QSqlQuery& query, int column) {
  const QVariant value = query.value(column);
  if (value.typeId() != QMetaType::QDateTime || query.isNull(column) ||
      value.toDateTime().isValid())
    return value;
  // The driver hands out its libpq result ("pg_result*" in Qt 6); a query
  // read forward holds one row at a time.
  const QVariant handle = query.result() != nullptr ? query.result()->handle() : QVariant();
  if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_result*") != 0 &&
                            qstrcmp(handle.typeName(), "PGresult*") != 0))
    return value;
  // The variant stores the pointer itself, so constData() points to a pointer.
  const PGresult* result = *static_cast<PGresult* const*>(handle.constData());
  const int row = query.isForwardOnly() ? 0 : query.at();
  if (result == nullptr || row < 0 || row >= PQntuples(result) || column >= PQnfields(result))
    return value;
  // The server's ISO digits, read where no clock skips any.
  const QDateTime digits = QDateTime::fromString(
      QString::fromLatin1(PQgetvalue(result, row, column)) + 'Z', Qt::ISODateWithMs);
  if (!digits.isValid()) return value;
  // Takes the offset in force a day earlier, before the clock jumped. With a change from +01:00 to
  // +02:00, 02:30 becomes 02:30+01:00, a valid value that keeps its digits.
  const int before = digits.addDays(-1).toLocalTime().offsetFromUtc();
  return QDateTime(digits.date(), digits.time(), Qt::OffsetFromUTC, before);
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
        // Fewer than two characters are left, too few for a closing mark.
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

// Gives the catalog name if the batch is a single "use" statement, otherwise an empty string,
// which tells execute to run the text as ordinary SQL.
QString useStatementCatalog(const QString& sql) {
  // A bare name ends where a comment begins, as the server reads it.
  static const QRegularExpression re(
      R"(^use\s+(\[(?:[^\]]|\]\])+\]|"(?:[^"]|"")+"|(?:(?!--|/\*)[^\s;\[\]"])+))",
      QRegularExpression::CaseInsensitiveOption);
  const qsizetype start = statementStart(sql);
  if (start < 0) return QString();
  const QStringView statement = QStringView(sql).mid(start);
  auto m = re.match(statement);
  if (!m.hasMatch()) return QString();
  // Past the name only blanks and comments, with at most one ";" among them.
  QStringView rest = statement.mid(m.capturedEnd(0));
  qsizetype at = statementStart(rest);
  if (at >= 0 && at < rest.size() && rest[at] == ';') {
    rest = rest.mid(at + 1);
    at = statementStart(rest);
  }
  // Anything left over means more than a "use": in "use a; select 1" the scan stops at "select".
  // An unfinished comment gives -1 and is turned away here too.
  if (at != rest.size()) return QString();
  QString name = m.captured(1);
  // Drops the brackets and undoubles the closing one, so [a]]b] names a]b.
  if (name.startsWith('[')) return name.mid(1, name.size() - 2).replace("]]", "]");
  if (name.startsWith('"')) return name.mid(1, name.size() - 2).replace("\"\"", "\"");
  return name;
}

// Qt keeps connections in one global table by name, so each object needs a name of its own.
Connection::Connection() : name_("ado-" + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

Connection::~Connection() {
  close();
  if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
}

bool Connection::open(const QString& connectionString, QString* error) {
  return openTarget(connectionString, QString(), error);
}

// Closes the current session first, so a failed attempt leaves the connection closed. A catalog
// given here replaces the one from the string, with "master" mapped to "postgres".
bool Connection::openTarget(const QString& connectionString, const QString& catalogOverride,
                            QString* error) {
  close();
  PgTarget t = ConnectionString::parse(connectionString).target();
  if (!catalogOverride.isEmpty())
    t.database = catalogOverride.compare("master", Qt::CaseInsensitive) == 0 ? "postgres"
                                                                           : catalogOverride;
  {
    // The false keeps Qt from opening the connection before the new settings are in place.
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
    // A timeout in the connection string wins over the member; if neither is positive, no option
    // is passed.
    const int wait = t.connectTimeoutSeconds > 0 ? t.connectTimeoutSeconds : connectTimeout_;
    db.setConnectOptions(wait > 0 ? QString("connect_timeout=%1").arg(wait) : QString());
    if (!db.open()) {
      setError(error, errorText(db.lastError()));
      return false;
    }
  }
  // Stored only after a successful opening, and without the override.
  connectionString_ = connectionString;
  {
    // Notices ("… does not exist, skipping") are not errors and would only
    // reach the terminal.
    QSqlQuery q(database());
    q.exec("set client_min_messages = warning");
  }
  // The setting belongs to the session, so each new one needs it again. If it is refused, the
  // session is not kept.
  if (commandTimeout_ > 0 && !setCommandTimeout(commandTimeout_, error)) {
    close();
    return false;
  }
  return true;
}

// The name stays registered, so openTarget can use it again; the destructor removes it.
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

// Empty when the connection is closed or the driver's handle is not a libpq connection.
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
    // By the time this fails the earlier session is already closed, hence the second opening. Its
    // own error goes to a separate string, so the caller sees why the switch failed.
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

// Also works on a closed connection: the value is kept and openTarget applies it later. Negative
// values become 0, which PostgreSQL takes as no limit.
bool Connection::setCommandTimeout(int seconds, QString* error) {
  commandTimeout_ = seconds < 0 ? 0 : seconds;
  if (!isOpen()) return true;
  QSqlQuery q(database());
  // The server counts in milliseconds, so 30 is sent as 30000. The 64-bit product keeps large
  // values from overflowing an int.
  if (!q.exec(QString("set statement_timeout = %1").arg(qint64(commandTimeout_) * 1000))) {
    setError(error, errorText(q.lastError()));
    return false;
  }
  return true;
}

}  // namespace platform::ado
