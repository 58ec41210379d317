/*
 * Reads, creates, cancels and edits service requests in the database, and writes the files that
 * report them or list the objects. Loading fills one data set with requests joined to their
 * failure rows and another with the log of one failure. Creation, cancellation and the saving of
 * failure fields each run in one transaction together with their log entries, so a thrown
 * EConsoleError undoes the group and is turned into a result or a message at the method's edge.
 * Posting an edited request first passes through the failure row's save, because the data set
 * itself updates atm_request. Loading also remembers the last-request mark that the change check
 * later compares against.
 */
#include "uRequestLogic.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "registry/RegKey.h"
#include "uBase.h"
#include "uClock.h"
#include "uCodePage.h"
#include "uFailClose.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uProc.h"
#include "uPrompter.h"
#include "uTransaction.h"
#include "ui18n.h"

namespace pg = platform::grid;
namespace reg = platform::registry;

namespace {

constexpr const char* kMachineKey = "Software\\ZelSoft\\MonitorTrelm";
constexpr const char* kChecksKey = "Software\\ZelSoft\\MonitorTrelm\\fRequest\\Param";
constexpr const char* kLastRequestSql = "select LastRequest from sys_constant";
constexpr const char* kInsertLogSql =
    "insert into operator_log (fa_id, oa_id, ActionDate, Comment, UserLogin) "
    "values (:fa, :oa, localtimestamp, :comment, :user)";
constexpr const char* kNewFailureSql =
    "insert into fail_atm (ac_id, isAction) values (:ac, 0) returning fa_id";
// Hands back the new key together with the server's InDate, so the log entry can quote the stored
// time instead of the client's clock.
constexpr const char* kNewRequestSql =
    "insert into atm_request (ac_id, fa_id, InDate, isNoFail) "
    "values (:ac, :fa, localtimestamp, 1) returning ar_id, fa_id, InDate";
constexpr const char* kDeleteRequestSql = "delete from atm_request where ar_id=:ar";
// Matches a failure that has neither a begin nor an end. The subquery reads fail_atm, so this must
// run before the failure row is deleted; afterwards it would find nothing and the log lines would
// stay behind.
constexpr const char* kDeleteBareLogSql =
    "delete from operator_log where fa_id=(select fa_id from fail_atm "
    "where bd is null and ed is null and fa_id=:fa)";
constexpr const char* kDeleteBareFailureSql =
    "delete from fail_atm where bd is null and ed is null and fa_id=:fa";
constexpr const char* kOperatorLogSql =
    "select * from operator_log as ol join operator_action oa on oa.oa_id=ol.oa_id "
    "where fa_id=:fa_id order by ActionDate, ol_id";
constexpr const char* kExportSql = "Select ac_id, Terminal_ID, Location from atm_list order by id";
constexpr const char* kObjectTakenSql = "Select 1 from atm_list where ac_id = :ac limit 1";
constexpr const char* kFailTypeSql = "select FailName from fail_type where ft_id=:ft";
constexpr const char* kUpdateFailureSql =
    "update fail_atm set ft_id=:ft, SolveTime=:solve, oa_id=:oa, Comment=:comment "
    "where fa_id=:fa";
// A name taken by another file this many times in one millisecond is not
// a clash of two writers any more.
constexpr int kMaxNameTries = 100;

std::string text(const QString& s) { return s.toStdString(); }

// An empty or blank folder stays empty instead of becoming a lone backslash, which lets
// WriteRequestFile test the result for a folder that is not set. "C:\out" becomes "C:\out\", while
// "C:/out/" is left as it is.
QString withDelimiter(QString folder) {
  folder = folder.trimmed();
  if (!folder.isEmpty() && !folder.endsWith('\\') && !folder.endsWith('/')) folder += '\\';
  return folder;
}

// Turns a failed statement into an exception, so that inside a transaction the first failure skips
// the remaining steps and the commit.
void run(QSqlQuery& q) {
  if (!q.exec()) throw EConsoleError(Glb::SqlErrorText(q));
}

// The text that both the creation and the cancellation entry carry in the operator log: request 42
// gives "N42 " followed by its date and time to the minute.
QString requestStamp(int arId, const QDateTime& inDate) {
  return FormatText("N%d ", {arId}) + inDate.toString("dd.MM.yyyy hh:mm");
}

void showError(const QString& text) { prompter().message(TMsgKind::Error, text, mbOK); }
void showInfo(const QString& text) { prompter().message(TMsgKind::Information, text, mbOK); }
bool ask(const QString& text) {
  return prompter().message(TMsgKind::Confirmation, text, mbYes | mbNo) == TModalResult::Yes;
}

}  // namespace

