/*
 * Reads one failure with its operator log and service requests, lets the operator edit it, and
 * writes edits, new requests and manual closes to the database. Setup stores the inputs and Reload
 * fills two copies of the failure: edit_, which the setters change, and original_, which writeEdit
 * compares with it to find what to log. Writes run inside a transaction guard, and the row state,
 * panel and lists follow only after the commit. A manual close takes two calls: AskManualClose
 * gathers the failure and the time, and CloseFailure checks both again as it writes.
 */
#include "uFailDlgLogic.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

#include "uAppData.h"
#include "uBase.h"
#include "uClock.h"
#include "uFailClose.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uPrompter.h"
#include "uTransaction.h"
#include "ui18n.h"

namespace {

// An open failure carries the end date 30000101; nullif turns it into NULL, so ed_ex is invalid
// exactly when ed is that date or missing.
constexpr const char* kFailSql =
    "select fa_id,ac_id,bd,ed,nullif(ed,'30000101') as ed_ex,ft_id,SolveTime,Comment,oa_id,"
    "isAction from fail_atm where fa_id=:fa";
constexpr const char* kFailTypesSql = "select ft_id,FailName from fail_type order by FailName";
constexpr const char* kActionsSql = "select oa_id,ActionName,isLook from operator_action";
// localtimestamp stands still within a PostgreSQL transaction, so all lines of one Post share an
// ActionDate; ol_id keeps such lines in a fixed order.
constexpr const char* kOprLogSql =
    "select ol.ActionDate,oa.ActionName,ol.Comment,ol.UserLogin from operator_log as ol"
    " join operator_action oa on oa.oa_id=ol.oa_id where ol.fa_id=:fa order by ol.ActionDate,"
    " ol.ol_id";
// This failure's request first, then every unfinished request of the object.
constexpr const char* kRequestsSql =
    "select * from (select ar.ar_id,1 as isLastFail,ar.InDate,ar.OutDate,ft.FailName,ar.Status,"
    " ar.RecvDate,fa.SolveTime,ar.Receiver,ar.isNoFail from atm_request as ar"
    " join fail_atm as fa on fa.fa_id=ar.fa_id"
    " left outer join fail_type as ft on ft.ft_id=fa.ft_id where ar.fa_id=:fa"
    " union all select ar.ar_id,0,ar.InDate,ar.OutDate,ft.FailName,ar.Status,ar.RecvDate,"
    " fa.SolveTime,ar.Receiver,ar.isNoFail from atm_request as ar"
    " join fail_atm as fa on fa.fa_id=ar.fa_id"
    " left outer join fail_type as ft on ft.ft_id=fa.ft_id"
    " where ar.OutDate is null and ar.ac_id=:ac and ar.fa_id<>:fa) as r order by InDate,ar_id";
// Should a failure have several requests, the lowest ar_id is the one found, the same on each
// call.
constexpr const char* kRequestOfFailSql =
    "select ar_id from atm_request where fa_id=:fa order by ar_id limit 1";
constexpr const char* kLogSql =
    "insert into operator_log(fa_id,oa_id,ActionDate,Comment,UserLogin)"
    " values(:fa,:oa,localtimestamp,:comment,:user)";
constexpr const char* kUpdateFailSql =
    "update fail_atm set SolveTime=:solve,ft_id=:ft,oa_id=:oa,Comment=:comment,isAction=:action"
    " where fa_id=:fa";
// No unique index holds one request per failure: the insert looks for one
// itself, so that a request another console made since the look-up stands.
// Its look sees only what was committed when it began, so the failure's row
// is locked first: a console that answered at the same instant waits for
// the other's transaction and then finds its request.
constexpr const char* kLockFailSql = "select fa_id from fail_atm where fa_id=:fa for update";
// Gives a row only when it inserted one; an empty result tells NewRequest that a request already
// exists. InDate comes back so that the log line quotes the stored time.
constexpr const char* kNewRequestSql =
    "insert into atm_request(ac_id,fa_id,InDate,isNoFail) select :ac,:fa,localtimestamp,0"
    " where not exists (select 1 from atm_request where fa_id=:fa) returning ar_id,InDate";
const char* const kSystemDateTime = "dd.MM.yyyy hh:mm:ss";

// An empty optional becomes a typed null and is stored as SQL NULL, while 0 stays a real value.
QVariant nullable(const std::optional<int>& v) {
  return v ? QVariant(*v) : QVariant(QMetaType::fromType<int>());
}
QVariant nullable(const QDateTime& t) {
  return t.isValid() ? QVariant(Glb::SQLDateTime(t)) : QVariant(QMetaType::fromType<QString>());
}
// toInt would turn NULL into 0, so NULL is tested first to keep "none chosen" apart from an id of
// 0.
std::optional<int> optionalInt(const QVariant& v) {
  if (v.isNull()) return std::nullopt;
  return v.toInt();
}

}  // namespace

