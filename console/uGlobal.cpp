#include "uGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtMath>
#include <mutex>

#include "eventlog/EventLog.h"
#include "machine/Machine.h"
#include "uClock.h"
#include "uFormat.h"
#include "uPrompter.h"
#include "ui18n.h"

namespace {

std::mutex gLogLock;
QHash<int, QString> gSharedTexts;

const char* const kOperatorGroup = "Монитор сети АТМ оператор";
const char* const kUserGroup = "Монитор сети АТМ пользователь";
const char* const kTitle = "Monitor ZRN - version 3.0";

QString logFileName(int month, bool secondSeries) {
  return Globals().LogBase + (secondSeries ? "_L_" : "_") + QString::number(month) + ".log";
}

// The logs of the months 2 to 7 before `today`, in both series.
void removeOldLogs(const QDate& today) {
  for (int back = 2; back <= 7; ++back) {
    const int month = today.addMonths(-back).month();
    QFile::remove(logFileName(month, false));
    QFile::remove(logFileName(month, true));
  }
}

void writeErrFile(const QDateTime& now, const QString& error, const QString& text) {
  QFile f(Globals().ExeFolder + now.toString("yyyyMMdd_hhmmsszzz") + ".err");
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(("Fail while write to log:" + error + "\r\nText: " + text + "\r\n").toUtf8());
}

}  // namespace

TConsoleGlobals& Globals() {
  static TConsoleGlobals g;
  return g;
}

void Glb::InitGlobals(const QString& programPath) {
  TConsoleGlobals& g = Globals();
  g = TConsoleGlobals{};
  const QFileInfo info(programPath);
  g.ExeFolder = info.absolutePath() + "/";
  g.LogBase = info.absolutePath() + "/" + info.completeBaseName();
  const QString host = QString::fromStdString(platform::machineComputerName()).trimmed();
  g.NetSendHosts = QStringList{host.isEmpty() ? QString("127.0.0.1") : host.left(255)};
  for (int i = 0; i < 4; ++i) g.IconSlots[i] = TIconSlot{true, i + 1, 1, i + 1};
  gSharedTexts.clear();
  for (int id : {190, 191, 196, 197, 205, 206, 211, 217, 224, 233}) gSharedTexts[id] = Txt(id);
}

QString Glb::SharedText(int id) {
  auto it = gSharedTexts.constFind(id);
  return it != gSharedTexts.constEnd() ? *it : Txt(id);
}

void Glb::WriteLog(const QString& text, int kind) {
  const QDateTime now = consoleClock().now();
  bool created = false;
  QString error;
  {
    std::scoped_lock lock(gLogLock);
    QFile f(logFileName(now.date().month(), false));
    created = !f.exists();
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
      const QString line = now.toString("MM-dd hh:mm:ss:zzz") + "\t" +
                           (kind == 1 ? "Fail\t" : "") + text + "\r\n";
      const QByteArray bytes = line.toUtf8();
      if (f.write(bytes) != bytes.size() || !f.flush()) error = f.errorString();
    } else {
      error = f.errorString();
      created = false;
    }
  }
  if (!error.isEmpty()) {
    NetSend("Fail while write to log:" + error);
    writeErrFile(now, error, text);
    return;
  }
  if (created) removeOldLogs(now.date());
}

void Glb::NetSend(const QString& text) {
  QString message = text;
  message.replace('"', '\'');
  message = FormatText(Txt(811), {message});
  QStringList hosts;
  for (const QString& h : Globals().NetSendHosts)
    if (!h.trimmed().isEmpty()) hosts << h.trimmed();
  hosts.sort();
  hosts.removeDuplicates();
  const std::string source =
      QFileInfo(Globals().LogBase).fileName().isEmpty()
          ? std::string("camrelay_m")
          : QFileInfo(Globals().LogBase).fileName().toStdString();
  for (const QString& host : hosts) {
    // Errors are ignored, as an alert that cannot be sent changes nothing.
    platform::eventlog::reportEvent(source, platform::eventlog::EVENTLOG_WARNING_TYPE, 0, 0,
                                    {"net send", host.toStdString(), message.toStdString()});
  }
}

void Glb::ShowFail(const QString& text) {
  WriteLog(text, 1);
  prompter().message(TMsgKind::Error, text, mbOK);
}

bool Glb::Confirm(const QString& text) {
  return prompter().message(TMsgKind::Confirmation, text, mbYes | mbNo) == TModalResult::Yes;
}

QString Glb::DateTimeToSQL(const QDateTime& date) { return SQLDateTime(date); }