// The default pause runs a local event loop, so the window keeps painting and timers keep firing
// during a wait. Other handlers can therefore run before the pause returns.
TRequestLogic::TRequestLogic(TdmBase& dm)
    : Pause([](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
      }),
      dm_(dm),
      qReq_(std::make_unique<pg::DataSet>("qReq")),
      qOprLog_(std::make_unique<pg::DataSet>("qOprLog")) {
  qReq_->setKeyFields({"ar_id"});
  qReq_->setUpdateTable("atm_request");
  // The shown rows join two tables while the data set updates atm_request alone, so the fail_atm
  // fields are saved here, ahead of the post. A false result comes with its reason in error.
  qReq_->events().beforePost = [this](pg::DataSet& ds, QString& error) {
    return SaveFailureRow(ds, fileAfterPost_, error);
  };
}

TRequestLogic::~TRequestLogic() = default;

// Carries no where or order clause; ObjectFilter supplies a condition that starts with its own
// "where".
const QString& TRequestLogic::ObjectsSelect() {
  static const QString select =
      "select id,ac_id,Name,Terminal_id,Location,Bind,Dead,am_id,al_id_lv,al_id_pdv,alo_id,ao_id,"
      "af_id,at_id,as_id,ast_id,act_id,asc_id,isMayDel,al_Object,aal_id,aed_id,adt_id "
      "from atm_list";
  return select;
}

// Reloads the lookup with either the actions an operator may choose or the full list. The full
// list is also what LookUpSpecifiers starts with, so that actions already stored in rows can be
// shown by name.
bool TRequestLogic::ShowOperatorActions(pg::DataSet& lookUp, bool choosable, QString* error) {
  lookUp.setSql(choosable ? kActionsChoosable : kActionsAll);
  return lookUp.open(error);
}

// Each entry is a lookup name, a tilde and the select that fills it; the select gives the key
// first and the shown text second.
const QStringList& TRequestLogic::LookUpSpecifiers() {
  static const QStringList specifiers{
      "lpModel~Select am_id,Name from atm_model order by Name",
      "lpLink~Select al_id,Name from atm_link order by Name",
      "lpLinkOper~Select alo_id,Name from atm_link_operator order by Name",
      "lpOwner~Select ao_id,Name from atm_owner order by Name",
      "lpForm~Select af_id,Name from atm_form order by Name",
      "lpType~Select at_id,Name from atm_type order by Name",
      "lpStatus~Select as_id,Name from atm_status order by Name",
      "lpService~Select ast_id,Name from atm_service_type order by Name",
      "lpCashType~Select act_id,Name from atm_cash_type order by Name",
      "lpServComp~Select asc_id,Name from atm_service_company order by Name",
      "lpFailType~Select ft_id,FailName from fail_type order by FailName",
      QString("lpOperatorAction~") + kActionsAll,
      "lpAccessLevel~Select aal_id,aal_Name from atm_access_level order by aal_Name",
      "lpExtDesc~Select aed_id,aed_Name from atm_ext_desc order by aed_Name",
      "lpDecisType~Select adt_id,adt_Name from atm_decis_type order by adt_Name",
  };
  return specifiers;
}

// Kind 1 keeps objects in their working period, 2 those not yet begun or without a begin, 3 those
// already ended; any other kind gives an empty string, meaning no filter. An object with a past
// begin and no end falls under 1, since coalesce puts a far future date in place of the missing
// end. The text has no leading blank.
QString TRequestLogic::ObjectFilter(int kind, const QString& bindField, const QString& deadField) {
  // The two fields are the window's own column names, never operator text.
  switch (kind) {
    case 1:
      return FormatText("where localtimestamp between %s and coalesce(%s,'30000101')",
                        {bindField, deadField});
    case 2:
      // In brackets, so that a condition added after it binds to both.
      return FormatText("where (localtimestamp <%s or %s is null)", {bindField, bindField});
    case 3:
      return FormatText("where localtimestamp >%s", {deadField});
    default:
      return QString();
  }
}

