/*
 * Holds the program's two database connections and the queries that run on them, and brings the
 * database up to the client's version. Open connects both with the same string and rebuilds the
 * queries, and Close undoes this. CheckVersion compares the stored version with the client's, asks
 * the user if a prompt is set, takes a lock and runs the update steps in a chain, each moving the
 * version that the next one tests. Failed statements surface as EConsoleError, which CheckVersion
 * and EnsureIndexes turn into texts for the caller.
 */
#include "uBase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>

#include "ado/ConnectionString.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uPrompter.h"
#include "uTransaction.h"
#include "ui18n.h"

namespace {

// The column guard of the update statements: runs `ddl` only when the
// table has no such column (the catalog test of the original batches).
QString unlessColumn(const QString& table, const QString& column, const QString& ddl) {
  // The statement is placed inside a do block that adds its own semicolon, so it must come without
  // one and must not contain $$. Table and column are compared as plain text with the catalog,
  // which holds unquoted names in lower case. The three texts go in with one arg call, so a
  // percent sign inside the statement is not taken for a place marker.
  return QString(
             "do $$ begin if not exists (select 1 from information_schema.columns "
             "where table_schema = current_schema() and table_name = '%1' and "
             "column_name = '%2') then %3; end if; end $$")
      .arg(table, column, ddl);
}

const QString kAlObjectSql = unlessColumn(
    "atm_list", "al_object",
    "alter table atm_list add column al_object citext check (char_length(al_object) <= 50)");

// The default fills the rows already in the table; without it a not null column could not be added
// to a table with rows.
const QString kCenterLoaderSql =
    unlessColumn("sys_constant", "iscenterloader",
                 "alter table sys_constant add column iscenterloader smallint not null default 0");

// The rows of 1.1.4, written only when rows 263 to 265 are not all there;
// the explicit ids stand for the identity insert, setval moves the identity on.
const QString kUpdate114Sql = QString::fromUtf8(R"(do $$ begin
if (select count(*) from hardware_type where ht_id in (263, 264, 265)) <> 3 then
  insert into hardware_type (ht_id, name) overriding system value values
    (263, 'Базовое ПО (Видео)'), (264, 'АТМ-Велтрейн Про (Реестр)'),
    (265, 'АТМ-Велтрейн Про (База данных)'), (266, 'Велтрейн – ядро и БД'),
    (267, 'Компьютер'), (268, 'Компьютер');
  perform setval(pg_get_serial_sequence('hardware_type', 'ht_id'),
                 (select max(ht_id) from hardware_type));
  insert into msg_type (ht_id, name, icode, device, code, ndx)
    values (263, 'Базовое ПО (Видео)', 6, 2, 'BASE_SFT_ERR_VID', 263);
  insert into classes_fail (bidx, eidx, c_id, ht_id, isalarm) values (263, 1003, 3, 263, 0);
  insert into msg_type (ht_id, name, icode, device, code, ndx)
    values (264, 'АТМ-Велтрейн Про (Реестр)', 6, 3, 'LZRN_SFT_ERR_REG', 264);
  insert into classes_fail (bidx, eidx, c_id, ht_id, isalarm) values (264, 1003, 3, 264, 0);
  insert into msg_type (ht_id, name, icode, device, code, ndx)
    values (265, 'АТМ-Велтрейн Про (База данных)', 6, 4, 'LZRN_SFT_ERR_BD', 265);
  insert into classes_fail (bidx, eidx, c_id, ht_id, isalarm) values (265, 1003, 3, 265, 0);
  insert into msg_type (ht_id, name, icode, device, code, ndx)
    values (266, 'Велтрейн – ядро и БД', 6, 5, 'LZRN_SFT_KERN_BD', 266);
  insert into classes_fail (bidx, eidx, c_id, ht_id, isalarm) values (266, 1003, 3, 266, 0);
  update hardware_type set name = 'Велтрейн – ядро' where ht_id = 3;
  update msg_type set name = 'Велтрейн – ядро' where ndx = 3 and icode = 6 and device = 0;
  insert into msg_type (ht_id, name, icode, device, code, ndx)
    values (267, 'Штатный перезапуск компьютера', 36, 0, 'DVC_PCREST_OK', 267);
  insert into classes_fail (bidx, eidx, c_id, ht_id, isalarm) values (267, 2267, 13, 267, 2);
  insert into causes (c_id, causename, ordidx) values (13, 'Штатный перезапуск компьютера', 13);
  insert into msg_type (ht_id, name, icode, device, code, ndx)
    values (268, 'Не штатный перезапуск компьютера', 37, 0, 'DVC_PCREST_FAIL', 268);
  insert into classes_fail (bidx, eidx, c_id, ht_id, isalarm) values (268, 2268, 14, 268, 2);
  insert into causes (c_id, causename, ordidx)
    values (14, 'Не штатный перезапуск компьютера', 14);
  update sys_constant set clientversion = '1.1.4';
end if;
end $$)");

}  // namespace

