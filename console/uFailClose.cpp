#include "uFailClose.h"

#include <QSqlQuery>
#include <QVariant>

#include "uBase.h"
#include "uGlobal.h"
#include "uPrompter.h"
#include "ui18n.h"

namespace failclose {
namespace {

constexpr const char* kOpenFailSql =
    "select fa_id from fail_atm where ac_id=:ac and ed='30000101' order by fa_id limit 1";
constexpr const char* kOpenFailLockSql =
    "select fa_id from fail_atm where ac_id=:ac and ed='30000101' order by fa_id limit 1"
    " for update";
// Every open failure counts with its own begin, also without causes or
// devices, so that no end can fall before a begin.
constexpr const char* kLatestBeginSql =
    "select greatest(max(fa.bd),max(fc.bd),max(fd.bd)) from fail_atm as fa"
    " left join fail_cause as fc on fc.fa_id=fa.fa_id"
    " left join fail_device as fd on fd.fc_id=fc.fc_id"
    " where fa.ac_id=:ac and fa.ed='30000101'";
constexpr const char* kCloseSql[] = {
    "update fail_device as fd set ed=cast(:c as timestamp) from fail_cause as fc"
    " join fail_atm as fa on fa.fa_id=fc.fa_id where fd.fc_id=fc.fc_id and fa.ac_id=:ac"
    " and fa.ed='30000101' and fd.ed>cast(:c as timestamp)",
    "update fail_cause as fc set ed=cast(:c as timestamp) from fail_atm as fa"
    " where fa.fa_id=fc.fa_id and fa.ac_id=:ac and fa.ed='30000101'"
    " and fc.ed>cast(:c as timestamp)",
    "update fail_atm set ed=cast(:c as timestamp) where ac_id=:ac and ed='30000101'",
    "delete from log_event where ac_id=:ac",
    "insert into fail_close(fa_id) values(:fa)",
};

}  // namespace

std::optional<int> OpenFailure(TdmBase& dm, int acId, bool lock) {
  QSqlQuery q = PreparedQuery(dm, lock ? kOpenFailLockSql : kOpenFailSql);
  q.bindValue(":ac", acId);
  ExecPrepared(q);
  if (!q.next()) return std::nullopt;
  return q.value(0).toInt();
}

QDateTime LatestOpenBegin(TdmBase& dm, int acId) {
  QSqlQuery q = PreparedQuery(dm, kLatestBeginSql);
  q.bindValue(":ac", acId);
  ExecPrepared(q);
  return q.next() ? platform::ado::columnValue(q, 0).toDateTime() : QDateTime();
}

TResult CloseOpen(TdmBase& dm, int acId, int faId, const QDateTime& closeTime, bool checkBase) {
  // The check and the close see the same rows: the open failure is held
  // until the close commits.
  const std::optional<int> open = OpenFailure(dm, acId, true);
  if (!open || *open != faId) return TResult::NoOpenFailure;
  if (checkBase && dm.GetBaseState() != 1) return TResult::Busy;
  const QDateTime latest = LatestOpenBegin(dm, acId);
  if (latest.isValid() && closeTime <= latest) return TResult::TooEarly;
  for (const char* sql : kCloseSql) {
    QSqlQuery q = PreparedQuery(dm, sql);
    const QString text = sql;
    if (text.contains(":c")) q.bindValue(":c", Glb::SQLDateTime(closeTime));
    if (text.contains(":ac")) q.bindValue(":ac", acId);
    if (text.contains(":fa")) q.bindValue(":fa", faId);
    ExecPrepared(q);
  }
  return TResult::Closed;
}

bool WaitForFreeBase(TdmBase& dm, const std::function<void(int ms)>& pause) {
  for (;;) {
    for (int i = 0; i < kBaseStateTries; ++i) {
      if (dm.GetBaseState() == 1) return true;
      if (i + 1 < kBaseStateTries) pause(kBaseStatePauseMs);
    }
    if (prompter().message(TMsgKind::Confirmation, Txt(230), mbYes | mbNo) != TModalResult::Yes)
      return false;
  }
}

}  // namespace failclose