// There is no where clause: the conditions extend the join's "on", so each added part starts with
// "and", and dateCondition must come without one. The terminal is fetched by a subselect with
// limit 1, because a plain join would repeat a request for every atm_list row sharing its ac_id.
// ed_ex turns the far future end date into null, so an open failure shows no end.
QString TRequestLogic::RequestsSql(const QString& dateCondition, bool all, bool openOnly) {
  QString sql =
      "select ar.*, fa.bd, fa.ed, fa.isAction, fa.SolveTime, fa.ft_id, fa.oa_id, fa.Comment, "
      "NULLIF(fa.ed,'30000101') as ed_ex, "
      "(select l.Terminal_id from atm_list as l where l.ac_id=ar.ac_id order by l.id limit 1) "
      "as Terminal_id "
      "from atm_request as ar join fail_atm as fa on fa.fa_id=ar.fa_id and ar." +
      QString(kRequestScope);
  if (!dateCondition.trimmed().isEmpty()) sql += " and " + dateCondition;
  if (!all) sql += " and ar.ac_id=:ac_id";
  if (openOnly) sql += " and ar.OutDate is null";
  return sql + " order by ar.InDate, ar.ar_id";
}

bool TRequestLogic::LoadRequests(const QString& dateCondition, bool all, bool openOnly,
                                 const QVariant& acId, QString* error) {
  qReq_->close();
  // With no object to show requests for, the data set stays closed and this counts as success. The
  // last-request mark is not touched on this path.
  if (!all && acId.isNull()) return true;
  if (!qReq_->hasDatabase()) qReq_->setDatabase(dm_.cBase().database());
  qReq_->setSql(RequestsSql(dateCondition, all, openOnly));
  // The :ac_id placeholder exists in the statement only when all is false, so the bound values
  // have to follow the same choice.
  qReq_->setBindValues(all ? QVariantMap() : QVariantMap{{"ac_id", acId}});
  if (!qReq_->open(error)) return false;
  // Sets the mark LastRequestMoved compares with. If this read fails the old mark stays and the
  // load still succeeds.
  QSqlQuery q(dm_.cBase().database());
  if (q.exec(kLastRequestSql) && q.next()) lastRequestSeen_ = platform::ado::columnValue(q, 0);
  return true;
}

// A null failure id leaves the log closed and empty, which is a success and not an error.
bool TRequestLogic::LoadOperatorLog(const QVariant& faId, QString* error) {
  qOprLog_->close();
  if (faId.isNull()) return true;
  if (!qOprLog_->hasDatabase()) qOprLog_->setDatabase(dm_.cBase().database());
  qOprLog_->setSql(kOperatorLogSql);
  qOprLog_->setBindValues({{"fa_id", faId}});
  return qOprLog_->open(error);
}

// A copy of the focused row, which stays valid when the data set is reloaded or moves on. ftId
// remains a QVariant so that a request without a failure type can be told from one with type 0.
std::optional<TRequestRow> TRequestLogic::FocusedRequest() const {
  if (!qReq_->isOpen() || qReq_->current() < 0) return std::nullopt;
  TRequestRow r;
  r.arId = qReq_->fieldValue("ar_id").toInt();
  r.faId = qReq_->fieldValue("fa_id").toInt();
  r.acId = qReq_->fieldValue("ac_id").toInt();
  r.inDate = qReq_->fieldValue("InDate").toDateTime();
  r.isNoFail = qReq_->fieldValue("isNoFail").toInt() != 0;
  r.ftId = qReq_->fieldValue("ft_id");
  r.terminalId = qReq_->fieldValue("Terminal_id").toString();
  return r;
}