// The queries start as empty objects tied to neither connection. They must exist from the
// beginning, because Open calls Close first and Close finishes them through their pointers.
TdmBase::TdmBase()
    : cBase_(std::make_unique<platform::ado::Connection>()),
      cBase4Loader_(std::make_unique<platform::ado::Connection>()),
      qExe_(std::make_unique<QSqlQuery>()),
      qGet_(std::make_unique<QSqlQuery>()),
      qTmGet_(std::make_unique<QSqlQuery>()),
      qGetL_(std::make_unique<QSqlQuery>()) {}

// The queries go before the connections they run on.
TdmBase::~TdmBase() {
  qExe_.reset();
  qGet_.reset();
  qTmGet_.reset();
  qGetL_.reset();
}

// Either both connections are open afterwards or the call has failed, with the text left in error
// by the step that failed. An earlier session is closed in any case, even if the new one cannot be
// opened.
bool TdmBase::Open(const QString& connectionString, QString* error) {
  Close();
  if (!cBase_->setCommandTimeout(0, error) || !cBase_->open(connectionString, error)) return false;
  if (!cBase4Loader_->setCommandTimeout(0, error) ||
      !cBase4Loader_->open(connectionString, error)) {
    // The main connection is already open here and must not stay open without its partner.
    cBase_->close();
    return false;
  }
  // Made anew on every open so that they run on the session now open.
  qExe_ = std::make_unique<QSqlQuery>(cBase_->database());
  qGet_ = std::make_unique<QSqlQuery>(cBase_->database());
  qTmGet_ = std::make_unique<QSqlQuery>(cBase_->database());
  qGetL_ = std::make_unique<QSqlQuery>(cBase4Loader_->database());
  // Set last, since ConnectionBroken takes this flag to mean that the connections and their
  // queries are ready.
  opened_ = true;
  return true;
}

// Also runs on an object that was never opened, as the first thing Open does. The query objects
// survive, finished, until the next Open replaces them.
void TdmBase::Close() {
  opened_ = false;
  // Results are released while their connections are still open.
  for (auto* q : {qExe_.get(), qGet_.get(), qTmGet_.get(), qGetL_.get()}) q->finish();
  cBase_->close();
  cBase4Loader_->close();
}

// For statements whose result is not needed, since the shared query is finished before returning.
// After a failure it is left as it is, with its error text already copied into the exception, and
// the next call finishes it first.
void TdmBase::Exec(const QString& sql) {
  qExe_->finish();
  if (!qExe_->exec(sql)) throw EConsoleError(Glb::SqlErrorText(*qExe_));
  qExe_->finish();
}

// Shares qGet_ with CheckVersion, so running this drops whatever result that query still held. An
// empty table is an error here, while CheckVersion reads it as an empty version.
int TdmBase::GetBaseState() {
  Glb::ReopenQuery(*qGet_, kBaseStateSql);
  if (!qGet_->next()) throw EConsoleError("sys_constant has no row");
  return qGet_->value(0).toInt();
}

// The driver shows a lost session as a failing probe on a connection whose
// error is a connection error, or whose session the driver has given up.
bool TdmBase::SessionLost() {
  QSqlDatabase db = cBase_->database();
  if (!db.isOpen()) return true;
  QSqlQuery probe(db);
  // A failing probe alone does not prove a lost session: inside an aborted transaction PostgreSQL
  // refuses it with state 25P02, and the connection is still there. The error is therefore sorted
  // further.
  if (probe.exec("select 1")) return false;
  const QSqlError e = probe.lastError();
  if (e.type() == QSqlError::ConnectionError) return true;
  const QString state = e.nativeErrorCode();
  // Class 08 (connection exception), 57P01-57P03 (server ended the
  // session); libpq reports a dropped socket with no state at all.
  return state.isEmpty() || state.startsWith("08") || state.startsWith("57P0");
}

