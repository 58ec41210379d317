/*
 * Turns the installer's three SQL files into batches and runs them over a borrowed connection. run
 * checks the name, opens the connection, asks the optional preflight and then reads, cuts, fills
 * and executes one file after another; the free functions are the text steps it chains. The schema
 * file must succeed whole, while failing batches of the data files are passed over. run itself
 * undoes nothing: a late failure leaves behind what earlier batches did, and the outcome tells the
 * caller which step ended the run.
 */
#include "uDbScripts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "ado/Connection.h"

QString collationForLanguage(const QString& language) {
  if (language == "RU") return "Cyrillic_General_CI_AS";
  if (language == "EN") return "Latin1_General_CI_AS";
  return QString();
}

// A null collation leaves "$(varDBCollate)" in the text, while an empty one, as
// collationForLanguage gives for an unknown language, erases it.
QString replacePlaceholders(const QString& text, const QString& name, const QString* collation) {
  QString out = text;
  out.replace("$(varDBName)", name, Qt::CaseInsensitive);
  if (collation) out.replace("$(varDBCollate)", *collation, Qt::CaseInsensitive);
  return out;
}

QStringList splitBatches(const QString& text) { return text.split("GO", Qt::KeepEmptyParts); }

QStringList scriptBatches(const QString& text, const QString& name, const QString* collation) {
  QStringList batches = splitBatches(text);
  for (QString& batch : batches) batch = replacePlaceholders(batch, name, collation);
  return batches;
}

QString quotedIdentifier(const QString& name) {
  QString inner = name;
  inner.replace('"', "\"\"");
  return '"' + inner + '"';
}

bool isPlainDatabaseName(const QString& name, QString* why) {
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  if (name.isEmpty()) return fail("the database name is empty");
  // The limit is PostgreSQL's for identifiers and counts UTF-8 bytes, not characters: 31 Cyrillic
  // letters make 62 bytes and pass, 32 make 64 and fail.
  if (name.toUtf8().size() > 63) return fail("the database name is longer than 63 bytes");
  if (!(name[0].isLetter() || name[0] == '_'))
    return fail("the database name must begin with a letter or \"_\"");
  for (QChar c : name)
    if (!(c.isLetterOrNumber() || c == '_'))
      return fail(QString("the database name may hold only letters, digits and \"_\", not \"%1\"")
                      .arg(c));
  return true;
}

TDbScripts::TDbScripts(platform::ado::Connection& connection, QString folder)
    : connection_(connection), folder_(folder.isEmpty() ? QDir::currentPath() : folder) {}

bool TDbScripts::readScript(const QString& fileName, QString* text, QString* error) const {
  QFile f(QDir(folder_).filePath(fileName));
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QString("%1: %2").arg(f.fileName(), f.errorString());
    return false;
  }
  *text = QString::fromUtf8(f.readAll());
  return true;
}

bool TDbScripts::runBatches(const QStringList& batches, bool stopOnError, QString* error) {
  for (const QString& batch : batches) {
    // An empty batch is a no-op for the server; the driver would refuse it.
    if (batch.trimmed().isEmpty()) continue;
    QString message;
    // With stopOnError false the message is dropped and error is not written, so the data scripts
    // may pass nullptr.
    if (!connection_.execute(batch, &message) && stopOnError) {
      *error = message;
      return false;
    }
  }
  return true;
}

TScriptOutcome TDbScripts::run(const QString& name, QString& connection,
                               const QString& language) {
  TScriptOutcome out;
  QString why;
  if (!isPlainDatabaseName(name, &why)) {
    out.failure = TScriptFailure::BadName;
    out.message = why;
    return out;
  }
  connection_.close();
  if (!connection_.open(connection, &out.message)) {
    out.failure = TScriptFailure::Connect;
    return out;
  }
  if (preflight_ && !preflight_(connection_, &out.message)) {
    out.failure = TScriptFailure::Refused;
    return out;
  }
  QString schema, data, dataAtm;
  if (!readScript("dbscript.sql", &schema, &out.message)) {
    out.failure = TScriptFailure::Script;
    return out;
  }
  if (!schema.isEmpty()) {
    const QString collation = collationForLanguage(language);
    if (!runBatches(scriptBatches(schema, name, &collation), true, &out.message)) {
      out.failure = TScriptFailure::Script;
      return out;
    }
  }
  // Changes only the caller's string; the session stays the one opened above. A failure before
  // this point leaves the string as it came, one after it, such as a missing data file, leaves the
  // catalog appended.
  connection = connection + ";Initial Catalog=" + name;
  for (const char* file : {"dbscript_data.sql", "dbscript_data_atm.sql"}) {
    QString text;
    if (!readScript(file, &text, &out.message)) {
      out.failure = TScriptFailure::Script;
      return out;
    }
    runBatches(scriptBatches(text, name), false, nullptr);
  }
  out.ok = true;
  out.message.clear();
  return out;
}