// Compares without storing: the mark moves only in LoadRequests, so the answer remains true on
// each poll until a load has taken the new value over. A failed read or an inactive window answers
// false and loses nothing, as the difference is still there next time.
bool TRequestLogic::LastRequestMoved(bool windowActive) {
  QSqlQuery q(dm_.cBase().database());
  if (!q.exec(kLastRequestSql) || !q.next()) return false;
  const QVariant last = platform::ado::columnValue(q, 0);
  if (last.isNull() || !windowActive) return false;
  // A mark never read counts as moved, which leads to a first load.
  return last.toDateTime() != lastRequestSeen_.toDateTime() || lastRequestSeen_.isNull();
}

// Opens no transaction of its own, so the entry belongs to the one the caller has started. It
// throws EConsoleError on failure; callers must be ready to catch it.
void TRequestLogic::AddOperatorLog(int actionId, const QString& comment, const QVariant& faId) {
  QSqlQuery q(dm_.cBase().database());
  q.prepare(kInsertLogSql);
  // A missing failure id is bound as a null of integer type, so the driver still knows the
  // parameter's type.
  q.bindValue(":fa", faId.isNull() ? QVariant(QMetaType(QMetaType::Int)) : faId);
  q.bindValue(":oa", actionId);
  q.bindValue(":comment", comment);
  q.bindValue(":user", Globals().UserName);
  run(q);
}

bool TRequestLogic::WaitForFreeBase() {
  return failclose::WaitForFreeBase(dm_, Pause);
}

// Creates a failure row, the request pointing at it and the log entry, or none of them. Returns
// the new request's id; nullopt means the operator declined, the base did not become free, or a
// statement failed and was reported.
std::optional<int> TRequestLogic::NewRequest(int acId, const QString& terminalId) {
  if (!ask(FormatText(Txt(513), {terminalId}))) return std::nullopt;
  try {
    // The wait comes before the transaction opens, so no transaction is held during it.
    if (!WaitForFreeBase()) return std::nullopt;
    // The statements outlive the transaction, so that a rollback comes first.
    QSqlQuery failure(dm_.cBase().database()), request(dm_.cBase().database());
    TTransactionGuard transaction(dm_.cBase().database());
    failure.prepare(kNewFailureSql);
    failure.bindValue(":ac", acId);
    run(failure);
    if (!failure.next()) throw EConsoleError(Txt(514));
    request.prepare(kNewRequestSql);
    request.bindValue(":ac", acId);
    request.bindValue(":fa", failure.value(0));
    run(request);
    const int arId = request.next() ? request.value(0).toInt() : 0;
    // An insert that returned no row, or an id of 0, is treated as a failure; the throw leaves
    // before the commit, so the new failure row goes as well.
    if (arId == 0) throw EConsoleError(Txt(514));
    const QVariant faId = request.value(1);
    AddOperatorLog(kCreated,
                   requestStamp(arId, platform::ado::columnValue(request, 2).toDateTime()), faId);
    transaction.commit();
    showInfo(FormatText(Txt(515), {arId}));
    return arId;
  } catch (const EConsoleError& e) {
    LogAndShowError(e.message());
    return std::nullopt;
  }
}

// Returns true only when the deletion was committed. WriteRequestFile asks a question of its own,
// and declining that one skips the file but not the deletion.
bool TRequestLogic::CancelRequest(const TRequestRow& request) {
  if (!ask(Txt(516))) return false;
  // The desk hears of it whatever becomes of the file.
  WriteRequestFile(true, request);
  try {
    TTransactionGuard transaction(dm_.cBase().database());
    QSqlQuery q(dm_.cBase().database());
    q.prepare(kDeleteRequestSql);
    q.bindValue(":ar", request.arId);
    run(q);
    // A request made by NewRequest carries isNoFail and brought its own failure row, which goes
    // with it as long as that row has no begin and no end. For a failure that existed
    // independently the row stays and the cancellation is logged on it.
    if (request.isNoFail) {
      // The order matters: log lines first, then the failure row they are found through.
      for (const char* sql : {kDeleteBareLogSql, kDeleteBareFailureSql}) {
        QSqlQuery d(dm_.cBase().database());
        d.prepare(sql);
        d.bindValue(":fa", request.faId);
        run(d);
      }
    } else {
      AddOperatorLog(kCancelled, requestStamp(request.arId, request.inDate), request.faId);
    }
    transaction.commit();
    return true;
  } catch (const EConsoleError& e) {
    LogAndShowError(e.message());
    return false;
  }
}