TFailDlgLogic::TFailDlgLogic(TdmBase& dm) : dm_(dm) {}

QString TFailDlgLogic::Setup(const QString& title, int acId, IFailDlgHost* host,
                             const TFailRowState& state) {
  // The pending edit belongs to the failure shown so far, so it is settled before the members
  // below are replaced; later, Post would write it to the new failure's row. If Post throws, the
  // old inputs and the edit both remain.
  if (editing_) {
    if (prompter().message(TMsgKind::Confirmation, Txt(461), mbYes | mbNo) == TModalResult::Yes)
      Post();
    else
      Cancel();
  }
  title_ = title;
  acId_ = acId;
  host_ = host;
  state_ = state;
  Reload();
  return Txt(460) + ": " + title;
}

// Drops an unsaved edit without asking; Setup asks before it calls this. openFail has to run
// before readOnly_ is worked out, because that reads original_.
void TFailDlgLogic::Reload() {
  editing_ = false;
  commentChanged_ = false;
  loadLists();
  openFail();
  loadOprLog();
  // Editing needs three things: the panel reports an open failure, the row was found, and it has
  // no real end date. With OpenFailId 0 the dialog is read-only even if the row itself still looks
  // open.
  readOnly_ = !(state_.OpenFailId != 0 && original_.fa_id != 0 && !original_.ed_ex.isValid());
  QSqlQuery q = PreparedQuery(dm_, kRequestOfFailSql);
  q.bindValue(":fa", state_.FailId);
  ExecPrepared(q);
  hasRequest_ = q.next();
  loadRequests();
}

// The lists are emptied first because each Reload fills them again and would otherwise double the
// entries.
void TFailDlgLogic::loadLists() {
  failTypes_.clear();
  actions_.clear();
  lookActions_.clear();
  QSqlQuery q(dm_.cBase().database());
  if (!q.exec(kFailTypesSql)) throw EConsoleError(Glb::SqlErrorText(q));
  while (q.next()) failTypes_.push_back({q.value(0).toInt(), q.value(1).toString()});
  if (!q.exec(kActionsSql)) throw EConsoleError(Glb::SqlErrorText(q));
  while (q.next()) {
    actions_.push_back({q.value(0).toInt(), q.value(1).toString()});
    // Only actions with isLook 1 may be chosen; the others stay in actions_ so that a stored one
    // can still be shown by name.
    if (q.value(2).toInt() == 1) lookActions_.push_back(q.value(0).toInt());
  }
}

void TFailDlgLogic::openFail() {
  QSqlQuery q = PreparedQuery(dm_, kFailSql);
  q.bindValue(":fa", state_.FailId);
  ExecPrepared(q);
  // When no row is found the record keeps fa_id 0, which Reload takes as read-only.
  TFailRecord r;
  if (q.next()) {
    r.fa_id = q.value(0).toInt();
    r.ac_id = q.value(1).toInt();
    r.bd = platform::ado::columnValue(q, 2).toDateTime();
    r.ed = platform::ado::columnValue(q, 3).toDateTime();
    r.ed_ex = platform::ado::columnValue(q, 4).toDateTime();
    r.ft_id = optionalInt(q.value(5));
    r.SolveTime = platform::ado::columnValue(q, 6).toDateTime();
    r.Comment = q.value(7).toString();
    r.oa_id = optionalInt(q.value(8));
    r.isAction = q.value(9).toInt() != 0;
  }
  // Both copies start equal, so writeEdit logs only what is changed from here on.
  original_ = edit_ = r;
}

void TFailDlgLogic::loadOprLog() {
  oprLog_.clear();
  QSqlQuery q = PreparedQuery(dm_, kOprLogSql);
  q.bindValue(":fa", state_.FailId);
  ExecPrepared(q);
  while (q.next())
    oprLog_.push_back({platform::ado::columnValue(q, 0).toDateTime(), q.value(1).toString(),
                       q.value(2).toString(), q.value(3).toString()});
}