// True means that this call found the session lost and closed the connections. If they were closed
// before, the user gets the same message but the result is false, so a caller cannot read false as
// proof of a working connection.
bool TdmBase::ConnectionBroken(const QString& extraText) noexcept {
  try {
    if (!opened_) {
      prompter().message(TMsgKind::Error, Txt(191) + extraText, mbOK);
      return false;
    }
    if (!SessionLost()) return false;
    // Closing comes before the message, so opened_ is already false while the message is shown.
    Close();
    prompter().message(TMsgKind::Error, Txt(191) + extraText, mbOK);
    return true;
  } catch (...) {
    // The function is noexcept, so an exception leaving it would end the program; one from the
    // probe, the closing or the prompter ends here as false.
    return false;
  }
}

// True when a is the older version. Parts are compared as numbers: for 1.1.4 and 1.1.10 the first
// two parts are equal and 4 < 10 decides, where a text comparison would say the opposite. Equal
// versions give false.
bool TdmBase::CompareVersions(const QString& a, const QString& b) {
  const QStringList pa = a.split('.');
  const QStringList pb = b.split('.');
  auto part = [](const QStringList& parts, qsizetype i) {
    // Missing parts count as zero, so 1.1 equals 1.1.0 and is older than 1.1.2.
    if (i >= parts.size()) return 0LL;
    bool ok = false;
    const qlonglong v = parts[i].trimmed().toLongLong(&ok);
    // An empty text also ends up here, because splitting it gives one empty part. A bad part
    // behind the first difference is never looked at.
    if (!ok) throw EConsoleError(QString("'%1' is not a valid integer value").arg(parts[i]));
    return v;
  };
  const qsizetype n = std::max(pa.size(), pb.size());
  for (qsizetype i = 0; i < n; ++i) {
    const qlonglong x = part(pa, i);
    const qlonglong y = part(pb, i);
    if (x != y) return x < y;
  }
  return false;
}

// The catalog is part of the name, so that updates of differently named databases do not block
// each other. Blanks are taken out of it.
QString TdmBase::UpdateLockName() const {
  return "TMTrelmUpdate_" + platform::ado::initialCatalog(cBase_->connectionString()).remove(' ');
}

// Does not throw on a failed query: that and a lock held elsewhere both return false with a text
// in error, which must not be null. The query runs on the main connection, the one the update
// statements use.
bool TdmBase::TryLock(const QString& name, QString* error) {
  QSqlQuery q(cBase_->database());
  q.prepare(kTryLockSql);
  q.bindValue(":name", name);
  if (!q.exec() || !q.next()) {
    *error = Glb::SqlErrorText(q);
    return false;
  }
  if (!q.value(0).toBool()) {
    *error = "the update lock " + name + " is held by another connection";
    return false;
  }
  return true;
}

// Throws, unlike TryLock, so callers that are cleaning up have to expect an exception.
void TdmBase::Unlock(const QString& name) {
  QSqlQuery q(cBase_->database());
  q.prepare(kUnlockSql);
  q.bindValue(":name", name);
  if (!q.exec()) throw EConsoleError(Glb::SqlErrorText(q));
}