// Replaces character by character, so the length is kept and a CR LF pair becomes two blanks. The
// request file relies on it for its tabs and lines, the object list for its lines.
QString TRequestLogic::CleanField(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return out;
}

// Two tab-separated lines, header and values, joined by CR LF with no line end after the second. A
// cancelled request has "*" in place of its failure type. The cleaned fields cannot shift the
// columns.
QByteArray TRequestLogic::RequestFileText(const TRequestFileData& data, bool cancelled) {
  const QStringList header{"CRTDATE", "ID", "TID", "DESCRIPTION"};
  const QStringList line{data.inDate.toString("yyyyMMdd hh:mm:ss"), QString::number(data.arId),
                         CleanField(data.terminalId.trimmed()),
                         cancelled ? QString("*") : CleanField(data.failType)};
  return ToCodePage(header.join('\t') + "\r\n" + line.join('\t'));
}

QString TRequestLogic::RequestFileName(const QString& folder, int arId, const QDateTime& now,
                                       int attempt) {
  // Attempt 0 adds nothing, 1 adds "1", 2 adds "12", 3 adds "123", so every retry within the same
  // millisecond has a different name.
  QString digits;
  for (int n = 1; n <= attempt; ++n) digits += QString::number(n);
  return withDelimiter(folder) + "rs" + QString::number(arId) +
         now.toString("yyyyMMdd_hhmmsszzz") + digits + ".bca";
}

// Returns the name actually used, before its conversion to a native path. On nullopt the reason is
// in error, if the caller passed one.
std::optional<QString> TRequestLogic::CreateRequestFile(const QString& folder, int arId,
                                                        const QDateTime& now,
                                                        const QByteArray& bytes, QString* error) {
  for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
    const QString name = RequestFileName(folder, arId, now, attempt);
    QFile f(CPr::NativePath(name));
    // NewOnly opens with O_EXCL: another writer's file is never replaced.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      // Only a name already taken leads to the next attempt; a missing folder or denied access
      // would fail the same way each time, so it ends the loop at once.
      if (f.exists()) continue;
      if (error) *error = name + ": " + f.errorString();
      return std::nullopt;
    }
    const bool written = f.write(bytes) == bytes.size() && f.flush();
    f.close();
    // Checked after close, because closing can itself report an error that the write and flush did
    // not.
    if (written && f.error() == QFileDevice::NoError) return name;
    if (error) *error = name + ": " + f.errorString();
    // A partly written file is removed so that no reader of the folder picks it up.
    f.remove();
    return std::nullopt;
  }
  if (error) *error = RequestFileName(folder, arId, now, kMaxNameTries) + ": " + Txt(521);
  return std::nullopt;
}

// Three outcomes: a name, possibly empty; nullopt with error untouched when there is no such type;
// nullopt with error filled when the query failed. The caller must pass an empty error to tell the
// last two apart.
std::optional<QString> TRequestLogic::failTypeName(const QVariant& ftId, QString& error) {
  if (ftId.isNull()) return std::nullopt;
  QSqlQuery q(dm_.cBase().database());
  q.prepare(kFailTypeSql);
  q.bindValue(":ft", ftId);
  if (!q.exec()) {
    error = Glb::SqlErrorText(q);
    return std::nullopt;
  }
  // fail_atm.ft_id has no foreign key: an id without its row is no type.
  if (!q.next()) return std::nullopt;
  return q.value(0).toString().trimmed();
}

