/*
 * Turns the text of an ADO connection string into a list of key and value pairs and back, and
 * works out from that list where to connect on PostgreSQL. parse() fills the list through set(),
 * and lookups go through indexOf(), so a key is held once whatever its case. toString() quotes
 * values so that parse() gives them back unchanged. initialCatalog() stands apart and searches the
 * raw text.
 */
#include "ado/ConnectionString.h"

namespace platform::ado {

namespace {

QString unquote(const QString& v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    QString q(v.front());
    return v.mid(1, v.size() - 2).replace(q + q, q);
  }
  return v;
}

// parse() trims a bare value, ends it at ";" and takes a leading quote as an opening one, so such
// text would not come back the same without quotes.
bool needsQuotes(const QString& v) {
  return v.contains(';') || v.contains('"') || v.contains('\'') ||
         (!v.isEmpty() && (v.front().isSpace() || v.back().isSpace()));
}

}  // namespace

ConnectionString ConnectionString::parse(const QString& text) {
  ConnectionString cs;
  int i = 0;
  const int n = text.size();
  while (i < n) {
    int eq = text.indexOf('=', i);
    int semi = text.indexOf(';', i);
    if (eq < 0 || (semi >= 0 && semi < eq)) {
      // A part without "=": keep it as a key with no value.
      int end = semi < 0 ? n : semi;
      QString key = text.mid(i, end - i).trimmed();
      if (!key.isEmpty()) cs.set(key, QString());
      i = end + 1;
      continue;
    }
    QString key = text.mid(i, eq - i).trimmed();
    int j = eq + 1;
    while (j < n && text[j].isSpace()) ++j;
    QString value;
    if (j < n && (text[j] == '"' || text[j] == '\'')) {
      const QChar q = text[j];
      int k = j + 1;
      while (k < n) {
        if (text[k] == q) {
          if (k + 1 < n && text[k + 1] == q) {
            value += q;
            k += 2;
            continue;
          }
          break;
        }
        value += text[k++];
      }
      // Searches again from the closing quote, since semi may lie inside the quotes. Text between
      // that quote and the next ";" is dropped; a quote left open takes the rest of the string.
      int end = text.indexOf(';', k);
      i = end < 0 ? n : end + 1;
    } else {
      int end = semi < 0 ? n : semi;
      value = unquote(text.mid(j, end - j).trimmed());
      i = end + 1;
    }
    if (!key.isEmpty()) cs.set(key, value);
  }
  return cs;
}

int ConnectionString::indexOf(const QString& key) const {
  for (int i = 0; i < items_.size(); ++i)
    if (items_[i].first.compare(key.trimmed(), Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString ConnectionString::value(const QString& key) const {
  int i = indexOf(key);
  return i < 0 ? QString() : items_[i].second.trimmed();
}

bool ConnectionString::has(const QString& key) const { return indexOf(key) >= 0; }

// Replaces in place: the key keeps its position and first spelling, and the later value wins.
void ConnectionString::set(const QString& key, const QString& value) {
  int i = indexOf(key);
  if (i < 0) items_.append({key.trimmed(), value});
  else items_[i].second = value;
}

void ConnectionString::remove(const QString& key) {
  int i = indexOf(key);
  if (i >= 0) items_.removeAt(i);
}

QString ConnectionString::toString() const {
  QStringList parts;
  for (const auto& [k, v] : items_) {
    if (needsQuotes(v)) {
      // Single quotes only when they save doubling. With both kinds inside, p;w'd" is written as
      // "p;w'd""".
      const QChar q = v.contains('"') && !v.contains('\'') ? QChar('\'') : QChar('"');
      QString escaped = v;
      escaped.replace(q, QString(q) + q);
      parts << k + "=" + q + escaped + q;
    } else {
      parts << k + "=" + v;
    }
  }
  return parts.join(';');
}

PgTarget ConnectionString::target() const {
  PgTarget t;
  QString source = value("Data Source");
  if (source.isEmpty()) source = value("Server");
  if (source.isEmpty() || source == "." || source.compare("(local)", Qt::CaseInsensitive) == 0 ||
      source.compare("localhost", Qt::CaseInsensitive) == 0) {
    t.host = "127.0.0.1";
  } else {
    int comma = source.lastIndexOf(',');
    if (comma > 0) {
      bool ok = false;
      int port = source.mid(comma + 1).trimmed().toInt(&ok);
      // A port that is no number or out of range leaves 5432, but the suffix is cut from the host
      // either way.
      if (ok && port > 0 && port < 65536) t.port = port;
      source = source.left(comma).trimmed();
    }
    // "host\instance" names an SQL Server instance; PostgreSQL has none.
    int slash = source.startsWith('/') ? -1 : source.indexOf('\\');
    if (slash > 0) source = source.left(slash);
    t.host = source;
  }
  t.database = value("Initial Catalog");
  if (t.database.isEmpty() || t.database.compare("master", Qt::CaseInsensitive) == 0)
    t.database = "postgres";
  t.user = value("User ID");
  if (t.user.isEmpty()) t.user = value("UID");
  // Read from the item itself, because value() would trim blanks that a quoted password may begin
  // or end with.
  t.password = has("Password") ? items_[indexOf("Password")].second : value("PWD");
  t.connectTimeoutSeconds = value("Connect Timeout").toInt();
  return t;
}

// The first match counts here, not the last, and quotes around the value stay in the result.
QString initialCatalog(const QString& connectionString) {
  const QString key = "Initial Catalog=";
  int at = connectionString.indexOf(key, 0, Qt::CaseInsensitive);
  if (at < 0) return QString();
  at += key.size();
  int end = connectionString.indexOf(';', at);
  return connectionString.mid(at, end < 0 ? -1 : end - at).trimmed();
}

}  // namespace platform::ado