void TFailDlgLogic::loadRequests() {
  requests_.clear();
  QSqlQuery q = PreparedQuery(dm_, kRequestsSql);
  q.bindValue(":fa", state_.FailId);
  q.bindValue(":ac", acId_);
  ExecPrepared(q);
  while (q.next()) {
    TFailRequestRow r;
    r.ar_id = q.value(0).toInt();
    r.isLastFail = q.value(1).toInt() != 0;
    r.InDate = platform::ado::columnValue(q, 2).toDateTime();
    r.OutDate = platform::ado::columnValue(q, 3).toDateTime();
    r.FailName = q.value(4).toString();
    r.Status = q.value(5).toString();
    r.RecvDate = platform::ado::columnValue(q, 6).toDateTime();
    r.SolveTime = platform::ado::columnValue(q, 7).toDateTime();
    r.Receiver = q.value(8).toString();
    r.isNoFail = q.value(9).toInt() != 0;
    requests_.push_back(r);
  }
}

std::vector<TFailDlgChoice> TFailDlgLogic::ChoosableActions() const {
  std::vector<TFailDlgChoice> out;
  for (const TFailDlgChoice& a : actions_)
    if (std::find(lookActions_.begin(), lookActions_.end(), a.id) != lookActions_.end())
      out.push_back(a);
  return out;
}

// The requests are sorted by InDate, so this failure's own may stand anywhere: if it is the second
// of three, the result is 1.
int TFailDlgLogic::RequestOfFailure() const {
  for (size_t i = 0; i < requests_.size(); ++i)
    if (requests_[i].isLastFail) return int(i);
  return -1;
}

void TFailDlgLogic::SetSolveTime(const QDateTime& t) {
  if (readOnly_) return;
  // Set even when the value is the same as before; whether anything gets a log line is decided by
  // the comparison in writeEdit.
  editing_ = true;
  edit_.SolveTime = t;
}

void TFailDlgLogic::SolveTimeNow() { SetSolveTime(consoleClock().now()); }

void TFailDlgLogic::SetFailType(std::optional<int> ftId) {
  // The list offers the types; its blank only shows a failure without one.
  if (readOnly_ || !ftId) return;
  editing_ = true;
  edit_.ft_id = ftId;
}

// Unlike the failure type, the action can be taken away: nullopt is accepted and stored as NULL.
void TFailDlgLogic::SetAction(std::optional<int> oaId) {
  if (readOnly_) return;
  editing_ = true;
  edit_.oa_id = oaId;
}

void TFailDlgLogic::SetComment(const QString& text) {
  if (readOnly_) return;
  editing_ = true;
  commentChanged_ = true;
  edit_.Comment = text;
}

// Works in memory only: nothing was written and the panel was not told of the edit, so neither
// needs undoing.
void TFailDlgLogic::Cancel() {
  edit_ = original_;
  editing_ = false;
  commentChanged_ = false;
}

QString TFailDlgLogic::failTypeName(std::optional<int> ftId) const {
  if (!ftId) return {};
  for (const TFailDlgChoice& t : failTypes_)
    if (t.id == *ftId) return t.name;
  return {};
}

// Opens no transaction of its own. The callers here run it inside theirs, so that the line and the
// change it describes are kept or lost together.
void TFailDlgLogic::LogAction(int actionId, const QString& comment) {
  QSqlQuery q = PreparedQuery(dm_, kLogSql);
  q.bindValue(":fa", state_.FailId);
  q.bindValue(":oa", actionId);
  q.bindValue(":comment", comment);
  q.bindValue(":user", Globals().UserName);
  ExecPrepared(q);
}

// The edit and its log lines; the caller holds the transaction.
void TFailDlgLogic::writeEdit() {
  // Starts from the current flag, so a failure once marked as handled stays so. For example,
  // changing only the type from 3 to 5 on an unhandled failure writes one log line and sets the
  // flag.
  bool processed = edit_.isAction;
  if (edit_.SolveTime != original_.SolveTime) {
    LogAction(kSolveTime, edit_.SolveTime.toString(kSystemDateTime));
    processed = true;
  }
  if (edit_.ft_id != original_.ft_id) {
    LogAction(kFailType, failTypeName(edit_.ft_id));
    processed = true;
  }
  // Choosing kRequest gets no line here because NewRequest logs it itself, with the request's
  // number; without this test a new request could be logged twice.
  if (edit_.oa_id != original_.oa_id && edit_.oa_id != kRequest) {
    LogAction(edit_.oa_id.value_or(0), QString());
    processed = true;
  }
  if (commentChanged_ && edit_.Comment != original_.Comment) {
    LogAction(kComment, edit_.Comment);
    processed = true;
  }
  // Set before the values are bound, since the update below stores it.
  edit_.isAction = processed;
  QSqlQuery q = PreparedQuery(dm_, kUpdateFailSql);
  q.bindValue(":solve", nullable(edit_.SolveTime));
  q.bindValue(":ft", nullable(edit_.ft_id));
  q.bindValue(":oa", nullable(edit_.oa_id));
  q.bindValue(":comment", edit_.Comment);
  q.bindValue(":action", edit_.isAction ? 1 : 0);
  q.bindValue(":fa", state_.FailId);
  ExecPrepared(q);
}