// Returns true only once the file is complete. A request without a failure type is refused, except
// for a cancellation, which does not look the type up at all.
bool TRequestLogic::WriteRequestFile(bool cancelled, const std::optional<TRequestRow>& request) {
  if (!ask(FormatText(Txt(520), {request ? request->arId : 0}))) return false;
  const QString folder = withDelimiter(Globals().RequestFolder);
  if (folder.isEmpty()) {
    LogAndShowError(FormatText(Txt(521), {"PATH_TO_SEND_REQ"}));
    return false;
  }
  if (!request) {
    showError(Txt(522));
    return false;
  }
  // A type is needed, not a name: a type whose name is empty is still one.
  QString failType;
  if (!cancelled) {
    QString error;
    const std::optional<QString> name = failTypeName(request->ftId, error);
    if (!error.isEmpty()) {
      LogAndShowError(error);
      return false;
    }
    if (!name) {
      showError(Txt(523));
      return false;
    }
    failType = *name;
  }
  const TRequestFileData data{request->arId, request->inDate, request->terminalId, failType};
  QString error;
  if (!CreateRequestFile(folder, request->arId, consoleClock().now(),
                         RequestFileText(data, cancelled), &error)) {
    LogAndShowError(error);
    return false;
  }
  showInfo(FormatText(Txt(518), {QString()}));
  return true;
}

// Without the machine key or its value the path is empty, not an error.
QString TRequestLogic::ObjectListPath() {
  reg::RegKey key;
  std::string folder;
  if (key.open(reg::Hive::LocalMachine, kMachineKey) == reg::kErrorSuccess)
    key.queryString("ATMListPath", folder);
  return withDelimiter(QString::fromStdString(folder));
}

// Builds the complete list in memory, writes it to a temporary file and then renames that over
// AtmTable.ini, so a failure before the rename leaves the previous list in place.
bool TRequestLogic::WriteObjectList(const QString& baseFolder, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  QSqlQuery q(dm_.cBase().database());
  if (!q.exec(kExportSql)) return fail(Glb::SqlErrorText(q));
  // A profile value is one line: line breaks inside a field become blanks.
  QString ini = "[ATM]\r\n";
  // Numbering starts at 1 and n ends one above the number of objects. An object with terminal T5,
  // ac_id 7 and location Hall as the first row gives "1=T5_7_Hall".
  int n = 1;
  for (; q.next(); ++n)
    ini += QString::number(n) + "=" +
           CleanField(q.value(1).toString() + "_" + q.value(0).toString() + "_" +
                      q.value(2).toString()) +
           "\r\n";
  // Without an object there is no list to put in the old one's place.
  if (n == 1) return fail("atm_list holds no object: AtmTable.ini is kept");
  // Both files share one folder, which keeps the rename within a single volume.
  const QString system = withDelimiter(baseFolder) + "SYSTEM\\";
  const QString tmpPath = CPr::NativePath(system + "AtmTable.tmp");
  const QString iniPath = CPr::NativePath(system + "AtmTable.ini");
  if (!QDir().mkpath(QFileInfo(tmpPath).path()))
    return fail(FormatText(Txt(725), {QFileInfo(tmpPath).path(), "AtmTable.tmp"}));
  // Whatever an earlier export left in the temporary file goes first.
  QFile tmp(tmpPath);
  const QByteArray bytes = ToCodePage(ini);
  if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate) || tmp.write(bytes) != bytes.size() ||
      !tmp.flush())
    return fail(tmpPath + ": " + tmp.errorString());
  // Closed before the rename, since Windows does not normally let an open file be renamed.
  tmp.close();
  // The new list takes the old one's place in one step.
  std::error_code ec;
  std::filesystem::rename(text(tmpPath), text(iniPath), ec);
  if (ec) return fail(iniPath + ": " + QString::fromStdString(ec.message()));
  return true;
}

// The detailed reason goes to the log; the operator sees a general message.
bool TRequestLogic::ExportObjectList() {
  if (!ask(Txt(517))) return false;
  QString error;
  if (!WriteObjectList(ObjectListPath(), &error)) {
    Glb::WriteLog(error, 1);
    showError(Txt(519));
    return false;
  }
  showInfo(FormatText(Txt(518), {"ATMList.ini"}));
  return true;
}

// Absence of the machine key means present; it takes a stored 0 to switch this off.
bool TRequestLogic::ReadKavrelPresent() {
  reg::RegKey key;
  std::uint32_t v = 1;
  if (key.open(reg::Hive::LocalMachine, kMachineKey) == reg::kErrorSuccess)
    key.queryDword("KavrelPresent", v);
  return v != 0;
}