namespace {

// An index of the monitoring views' loads, as the database script makes it.
struct TViewIndex {
  // Must be the very name that the statement creates or drops, because presence is looked up by
  // it. If they differed, a create would be sent on each call.
  const char* name;
  const char* table;
  const char* sql;  // makes it, or (the retired one) drops it
};

// Several entries are partial indexes over open or unanswered rows. PostgreSQL uses such an index
// just for queries whose own condition implies the index's, so a change to the condition here has
// to be matched in the queries.
const TViewIndex kViewIndexes[] = {
    {"fail_atm_open", "fail_atm",
     "create index if not exists fail_atm_open on fail_atm (ac_id, fa_id)"
     " where ed = '30000101'"},
    {"fail_cause_open", "fail_cause",
     "create index if not exists fail_cause_open on fail_cause (fa_id, c_id, bd, fc_id)"
     " where ed = '30000101'"},
    {"fail_atm_alarm_open", "fail_atm_alarm",
     "create index if not exists fail_atm_alarm_open on fail_atm_alarm (ac_id, c_id, ht_id, fc_id)"
     " where closedate is null"},
    {"fail_atm_alarm_open_fc", "fail_atm_alarm",
     "create index if not exists fail_atm_alarm_open_fc on fail_atm_alarm (fc_id)"
     " where closedate is null"},
    {"fail_atm_alarm_answered", "fail_atm_alarm",
     "create index if not exists fail_atm_alarm_answered on fail_atm_alarm (closedate)"
     " include (ac_id, c_id, ht_id, fc_id)"},
    {"fail_data_to_watch", "fail_data",
     "create index if not exists fail_data_to_watch on fail_data (ac_id) where ds_id = 2"},
    {"atm_list_tile", "atm_list",
     "create index if not exists atm_list_tile on atm_list (name, ac_id) include (id, bind, dead)"},
    {"atm_list_ac_id_id", "atm_list",
     "create index if not exists atm_list_ac_id_id on atm_list (ac_id, id)"},
};

// Made by an older script; fail_atm_alarm_answered serves whatever it served.
const TViewIndex kRetiredIndex = {"fail_atm_alarm_closed", "fail_atm_alarm",
                                  "drop index if exists fail_atm_alarm_closed"};

// A relation of the index's name in the table's schema, where create index
// would put it. The catalog alone is read: a create or drop, even of an index
// that is there, locks the table first (and so waits behind any open write)
// and is refused to a login that does not own it.
constexpr const char* kIndexPresentSql =
    "select exists (select 1 from pg_class t join pg_class i on i.relnamespace = t.relnamespace"
    " where t.oid = to_regclass(:table) and i.relname = :index)";

}  // namespace

// An unknown table makes to_regclass null and the answer is false, not an error. EnsureIndexes
// then tries the create, which fails and is reported.
bool TdmBase::IndexPresent(const char* table, const char* index) {
  QSqlQuery q(cBase_->database());
  q.prepare(kIndexPresentSql);
  q.bindValue(":table", QString::fromLatin1(table));
  q.bindValue(":index", QString::fromLatin1(index));
  if (!q.exec() || !q.next()) throw EConsoleError(Glb::SqlErrorText(q));
  return q.value(0).toBool();
}

// Tries to have the listed indexes present and the retired one gone, and returns true when nothing
// was refused. Present indexes cost one catalog lookup each and no lock on the table.
bool TdmBase::EnsureIndexes(QString* error) {
  QStringList refused;
  try {
    for (const TViewIndex& x : kViewIndexes) {
      if (IndexPresent(x.table, x.name)) continue;
      try {
        // Caught inside the loop so that one refusal, such as for a login that does not own the
        // table, does not keep the remaining indexes from being made.
        Exec(x.sql);
      } catch (const EConsoleError& e) {
        refused << QString("the index %1 is missing and could not be made: %2")
                       .arg(x.name, e.message());
      }
    }
    // Comes after the loop, so the index that replaces this one has been looked up, and tried if
    // absent, before the old one goes.
    if (IndexPresent(kRetiredIndex.table, kRetiredIndex.name)) {
      try {
        Exec(kRetiredIndex.sql);
      } catch (const EConsoleError& e) {
        refused << QString("the old index %1 could not be dropped: %2")
                       .arg(kRetiredIndex.name, e.message());
      }
    }
  } catch (const EConsoleError& e) {
    // A failed lookup ends the whole pass, the indexes not yet reached included; refusals noted
    // before it are still reported.
    refused << "the indexes could not be looked up: " + e.message();
  }
  // On success this also clears the caller's text, as joining an empty list gives an empty one.
  if (error != nullptr) *error = refused.join("; ");
  return refused.isEmpty();
}