void TFailDlgLogic::notifyState() {
  if (host_ != nullptr) host_->RowStateChanged(acId_, state_);
}

// Does nothing without a pending edit, so NewRequest can call it unconditionally.
void TFailDlgLogic::Post() {
  if (!editing_) return;
  // writeEdit changes edit_.isAction before the commit. On failure this copy brings the old flag
  // back, and editing_ stays true, so the operator's edit is still there to post again.
  const TFailRecord before = edit_;
  try {
    TTransactionGuard tx(dm_.cBase().database());
    writeEdit();
    tx.commit();
  } catch (...) {
    edit_ = before;
    throw;
  }
  // Has to come before original_ is overwritten below, or the two times would always match and the
  // panel's row would keep the old one.
  if (edit_.SolveTime != original_.SolveTime) state_.SolveTime = edit_.SolveTime;
  state_.isAction = edit_.isAction;
  original_ = edit_;
  editing_ = false;
  commentChanged_ = false;
  // The panel is told before the lists are read again, so a failed read cannot hide from it what
  // was already saved.
  notifyState();
  loadOprLog();
  loadRequests();
  if (host_ != nullptr) host_->FocusGrid();
}

// Asks the database each time instead of relying on hasRequest_, which only reflects the last
// load.
std::optional<int> TFailDlgLogic::requestOfFail() {
  QSqlQuery q = PreparedQuery(dm_, kRequestOfFailSql);
  q.bindValue(":fa", state_.FailId);
  ExecPrepared(q);
  if (!q.next()) return std::nullopt;
  return q.value(0).toInt();
}

std::optional<TShowRequest> TFailDlgLogic::existingRequest(int arId) {
  hasRequest_ = true;
  loadRequests();
  return TShowRequest{acId_, arId, false};
}

// Shows an existing request if there is one, otherwise asks, saves the pending edit, and inserts
// the request, its log line and the changed failure in one transaction.
std::optional<TShowRequest> TFailDlgLogic::NewRequest() {
  if (AppData::IsReadOnly()) return std::nullopt;
  if (const std::optional<int> ar = requestOfFail()) return existingRequest(*ar);
  // While the question is open the panel reloads and follows its row, and
  // each time sets the dialog up again, for the same failure or another:
  // the answer holds for the failure and object asked about.
  const int askedAc = acId_;
  const int askedFail = state_.FailId;
  if (prompter().message(TMsgKind::Confirmation, Txt(463), mbYes | mbNo) != TModalResult::Yes)
    return std::nullopt;
  if (acId_ != askedAc || state_.FailId != askedFail) {
    Glb::WriteLog(QString("TfFailDlg.btRequestClick: no request for failure %1 of object %2,"
                          " the dialog now shows failure %3 of object %4")
                      .arg(askedFail)
                      .arg(askedAc)
                      .arg(state_.FailId)
                      .arg(acId_),
                  0);
    prompter().message(TMsgKind::Error, Txt(480), mbOK);
    return std::nullopt;
  }
  // Saves the operator's edit in its own transaction, so it stays saved even if the type is
  // missing or the insert fails. It also leaves edit_ equal to original_, so the later writeEdit
  // carries only what the request changes.
  Post();
  if (!edit_.ft_id) {
    prompter().message(TMsgKind::Error, Txt(464), mbOK);
    return std::nullopt;
  }
  TShowRequest shown{acId_, 0, true};
  const TFailRecord before = edit_;
  try {
    TTransactionGuard tx(dm_.cBase().database());
    QSqlQuery lock = PreparedQuery(dm_, kLockFailSql);
    lock.bindValue(":fa", state_.FailId);
    ExecPrepared(lock);
    QSqlQuery insert = PreparedQuery(dm_, kNewRequestSql);
    insert.bindValue(":ac", acId_);
    insert.bindValue(":fa", state_.FailId);
    ExecPrepared(insert);
    if (!insert.next()) {
      // Another console made it while the question was open: nothing is
      // written, the one that exists is shown.
      const std::optional<int> ar = requestOfFail();
      if (!ar) throw EConsoleError("insert into atm_request gave no row");
      return existingRequest(*ar);
    }
    shown.arId = insert.value(0).toInt();
    const QDateTime inDate = platform::ado::columnValue(insert, 1).toDateTime();
    // Gives a comment such as "N57 05.03.2024 14:07".
    LogAction(kRequest, QString("N%1 ").arg(shown.arId) + inDate.toString("dd.MM.yyyy hh:mm"));
    // An action the operator already chose is kept; only an empty one becomes kRequest.
    if (!edit_.oa_id) edit_.oa_id = int(kRequest);
    edit_.isAction = true;
    writeEdit();
    tx.commit();
  } catch (...) {
    edit_ = before;
    throw;
  }
  original_ = edit_;
  editing_ = false;
  state_.isAction = true;
  hasRequest_ = true;
  notifyState();
  loadOprLog();
  loadRequests();
  if (host_ != nullptr) host_->FocusGrid();
  return shown;
}