// Values that cannot be read leave the arguments as they were, so the caller must set its defaults
// before the call.
void TRequestLogic::ReadChecks(bool& all, bool& openOnly) {
  reg::RegKey key;
  if (key.open(reg::Hive::CurrentUser, kChecksKey) != reg::kErrorSuccess) return;
  std::uint32_t v = 0;
  if (key.queryDword("cbAll", v) == reg::kErrorSuccess) all = v != 0;
  if (key.queryDword("cbOpenOnly", v) == reg::kErrorSuccess) openOnly = v != 0;
}

// Stops at the first failure, so a false result can mean that cbAll was stored and cbOpenOnly was
// not.
bool TRequestLogic::WriteChecks(bool all, bool openOnly) {
  reg::RegKey key;
  return key.create(reg::Hive::CurrentUser, kChecksKey) == reg::kErrorSuccess &&
         key.setDword("cbAll", all ? 1 : 0) == reg::kErrorSuccess &&
         key.setDword("cbOpenOnly", openOnly ? 1 : 0) == reg::kErrorSuccess;
}

// An empty result accepts the object; any text is the reason to refuse it. A failed query refuses
// too, and fills error as well, which tells it from a missing location or an ac_id already in use.
QString TRequestLogic::CheckNewObject(const QVariant& location, const QVariant& acId,
                                      QString* error) {
  if (location.toString().trimmed().isEmpty()) return Txt(526);
  QSqlQuery q(dm_.cBase().database());
  q.prepare(kObjectTakenSql);
  q.bindValue(":ac", acId);
  if (!q.exec()) {
    if (error) *error = Glb::SqlErrorText(q);
    return Glb::SqlErrorText(q);
  }
  return q.next() ? FormatText(Txt(527), {acId.toInt()}) : QString();
}

// Logs each changed failure field and updates fail_atm in one transaction, so the log never tells
// of a change that was not stored there. fileAfterPost ends true only if the failure type changed
// and the commit went through.
bool TRequestLogic::SaveFailureRow(pg::DataSet& ds, bool& fileAfterPost, QString& error) {
  fileAfterPost = false;
  const int record = ds.current();
  // Compares the edited value with the one the record was loaded with, so fields the operator left
  // alone add no log entry.
  auto changed = [&](const char* field) {
    return ds.fieldValue(field) != ds.originalValue(record, field);
  };
  const QVariant faId = ds.fieldValue("fa_id");
  try {
    TTransactionGuard transaction(dm_.cBase().database());
    if (changed("SolveTime"))
      AddOperatorLog(kControlTime, ds.fieldValue("SolveTime").toDateTime().toString("dd.MM.yyyy hh:mm"),
                     faId);
    if (changed("ft_id")) {
      QString why;
      const std::optional<QString> name = failTypeName(ds.fieldValue("ft_id"), why);
      if (!why.isEmpty()) throw EConsoleError(why);
      AddOperatorLog(kFailType, name.value_or(QString()), faId);
      fileAfterPost = true;
    }
    // The creation action is not logged from here; NewRequest writes that entry itself.
    if (changed("oa_id") && ds.fieldValue("oa_id").toInt() != kCreated)
      AddOperatorLog(ds.fieldValue("oa_id").toInt(), QString(), faId);
    if (changed("Comment")) AddOperatorLog(kComment, ds.fieldValue("Comment").toString(), faId);
    // All four fields are written whether changed or not; unchanged ones get the value the row
    // already holds in the data set.
    QSqlQuery q(dm_.cBase().database());
    q.prepare(kUpdateFailureSql);
    q.bindValue(":ft", ds.fieldValue("ft_id"));
    q.bindValue(":solve", platform::ado::boundValue(ds.fieldValue("SolveTime")));
    q.bindValue(":oa", ds.fieldValue("oa_id"));
    q.bindValue(":comment", ds.fieldValue("Comment"));
    q.bindValue(":fa", faId);
    run(q);
    transaction.commit();
    return true;
  } catch (const EConsoleError& e) {
    error = e.message();
    // The flag may have been set before a later statement failed, so it is cleared again: a post
    // that is refused must not ask for a file.
    fileAfterPost = false;
    return false;
  }
}
