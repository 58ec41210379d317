#include "uGlobalTable.h"

#include <QSqlQuery>
#include <QStringList>

#include "uBase.h"
#include "uGlobal.h"
#include "uSqlDialect.h"
#include "uTransaction.h"

namespace {

// The session of a connection: its server process and when it started, so
// that a process number used again does not pass for the old session.
constexpr const char* kSessionSql =
    "select 'zrn session ' || a.pid || ' ' || extract(epoch from a.backend_start)::text "
    "from pg_stat_activity as a where a.pid = pg_backend_pid()";
constexpr const char* kMarkPrefix = "zrn session ";

// Marked global tables whose session is no longer among the server's, and
// that this login may drop. To a role that is not a superuser the server
// hides backend_start of other roles' sessions: a session whose process is
// still there but whose start this login cannot read is taken as alive.
constexpr const char* kStaleSql =
    "select c.relname from pg_class as c "
    "where c.relkind = 'r' and pg_table_is_visible(c.oid) and c.relname like '##T%' "
    "and obj_description(c.oid, 'pg_class') like 'zrn session %' "
    "and pg_has_role(c.relowner, 'MEMBER') "
    "and not exists (select 1 from pg_stat_activity as a "
    "  where a.pid::text = split_part(obj_description(c.oid, 'pg_class'), ' ', 3) "
    "    and (a.backend_start is null or obj_description(c.oid, 'pg_class') = "
    "        'zrn session ' || a.pid || ' ' || extract(epoch from a.backend_start)::text)) "
    "order by c.relname";

}  // namespace

// The GUID text comes without braces and hyphens.
TGlobalTable::TGlobalTable(TdmBase& dm) : dm_(dm), name_("##T" + Glb::NewGUIDText()) {}

TGlobalTable::~TGlobalTable() {
  try {
    Drop();
  } catch (const EConsoleError& e) {
    Glb::WriteLog("TGlobalTable: " + name_ + " not dropped: " + e.message(), 1);
  }
}

QString TGlobalTable::T() const { return sqld::Table(name_); }

void TGlobalTable::Create(const QString& selectSql) {
  QSqlDatabase db = dm_.cBase().database();
  QSqlQuery session(db);
  if (!session.exec(kSessionSql) || !session.next())
    throw EConsoleError(Glb::SqlErrorText(session));
  const QString mark = session.value(0).toString();
  // Made and marked together, so that no unmarked table is left behind.
  TTransactionGuard transaction(db);
  QSqlQuery q(db);
  if (!q.exec("create table " + T() + " as " + selectSql))
    throw EConsoleError(Glb::SqlErrorText(q));
  if (!q.exec("comment on table " + T() + " is " + Glb::QuotedSQL(mark)))
    throw EConsoleError(Glb::SqlErrorText(q));
  transaction.commit();
  made_ = true;
}

void TGlobalTable::Drop() {
  if (!made_) return;
  dm_.Exec("drop table if exists " + T());
  made_ = false;
}

int TGlobalTable::SweepStale(TdmBase& dm, QString* error) {
  QSqlQuery q(dm.cBase().database());
  if (!q.exec(kStaleSql)) {
    if (error) *error = Glb::SqlErrorText(q);
    return -1;
  }
  QStringList names;
  while (q.next()) names << q.value(0).toString();
  int dropped = 0;
  for (const QString& name : names) {
    // Each in its own statement: a table that went meanwhile, or one whose
    // drop is refused, leaves the others to be swept.
    QSqlQuery drop(dm.cBase().database());
    if (drop.exec("drop table if exists " + sqld::Table(name))) {
      ++dropped;
      continue;
    }
    const QString text = Glb::SqlErrorText(drop);
    Glb::WriteLog("TGlobalTable: stale " + name + " not dropped: " + text, 1);
    if (error) *error = text;
  }
  return dropped;
}
