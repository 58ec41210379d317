/*
 * Brings atm_list in line with an object list file and deletes single objects together with their
 * dependent rows. An import parses the whole file first, marks every stored object with isMayDel,
 * then goes through the entries, clearing the mark of known objects and updating or inserting
 * where needed. It opens no transaction, so lines done before an error stay in effect. Removal
 * does the reverse: it runs its deletes in one transaction and reports failure by its result
 * instead of an exception.
 */
#include "uMainLogic.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "uCodePage.h"
#include "uGlobal.h"
#include "uProc.h"

namespace {

// Turns a failed statement into an exception, so that the import loop handles SQL errors and bad
// numbers in the same catch.
void run(QSqlQuery& q) {
  if (!q.exec()) throw EConsoleError(Glb::SqlErrorText(q));
}

// The value of the first line with this key, as an ini reader would give it.
QString firstValue(const QStringList& lines, const QString& key) {
  for (const QString& line : lines) {
    const int eq = line.indexOf('=');
    // Only the first equals sign separates key and value, so "a = x=y" gives "x=y" for the key
    // "A".
    if (eq >= 0 && line.left(eq).trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0)
      return line.mid(eq + 1).trimmed();
  }
  return QString();
}

struct TSnapshotRow {
  QString terminalId;
  QString name;
};

}  // namespace

TMainLogic::ImportCounts TMainLogic::ImportObjectList(const QString& hostFolder) {
  ImportCounts counts;
  Glb::WriteLog("Object list loading:");
  QFile file(CPr::NativePath(hostFolder + "system\\atmtable.ini"));
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
    Glb::WriteLog("File atmtable.ini not found in " + hostFolder + "system");
    return counts;
  }
  const TObjectListFile list = ParseObjectList(file.readAll());
  if (list.state == TObjectListFile::State::Empty) {
    Glb::WriteLog("File is empty");
    return counts;
  }
  if (list.state == TObjectListFile::State::BadHeader) {
    Glb::WriteLog("File format error. First line does not match [ATM].");
    return counts;
  }

  QSqlQuery q(db_);
  // This must come before the loop, which resets the mark to 0 for each known object it reaches.
  // Objects the file does not list keep 1, and so do those after a line that ends the import.
  if (!q.exec("update atm_list set isMayDel=1")) throw EConsoleError(Glb::SqlErrorText(q));
  QHash<int, TSnapshotRow> snapshot;
  if (!q.exec("select ac_id, Terminal_id, Name from atm_list order by id"))
    throw EConsoleError(Glb::SqlErrorText(q));
  while (q.next()) {
    const int acId = q.value(0).toInt();
    // If the table already holds several rows with one ac_id, the one with the lowest id is used
    // for comparison.
    if (!snapshot.contains(acId))
      snapshot.insert(acId, {q.value(1).toString(), q.value(2).toString()});
  }

  // ac_id is not unique in the schema: a number the file repeats must not
  // become a second row, or every window that joins on ac_id doubles it.
  QSet<int> seen;
  for (const TObjectListEntry& entry : list.entries) {
    const QString& value = entry.value;
    const QString& terminalId = entry.terminalId;
    const QString& numberText = entry.numberText;
    const QString& name = entry.name;
    try {
      bool ok = false;
      const int acId = numberText.toInt(&ok);
      if (!ok) throw EConsoleError("'" + numberText + "' is not a valid integer value");
      if (seen.contains(acId)) {
        Glb::WriteLog("Object number repeated, line skipped: " + value);
        continue;
      }
      seen.insert(acId);
      auto found = snapshot.constFind(acId);
      if (found != snapshot.constEnd()) {
        // The mark is cleared before the comparison below, since an unchanged object is listed too
        // and would otherwise keep isMayDel=1.
        QSqlQuery listed(db_);
        listed.prepare("update atm_list set isMayDel=0 where ac_id=:ac");
        listed.bindValue(":ac", acId);
        run(listed);
        if (found->terminalId == terminalId && found->name == name) continue;
        QSqlQuery update(db_);
        // Location is left alone here; it is filled from the name only when the object is first
        // inserted.
        update.prepare("update atm_list set Terminal_id=:tid, Name=:name where ac_id=:ac");
        update.bindValue(":tid", terminalId);
        update.bindValue(":name", name);
        update.bindValue(":ac", acId);
        run(update);
        ++counts.changed;
      } else {
        QSqlQuery insert(db_);
        insert.prepare(
            "insert into atm_list(ac_id,terminal_id,Name,Location) values(:ac,:tid,:name,:loc)");
        insert.bindValue(":ac", acId);
        insert.bindValue(":tid", terminalId);
        insert.bindValue(":name", name);
        insert.bindValue(":loc", name);
        run(insert);
        ++counts.added;
      }
    } catch (const EConsoleError& e) {
      // Reached for a number that does not convert and for a failed statement alike. The counts
      // returned cover the lines completed before it.
      Glb::WriteLog("File line processing error: " + value + "\n" + e.message());
      return counts;
    }
  }
  if (counts.added != 0 || counts.changed != 0)
    Glb::WriteLog(QString("Loading complete. Records loaded: %1 Records proceeded: %2")
                      .arg(counts.added)
                      .arg(counts.changed));
  else
    Glb::WriteLog("There is no fresh data");
  return counts;
}