// True means the program may go on, which covers an equal version, a database newer than the
// client and an update the user declined. False comes with a text in message. stepCount holds what
// was completed even if a later step failed: from 1.1, with the last step failing, it is 6 + 1 =
// 7.
bool TdmBase::CheckVersion(int& stepCount, QString& message) {
  message.clear();
  stepCount = 0;
  std::unique_ptr<TUpdatePrompt> window;
  const QString target = kClientVersion;
  QString lockName;
  bool locked = false;
  // Whatever way the check ends, the window is freed and the lock let go.
  auto finish = [&]() {
    // The steps report through this plain pointer, so it is cleared before the window it points to
    // is freed.
    updateWindow_ = nullptr;
    if (window) window->Close();
    window.reset();
    if (locked) {
      // Cleared before the unlock: if Unlock throws, the handler below calls finish again, and
      // that second call must not try the lock once more.
      locked = false;
      Unlock(lockName);
    }
  };
  try {
    Glb::ReopenQuery(*qGet_, kClientVersionSql);
    // No row gives an empty version, which CompareVersions then rejects as not a number, and the
    // check ends with that error.
    const QString version = qGet_->next() ? qGet_->value(0).toString().trimmed() : QString();
    qGet_->finish();
    Glb::WriteLog("Client compatibility version: " + target, 0);
    if (version == target) {
      Glb::WriteLog("Update not required.", 0);
      return true;
    }
    Glb::WriteLog("Database compatibility version: " + version, 0);
    // The database is newer than the client here. This is logged and let through, as there are no
    // steps backwards.
    if (CompareVersions(target, version)) {
      Glb::WriteLog("Failure to comply with version compatibility updates", 1);
      return true;
    }
    // Without a prompt factory the state stays at Go, so the update runs with no window and no
    // question.
    int state = TUpdatePrompt::Go;
    if (promptFactory_) {
      window = promptFactory_();
      updateWindow_ = window.get();
      state = window->WaitForDecision(version + " " + Txt(727) + " " + target);
    }
    // Only the countdown's end runs the update.
    if (state != TUpdatePrompt::Go) {
      Glb::WriteLog("User refused an update", 0);
      finish();
      return true;
    }
    lockName = UpdateLockName();
    QString lockError;
    if (!TryLock(lockName, &lockError)) {
      message = FormatText(Txt(728), {lockError});
      finish();
      return false;
    }
    locked = true;
    TUpdateRun run{version, 0, {}};
    // Each step sets run.version to its target, which makes the next condition true. Starting at
    // 1.1.2, the first step is skipped, the second moves to 1.1.3 and the third runs from there. A
    // failed step stops the chain.
    const bool ok = (run.version != "1.1" || UpdateTo112(run)) &&
                    (run.version != "1.1.2" || UpdateTo113(run)) &&
                    (run.version != "1.1.3" || UpdateTo114(run));
    stepCount = run.stepCount;
    if (!ok) {
      message = run.message;
      finish();
      return false;
    }
    Glb::WriteLog("Update to version " + run.version + " completed", 0);
    finish();
    // A version that no step starts from, such as 1.0, passes the chain unchanged and ends here
    // with the message naming it and the target.
    if (run.version == target) return true;
    message = FormatText(Txt(729), {run.version, target});
    return false;
  } catch (const std::exception& e) {
    // Both kinds of exception are caught together, and the console's own error gives its text as a
    // QString without a detour through what().
    const QString text = dynamic_cast<const EConsoleError*>(&e)
                             ? static_cast<const EConsoleError&>(e).message()
                             : QString::fromStdString(e.what());
    try {
      finish();
    } catch (const std::exception&) {
      // The check has failed already; its first error is the one reported.
    }
    message = FormatText(Txt(812), {text});
    return false;
  }
}

void TdmBase::BeginStep(const QString& from, const QString& to, int count) {
  const QString text = Txt(494) + " " + from + " " + Txt(727) + " " + to;
  Glb::WriteLog("Updating " + text, 0);
  // Null when the update runs without a prompt; the log is then the one trace of the step.
  if (updateWindow_) updateWindow_->Step(text, count);
}

void TdmBase::ExecStep(const QString& sql) {
  // Logged before it runs, so a statement that fails is the last one in the log. Progress moves on
  // after success.
  Glb::WriteLog(sql, 0);
  Exec(sql);
  if (updateWindow_) updateWindow_->Progress();
}

// Must be the last statement of a step. The run is changed after the database accepted the new
// version, so a failure leaves run at the version before.
void TdmBase::SetClientVersion(TUpdateRun& run, const QString& to, int count) {
  ExecStep("update sys_constant set ClientVersion=" + Glb::QuotedSQL(to));
  run.stepCount += count;
  run.version = to;
}

