#pragma once
// An ADO connection over Qt SQL on PostgreSQL (driver QPSQL). Owns one
// QSqlDatabase connection under a name of its own. Not copyable; use it on
// the thread that opened it.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QSqlQuery;

namespace platform::ado {

// Where an open session reached its server, as the client library saw it.
struct Endpoint {
  bool unixSocket = false;  // through a socket folder on this computer
  QString address;          // the server address connected to (TCP only)
};

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the connection that an ADO connection string names; an open
  // connection is closed first. The session keeps the server's zone. False
  // with the server's or driver's text.
  bool open(const QString& connectionString, QString* error = nullptr);
  void close();
  bool isOpen() const;

  // The string the connection was opened with (in ADO form).
  const QString& connectionString() const { return connectionString_; }
  // The database the session is in now.
  QString catalog() const;
  QSqlDatabase database() const;
  // The endpoint of the open session; nothing when none is open.
  std::optional<Endpoint> endpoint() const;

  // Runs one batch that returns no records. A batch that is only
  // "use <catalog>" reopens the connection on that catalog, as the server's
  // USE switches the session ("master" is the maintenance database).
  bool execute(const QString& sql, QString* error = nullptr);

  // Seconds an open may wait for the server when the connection string
  // names no "Connect Timeout"; 0 = the driver's default. For later opens.
  void setConnectTimeout(int seconds) { connectTimeout_ = seconds < 0 ? 0 : seconds; }

  // Seconds a statement may run; 0 = no limit. Applies to the open session
  // and to later ones.
  bool setCommandTimeout(int seconds, QString* error = nullptr);

 private:
  bool openTarget(const QString& connectionString, const QString& catalogOverride,
                  QString* error);

  QString name_;
  QString connectionString_;
  int commandTimeout_ = 0;
  int connectTimeout_ = 0;
};

// Date-times are wall-clock values in the server's time: they cross the
// connection as their digits, never as an instant, so no zone of the client
// reaches the server. The driver would bind a date-time as a UTC instant,
// and reads a timestamp as local time, which has no time the client's
// spring change skips.

// A value as it is bound: a date-time as the text of its digits
// ('yyyy-MM-dd hh:mm:ss[.zzz]'), read by the server as a date literal;
// anything else as it is.
QVariant boundValue(const QVariant& value);

// Column `column` of the query's current row, a date-time with the digits
// the server sent. One the client's clock skips comes with the offset before
// the change: its digits, and the instant local time would give them.
QVariant columnValue(const QSqlQuery& query, int column);

// The catalog a batch switches to when it is a "use" statement ("use x",
// "use [x]", "use \"x\"", with or without ";"), with blank lines and
// comments before and after it; empty otherwise.
QString useStatementCatalog(const QString& sql);

}  // namespace platform::ado