QString Glb::SQLDateTime(const QDateTime& date) {
  return date.toString("yyyyMMdd hh:mm:ss");
}

QString Glb::EscapeQuotes(const QString& text) {
  QString out = text;
  return out.replace('\'', "''");
}

QString Glb::QuotedSQL(const QString& text) { return "'" + EscapeQuotes(text) + "'"; }

namespace {

QString errorOf(const QSqlError& e) {
  const QString server = e.databaseText().trimmed();
  return server.isEmpty() ? e.text().trimmed() : server;
}

// A driver whose connection broke answers later statements with an empty
// error; the connection's own last error still says why.
QString errorOf(const QSqlError& statement, const QSqlDriver* driver) {
  QString text = errorOf(statement);
  if (text.isEmpty() && driver != nullptr) text = errorOf(driver->lastError());
  if (text.isEmpty() && (driver == nullptr || !driver->isOpen()))
    text = QStringLiteral("the connection to the database is not open");
  if (text.isEmpty()) text = QStringLiteral("the statement failed without a message");
  return text;
}

}  // namespace

QString Glb::SqlErrorText(const QSqlQuery& query) {
  return errorOf(query.lastError(), query.driver());
}

QString Glb::SqlErrorText(const QSqlDatabase& db) { return errorOf(db.lastError(), db.driver()); }

void Glb::ReopenQuery(QSqlQuery& query, const QString& sql) {
  query.finish();
  if (!query.exec(sql)) throw EConsoleError(SqlErrorText(query));
}

QString Glb::NewGUIDText() {
  return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

bool Glb::InputQueryMask(const QString& caption, const QString& prompt, QString& value,
                         const QString& mask) {
  return prompter().input(caption, prompt, value, mask);
}

QString Glb::DurationToStr(double days) {
  // Whole milliseconds first, so that 0.5 days does not print 11:59:59.
  const qint64 ms = qRound64(days * 86400000.0);
  const qint64 whole = ms / 86400000;
  const qint64 rest = (ms % 86400000) / 1000;
  return QString("%1 %2:%3:%4")
      .arg(whole)
      .arg(rest / 3600, 2, 10, QChar('0'))
      .arg((rest / 60) % 60, 2, 10, QChar('0'))
      .arg(rest % 60, 2, 10, QChar('0'));
}

namespace {

// "hh:mm[:ss]" as a fraction of a day; false when it is not a time.
bool parseTime(const QString& text, double* days) {
  const QStringList parts = text.trimmed().split(':');
  if (parts.size() < 2 || parts.size() > 3) return false;
  int v[3] = {0, 0, 0};
  for (int i = 0; i < parts.size(); ++i) {
    bool ok = false;
    v[i] = parts[i].trimmed().toInt(&ok);
    if (!ok || v[i] < 0) return false;
  }
  if (v[0] > 23 || v[1] > 59 || v[2] > 59) return false;
  *days = (v[0] * 3600 + v[1] * 60 + v[2]) / 86400.0;
  return true;
}

bool parseDays(const QString& text, double* days) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  if (ok) *days = n;
  return ok;
}

}  // namespace

double Glb::StrToDuration(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return 0;
  double days = 0, time = 0;
  bool ok = true;
  const int blank = t.indexOf(' ');
  if (blank >= 0) {
    const QString rest = t.mid(blank);
    ok = parseDays(t.left(blank), &days);
    if (ok) {
      if (rest.contains(':')) ok = parseTime(rest, &time);
      else ok = parseDays(rest, &days);
    }
  } else if (t.contains(':')) {
    ok = parseTime(t, &time);
  } else {
    ok = parseDays(t, &days);
  }
  if (!ok) {
    ShowFail(FormatText(Txt(730), {text}));
    return 0;
  }
  return days + time;
}

bool Glb::SetUserGroup(const QString& name) {
  TConsoleGlobals& g = Globals();
  if (name == QString::fromUtf8(kOperatorGroup)) {
    g.UserRole = 0;
    g.Title = kTitle;
    return true;
  }
  if (name == QString::fromUtf8(kUserGroup)) {
    g.UserRole = 1;
    g.Title = kTitle;
    return true;
  }
  ShowFail(FormatText(QString::fromUtf8("Группа %s не соответвует ни одной из возможных"), {name}));
  return false;
}

QString Glb::GetTitle() { return Globals().Title; }

void LogAndShowError(const QString& text) {
  Glb::WriteLog(text, 0);
  prompter().message(TMsgKind::Error, text, mbOK);
}