// Turns whatever the body throws into run.message and false, so CheckVersion can chain the steps
// with plain conditions. It undoes nothing: statements that went through stay unless the body
// opened a transaction.
template <typename Body>
bool TdmBase::GuardStep(TUpdateRun& run, const QString& from, const QString& to, Body body) {
  try {
    body();
    return true;
  } catch (const EConsoleError& e) {
    run.message = FormatText(Txt(813), {from, to, e.message()});
  } catch (const std::exception& e) {
    run.message = FormatText(Txt(813), {from, to, QString::fromStdString(e.what())});
  }
  return false;
}

// The prefix builds the names: aal gives the columns aal_id and aal_name, the key pk_aal_id and,
// in atm_list, the foreign key fk_al_aal. Each statement first tests whether its work is done, so
// the whole can be repeated after a break.
void TdmBase::AddLookupTable(const QString& table, const QString& prefix, const QString& first,
                             const QString& second) {
  ExecStep(QString("create table if not exists %1 (%2_id integer generated by default as "
                   "identity constraint pk_%2_id primary key, %2_name citext not null "
                   "check (char_length(%2_name) <= 50))")
               .arg(table, prefix));
  // Rows are matched by name, which is citext, so a name that differs just in letter case counts
  // as present and is not added again.
  for (const QString& row : {first, second})
    ExecStep(QString("insert into %1 (%2_name) select %3 where not exists "
                     "(select 1 from %1 where %2_name = %3)")
                 .arg(table, prefix, Glb::QuotedSQL(row)));
  // Comes last because the new column refers to the lookup table, which has to exist by then.
  ExecStep(unlessColumn("atm_list", prefix + "_id",
                        QString("alter table atm_list add column %1_id integer constraint "
                                "fk_al_%1 references %2 (%1_id)")
                            .arg(prefix, table)));
}

// Runs without a transaction. If it breaks off, the version stays 1.1, the next check starts the
// step again, and the guards pass over what is already there.
bool TdmBase::UpdateTo112(TUpdateRun& run) {
  return GuardStep(run, "1.1", "1.1.2", [&] {
    BeginStep("1.1", "1.1.2", 6);
    ExecStep(kAlObjectSql);
    AddLookupTable("atm_access_level", "aal", QString::fromUtf8("филиал СЗ ЗКБН"),
                   QString::fromUtf8("сторонняя организация"));
    AddLookupTable("atm_ext_desc", "aed", QString::fromUtf8("СКС"), QString::fromUtf8("Не СКС"));
    AddLookupTable("atm_decis_type", "adt", QString::fromUtf8("Со шляпой"),
                   QString::fromUtf8("Без шляпы"));
    SetClientVersion(run, "1.1.2", 6);
  });
}

bool TdmBase::UpdateTo113(TUpdateRun& run) {
  return GuardStep(run, "1.1.2", "1.1.3", [&] {
    BeginStep("1.1.2", "1.1.3", 1);
    ExecStep(kCenterLoaderSql);
    SetClientVersion(run, "1.1.3", 1);
  });
}

bool TdmBase::UpdateTo114(TUpdateRun& run) {
  return GuardStep(run, "1.1.3", "1.1.4", [&] {
    BeginStep("1.1.3", "1.1.4", 1);
    // The batch and the version move together or not at all.
    TTransactionGuard transaction(cBase_->database());
    // The inserts inside the batch are not guarded one by one, just by the test at its top, so a
    // half-written batch could not be repeated; hence the transaction.
    ExecStep(kUpdate114Sql);
    // The step works on a copy, so run still says 1.1.3 with the old count if the version
    // statement or the commit throws.
    TUpdateRun moved = run;
    // The batch writes the version itself, but just when it inserted its rows. If they were
    // already there, this statement is the one that moves it.
    SetClientVersion(moved, "1.1.4", 1);
    transaction.commit();
    run = moved;
  });
}

// Prepares on the main connection, so the query must not be used after Close. The caller binds its
// values and hands it to ExecPrepared, and a statement refused at this point throws before
// anything is bound.
QSqlQuery PreparedQuery(TdmBase& dm, const char* sql) {
  QSqlQuery q(dm.cBase().database());
  if (!q.prepare(sql)) throw EConsoleError(Glb::SqlErrorText(q));
  return q;
}

// Leaves the query active, so the caller can read the rows from it afterwards.
void ExecPrepared(QSqlQuery& q) {
  if (!q.exec()) throw EConsoleError(Glb::SqlErrorText(q));
}
