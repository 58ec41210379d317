#pragma once
// An ADO connection over Qt SQL on PostgreSQL (driver QPSQL). Owns one
// QSqlDatabase connection under a name of its own. Not copyable; use it on
// the thread that opened it.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

class QTimeZone;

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
  // connection is closed first. The session takes the system's zone
  // (setSessionZone). False with the server's or driver's text.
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

// Date-times are wall-clock values. The driver binds a local QDateTime as
// UTC and reads a timestamp as local time: a session in the client's own
// zone turns the one back into the digits given and hands the other over as
// stored. localtimestamp and now() then read the client's wall clock.
// Sets the session's zone to the first of the zone's names the server
// takes; false with the server's text when it takes none.
bool setSessionZone(const QSqlDatabase& db, const QTimeZone& zone, QString* error = nullptr);

// The names a session may take for a zone, best first: its id, the rule its
// zone file ends with (for a server whose zone database lacks the id), its
// offset from UTC now in hours (a last resort: right only while the offset
// is today's).
QStringList sessionZoneNames(const QTimeZone& zone);

// The catalog a batch switches to when it is a "use" statement ("use x",
// "use [x]", "use \"x\"", with or without ";"), after any blank lines and
// comments; empty otherwise.
QString useStatementCatalog(const QString& sql);

}  // namespace platform::ado