TObjectListFile TMainLogic::ParseObjectList(const QByteArray& bytes) {
  TObjectListFile out;
  QStringList lines = FromCodePage(bytes).split('\n');
  for (QString& l : lines) {
    if (l.endsWith('\r')) l.chop(1);
  }
  // Empty lines go before the header check, so the header may follow blank lines. A line of spaces
  // is not empty and stays.
  lines.removeIf([](const QString& l) { return l.isEmpty(); });
  if (lines.isEmpty()) return out;
  if (lines.first().trimmed() != "[ATM]") {
    out.state = TObjectListFile::State::BadHeader;
    return out;
  }
  out.state = TObjectListFile::State::Ok;
  for (int i = 1; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const int eq = line.indexOf('=');
    // The value comes from the first line with this key, not necessarily from this line. With
    // "1=T1_5_Main" and later "1=T2_6_Side", both entries hold "T1_5_Main", and the import then
    // skips the second because number 5 was already seen.
    const QString value = eq < 0 ? QString() : firstValue(lines, line.left(eq));
    if (value.isEmpty()) continue;
    const QStringList parts = value.split('_');
    // "T1_5_Main" gives terminal T1, number text 5 and name Main; "T1_5" has two parts and is left
    // out. The number is not checked here but in the import.
    if (parts.size() < 3) continue;
    out.entries.append({value, parts[0].trimmed(), parts[1].trimmed(), parts[2].trimmed()});
  }
  return out;
}

bool TMainLogic::RemoveRec(int acId) {
  const QString id = QString::number(acId);
  Glb::WriteLog("Mon object deletion begin. ac_id=" + id);
  // Order matters: fail_close finds its rows through fail_atm, so it must be emptied before
  // fail_atm. The atm_list row goes last, after everything that refers to its ac_id.
  static const char* const kStatements[] = {
      "delete from atm_ignore where ai_ac_id=:ac",
      "delete from atm_request where ac_id=:ac",
      "delete from log_arc_ref where ac_id=:ac",
      "delete from log_event where ac_id=:ac",
      "delete from fail_device where ac_id=:ac",
      "delete from fail_atm_alarm where ac_id=:ac",
      "delete from fail_cause where ac_id=:ac",
      "delete from fail_close where fca_id in (select fc.fca_id from fail_close as fc "
      "join fail_atm as fa on fa.fa_id = fc.fa_id where fa.ac_id=:ac)",
      "delete from fail_atm where ac_id=:ac",
      "delete from log_data where ac_id=:ac",
      "delete from log_input where ac_id=:ac",
      "delete from log_input_alr where ac_id=:ac",
      "delete from fail_device_slice where ac_id=:ac",
      "delete from fail_sift where ac_id=:ac",
      "delete from fail_cause_slice where ac_id=:ac",
      "delete from fail_atm_slice where ac_id=:ac",
      "delete from atm_list where ac_id=:ac",
  };
  // All of an object's rows go, or none: a half-removed object would keep
  // failures without an object.
  bool ok = db_.transaction();
  for (const char* sql : kStatements) {
    if (!ok) break;
    QSqlQuery q(db_);
    ok = q.prepare(sql);
    q.bindValue(":ac", acId);
    ok = ok && q.exec();
  }
  if (ok) ok = db_.commit();
  // Shared by a transaction that did not start, a failed delete and a failed commit. A delete that
  // matches no rows is not a failure, so an unknown ac_id still returns true.
  if (!ok) {
    db_.rollback();
    Glb::WriteLog("Failure at TfMain.RemoveRec: Error while record delete. ac_id=" + id);
    return false;
  }
  Glb::WriteLog("Mon object deleted. ac_id=" + id);
  return true;
}
