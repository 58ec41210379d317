#pragma once
// The installer's three database scripts ("dbscript.sql", "dbscript_data.sql",
// "dbscript_data_atm.sql"): placeholder replacement, the cut into batches and
// running them in order on the installer's connection. Borrows the
// connection; use it on the thread that owns the connection.

#include <QString>
#include <QStringList>
#include <functional>

namespace platform::ado {
class Connection;
}

// Why running the scripts failed; the window shows a numbered text for each.
enum class TScriptFailure {
  None,
  Connect,  // the connection did not open (the server's text in message)
  Script,   // the schema script failed or a file was missing
  BadName,  // the database name is not a plain name
  Refused,  // the check before the schema script said no (its text in message)
};

struct TScriptOutcome {
  bool ok = false;
  TScriptFailure failure = TScriptFailure::None;
  QString message;
};

// "Cyrillic_General_CI_AS" for "RU", "Latin1_General_CI_AS" for "EN", else "".
QString collationForLanguage(const QString& language);

// Replaces "$(varDBName)" by name and, when collation is given,
// "$(varDBCollate)" by it; the placeholders are matched without case.
QString replacePlaceholders(const QString& text, const QString& name,
                            const QString* collation = nullptr);

// Cuts a script at every occurrence of the two capital letters "GO", inside a
// longer word too; every piece is kept, the first and the last included.
QStringList splitBatches(const QString& text);

// A script's batches: cut first, then the placeholders filled in each piece,
// so that a name holding "GO" (CARGO) is never cut.
QStringList scriptBatches(const QString& text, const QString& name,
                          const QString* collation = nullptr);

// The name as a quoted SQL identifier ("a""b").
QString quotedIdentifier(const QString& name);

// A database name that the scripts may carry: letters, digits and "_",
// starting with a letter or "_", at most 63 bytes. Anything else could change
// what the scripts do. False with a reason in *why.
bool isPlainDatabaseName(const QString& name, QString* why = nullptr);

class TDbScripts {
 public:
  // Scripts are read from folder (the current folder by default).
  explicit TDbScripts(platform::ado::Connection& connection, QString folder = QString());

  // Run on the opened connection before the schema script; false (with a
  // text) stops the run with TScriptFailure::Refused and nothing is changed.
  using Preflight = std::function<bool(platform::ado::Connection&, QString* message)>;
  void setPreflight(Preflight check) { preflight_ = std::move(check); }

  // Opens the connection with `connection` (a server connection without a
  // catalog), runs the preflight check, then the schema script (an error stops it), appends
  // ";Initial Catalog=" + name to `connection` and runs the two data scripts,
  // where a failing batch is skipped and the next one runs.
  TScriptOutcome run(const QString& name, QString& connection, const QString& language);

 private:
  bool readScript(const QString& fileName, QString* text, QString* error) const;
  // Runs the pieces; with stopOnError false a failing piece is skipped.
  bool runBatches(const QStringList& batches, bool stopOnError, QString* error);

  platform::ado::Connection& connection_;
  QString folder_;
  Preflight preflight_;
};