QDateTime TFailDlgLogic::LatestOpenBegin() {
  return failclose::LatestOpenBegin(dm_, acId_);
}

int TFailDlgLogic::BaseState() { return dm_.GetBaseState(); }

// Writes nothing. Each way out except the last leaves go false, even where faId is already filled,
// so the caller must test go.
TFailDlgLogic::TCloseAsk TFailDlgLogic::AskManualClose() {
  TCloseAsk ask;
  if (AppData::IsReadOnly()) return ask;
  const std::optional<int> open = failclose::OpenFailure(dm_, acId_, false);
  if (!open) {
    prompter().message(TMsgKind::Information, Txt(224), mbOK);
    return ask;
  }
  ask.faId = *open;
  if (prompter().message(TMsgKind::Confirmation, Txt(225), mbYes | mbNo) != TModalResult::Yes)
    return ask;
  const QDateTime latest = LatestOpenBegin();
  // Declared outside the loop so that a rejected entry is offered again for correction; the
  // panel's load time is only the first suggestion.
  QString text = host_ != nullptr ? host_->ReferenceLoadTime().toString(kSystemDateTime) : QString();
  const QString prompt =
      FormatText(Txt(227), {latest.isValid() ? latest.toString(kSystemDateTime) : QString()});
  for (;;) {
    if (!prompter().input(Txt(226), prompt, text, QString())) return ask;
    QDateTime t;
    try {
      t = AppData::ParseDateTime(text);
    } catch (const EConsoleError& e) {
      const QString message = Txt(462) + ": " + e.message();
      Glb::WriteLog(message, 1);
      prompter().message(TMsgKind::Error, message, mbOK);
      continue;
    }
    // The close must be strictly later: with a latest begin of 10:00:00, 10:00:00 is refused and
    // 10:00:01 accepted.
    if (latest.isValid() && t <= latest) {
      prompter().message(TMsgKind::Error, Txt(228), mbOK);
      continue;
    }
    ask.go = true;
    ask.closeTime = t;
    return ask;
  }
}

// The refusals return before any state changes. Past them the close is already committed, so an
// exception from Post or Setup does not undo it.
TFailDlgLogic::TCloseResult TFailDlgLogic::CloseFailure(int faId, const QDateTime& closeTime) {
  const TCloseResult result = closeInTransaction(faId, closeTime);
  if (result == TCloseResult::NoOpenFailure) {
    prompter().message(TMsgKind::Information, Txt(224), mbOK);
    return result;
  }
  if (result == TCloseResult::TooEarly) {
    prompter().message(TMsgKind::Error, Txt(228), mbOK);
    return result;
  }
  if (host_ != nullptr) host_->SetLoadIndicator(true);
  state_.OpenFailId = 0;
  state_.isAction = true;
  notifyState();
  // The failure row has to carry the handled flag too. editing_ is set by hand because Post would
  // otherwise return at once; the flag alone adds no log line.
  if (!edit_.isAction) {
    edit_.isAction = true;
    editing_ = true;
    Post();
  }
  // Reads everything again with OpenFailId now 0, which makes the dialog read-only.
  Setup(title_, acId_, host_, state_);
  prompter().message(TMsgKind::Information, Txt(231), mbOK);
  if (host_ != nullptr) host_->FocusGrid();
  return result;
}

TFailDlgLogic::TCloseResult TFailDlgLogic::closeInTransaction(int faId,
                                                              const QDateTime& closeTime) {
  TTransactionGuard tx(dm_.cBase().database());
  // Both refusals leave before the commit and before the log line, so a line for a manual close
  // exists only where the close went through.
  switch (failclose::CloseOpen(dm_, acId_, faId, closeTime, false)) {
    case failclose::TResult::NoOpenFailure:
      return TCloseResult::NoOpenFailure;
    case failclose::TResult::TooEarly:
      return TCloseResult::TooEarly;
    default:
      break;
  }
  LogAction(kManualClose, QString());
  tx.commit();
  return TCloseResult::Closed;
}
