#pragma once
// An ADO connection string ("Provider=…;Data Source=…;Initial Catalog=…;
// User ID=…;Password=…"). It keeps that form wherever it is stored or shown;
// this is the one place that maps it onto a PostgreSQL connection.
// Value type; thread: any.

#include <QList>
#include <QPair>
#include <QString>

namespace platform::ado {

// Where a connection string leads on PostgreSQL.
struct PgTarget {
  QString host;      // a host name, an address, or a socket folder (starts with "/")
  int port = 5432;
  QString database;  // "Initial Catalog"; "postgres" when absent or "master"
  QString user;
  QString password;
  int connectTimeoutSeconds = 0;  // "Connect Timeout"; 0 = the driver's default
};

class ConnectionString {
 public:
  ConnectionString() = default;
  // Splits at ";" into key=value pairs; a value may be quoted with " or '
  // (the quote doubled inside). Keys compare without regard to case; the last
  // of repeated keys wins. Never fails: malformed parts are kept as keys
  // without values.
  static ConnectionString parse(const QString& text);

  // The trimmed value of a key, or an empty text.
  QString value(const QString& key) const;
  bool has(const QString& key) const;
  void set(const QString& key, const QString& value);
  void remove(const QString& key);

  // The text in ADO form; values with ";", quotes or outer blanks are quoted.
  QString toString() const;

  // Data Source is "host" or a socket folder, optionally followed by ",port",
  // or "(local)"/"."
  // for the local server.
  PgTarget target() const;

 private:
  int indexOf(const QString& key) const;
  QList<QPair<QString, QString>> items_;
};

// The "Initial Catalog" of a connection string text: the value after
// "Initial Catalog=" up to the next ";", trimmed; empty when absent.
QString initialCatalog(const QString& connectionString);

}  // namespace platform::ado
