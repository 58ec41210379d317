/*
 * Keeps the journal's rules apart from its window: it composes the query that TRefLogic runs,
 * pages through the alarms by date and writes an acceptance to the database. A setup call or a
 * page turn sets Where and its bind values together, and the load follows. After the first load
 * Activated must run, as it records the oldest date of the first page, by which PrevPage knows it
 * is back at the start. NotAccepted and ObjectFilter are added through GetExtWhere, apart from
 * Where, so they hold on whichever page is read.
 */
#include "uAlarmLogic.h"

#include <algorithm>

#include <QSqlQuery>
#include <QStringList>

#include "uBase.h"
#include "uGlobal.h"
#include "uRefLogic.h"
#include "uSqlDialect.h"

namespace {

// Ignored objects stay out of the journal of all objects.
constexpr const char* kNotIgnored = "where not (faa.ac_id in (select ai_ac_id from atm_ignore))";

}  // namespace

TAlarmLogic::TAlarmLogic(TdmBase& dm, TRefLogic& ref) : dm_(dm), ref_(ref) {
  ref_.Select = SelectText();
  ref_.OrderBy = OrderText(false);
}

// Opens a parenthesis that OrderText closes, so the two texts work only together, with the
// conditions between them. The left joins keep an alarm that has no match in the other tables.
// DeviceName is the object's own name for the device where there is one, else the name of the
// hardware type.
QString TAlarmLogic::SelectText() {
  // The page is taken inside, so that its rows can come in date order
  // whichever end of the dates it was taken from.
  return "select * from (SELECT faa.faa_id, faa.date, faa.closedate AS \"CloseDate\", faa.ac_id,"
         " faa.comment AS \"Comment\", faa.username AS \"UserName\", al.name AS atm_name,"
         " al.terminal_id AS \"Terminal_id\", c.causename AS \"CauseName\","
         " coalesce(arn.rayname, ht.name) AS \"DeviceName\","
         " (faa.closedate is not null) AS \"isClose\", nullif(fd.ed, '30000101') AS ed1,"
         " coalesce(w.hastowatch, 0) AS \"hasToWatch\""
         " FROM fail_atm_alarm AS faa"
         " LEFT JOIN vfaildata2watchperfail AS w on faa.faa_id = w.faa_id"
         " LEFT JOIN causes AS c on c.c_id = faa.c_id"
         " LEFT JOIN hardware_type AS ht on ht.ht_id = faa.ht_id"
         " LEFT JOIN atm_ray_name AS arn on arn.ht_id = faa.ht_id and arn.ac_id = faa.ac_id"
         " LEFT JOIN " +
         QString(sqld::kObjects) +
         " AS al on al.ac_id = faa.ac_id"
         " LEFT JOIN fail_device AS fd on fd.fc_id = faa.fc_id and fd.ht_id = faa.ht_id"
         " and fd.bd = faa.date and fd.ac_id = faa.ac_id";
}

// The inner order decides which rows make the page, the outer one how they are listed. With 2500
// alarms before the border and 1000 to a page, backward takes numbers 1501 to 2500, those next to
// the border, and still lists them oldest first; the forward order would take 1 to 1000.
QString TAlarmLogic::OrderText(bool backward) {
  const QString inner = backward ? " order by faa.date desc, faa.faa_id desc"
                                 : " order by faa.date, faa.faa_id";
  return inner + QString(" limit %1) as page order by page.date, page.faa_id").arg(kPageRows);
}

// Corrects just a maximised stay-on-top window, and each coordinate by itself: (-8, 5) becomes (0,
// 5).
QPoint TAlarmLogic::KeptTopLeft(bool stayOnTop, bool maximised, const QPoint& topLeft) {
  if (!stayOnTop || !maximised) return topLeft;
  return {std::max(0, topLeft.x()), std::max(0, topLeft.y())};
}

// Gives an empty string when neither condition is set. The names are those of the inner select, so
// the text belongs inside the page's parentheses.
QString TAlarmLogic::GetExtWhere() const {
  QStringList parts;
  if (NotAccepted) parts << "faa.closedate is null";
  if (!ObjectFilter.isEmpty()) parts << ObjectFilter;
  return parts.join(" and ");
}

// An invalid PageBorder tells Activated to take a new one from the next page loaded.
void TAlarmLogic::ResetPaging() {
  PageBorder = QDateTime();
  ref_.OrderBy = OrderText(false);
  NextVisible = PrevVisible = false;
}

void TAlarmLogic::SetupForObject(int acId, const QDateTime& start, const QString& causeFilter) {
  JournalMode = false;
  ResetPaging();
  ref_.Where = "where faa.date>=:start";
  ref_.qRef().setBindValues({{"start", start}});
  // The filter is put right after "faa.", so it must begin with a column of fail_atm_alarm:
  // "c_id=3" and object 7 give "((faa.c_id=3) and (al.ac_id=7))".
  ObjectFilter = QString("((faa.%1) and (al.ac_id=%2))").arg(causeFilter).arg(acId);
  NotAccepted = false;
}

// Besides returning the condition it binds :border, so the result must go into Where before the
// next load. It takes the place of the start date's condition.
QString TAlarmLogic::JournalWhere(const char* op, const QDateTime& date) {
  // Bound with its fraction, so that a border matches the rows of exactly
  // that date.
  ref_.qRef().setBindValues({{"border", date}});
  const QString at = QString("faa.date %1 :border").arg(QLatin1String(op));
  return JournalMode ? QString(kNotIgnored) + " and " + at : "where " + at;
}

void TAlarmLogic::SetupJournal(const QDate& start) {
  JournalMode = true;
  StartDate = start;
  ResetPaging();
  ref_.Where = QString(kNotIgnored) + " and faa.date >= :start";
  ref_.qRef().setBindValues({{"start", start.startOfDay()}});
  NotAccepted = false;
  ObjectFilter.clear();
}

// Changes the conditions only; the caller has to reopen. Where and JournalMode stay as they are.
void TAlarmLogic::ForgetObject() {
  ObjectFilter.clear();
  NotAccepted = RememberedNotAccepted;
}

// A full page may have more behind it, so 1000 rows show the next button, while 999 leave the flag
// as it was. PageBorder is taken once and then kept until ResetPaging, so later pages do not move
// it.
void TAlarmLogic::Activated() {
  const platform::grid::DataSet& q = ref_.qRef();
  if (!q.isOpen()) return;
  if (q.recordCount() >= kPageRows) NextVisible = true;
  QDateTime first, last;
  QString ids;
  if (!PageBorder.isValid() && Border(false, first, ids)) PageBorder = first;
}

// Finds the newest or oldest date loaded and excludes the rows that have it, so the next query can
// include that date without repeating them. With alarms 1 at 10:00 and 2 and 3 at 10:05, the last
// border is 10:05 without 2 and 3; an alarm 4 of 10:05 that the limit cut off still comes on the
// next page. Without rows or a date column it returns false and sets nothing.
bool TAlarmLogic::Border(bool last, QDateTime& border, QString& exclusion) const {
  const platform::grid::DataSet& q = ref_.qRef();
  int dateField = -1;
  for (int f = 0; f < q.fieldCount() && dateField < 0; ++f)
    if (q.fieldName(f).compare("date", Qt::CaseInsensitive) == 0) dateField = f;
  if (dateField < 0 || q.recordCount() == 0) return false;
  // The dates of the data, whatever order the grid shows them in.
  border = QDateTime();
  for (int r = 0; r < q.recordCount(); ++r) {
    const QDateTime d = q.value(r, dateField).toDateTime();
    if (!border.isValid() || (last ? d > border : d < border)) border = d;
  }
  QStringList ids;
  for (int r = 0; r < q.recordCount(); ++r)
    if (q.value(r, dateField).toDateTime() == border)
      ids << QString::number(q.originalValue(r, "faa_id").toLongLong());
  exclusion = " and not (faa.faa_id in (" + ids.join(",") + "))";
  return true;
}

bool TAlarmLogic::OpenPage(bool backward, QString* error) {
  ref_.OrderBy = OrderText(backward);
  return ref_.Reopen(error);
}

// The border is taken from the loaded rows before anything changes, so an empty set leaves the
// state alone. The flags are set before the load and stay so if it fails. A page that is not full
// is the last one.
bool TAlarmLogic::NextPage(QString* error) {
  QDateTime border;
  QString exclusion;
  if (!Border(true, border, exclusion)) return false;
  PrevVisible = true;
  RememberedNotAccepted = NotAccepted;
  NotAccepted = false;
  ref_.Where = JournalWhere(">=", border) + exclusion;
  if (!OpenPage(false, error)) return false;
  if (ref_.qRef().recordCount() < kPageRows) NextVisible = false;
  GoLast();
  return true;
}

bool TAlarmLogic::PrevPage(QString* error) {
  QDateTime border;
  QString exclusion;
  if (!Border(false, border, exclusion)) return false;
  NextVisible = true;
  RememberedNotAccepted = NotAccepted;
  NotAccepted = false;
  ref_.Where = JournalWhere("<=", border) + exclusion;
  if (!OpenPage(true, error)) return false;
  QDateTime first;
  QString ids;
  // The way back ends once the page reaches the first page's oldest date, or when nothing was
  // found.
  if (!Border(false, first, ids) || !PageBorder.isValid() || first <= PageBorder)
    PrevVisible = false;
  GoLast();
  return true;
}

// Holds on to the current alarm by its id, since its position can shift between loads. If it is
// gone, or there was none, the newest row becomes current.
bool TAlarmLogic::Reopen(QString* error) {
  platform::grid::DataSet& q = ref_.qRef();
  QVariant id;
  if (q.isOpen() && q.current() >= 0) id = q.originalValue(q.current(), "faa_id");
  if (!ref_.Reopen(error)) return false;
  const int at = id.isValid() ? q.locate({id}) : -1;
  if (at >= 0)
    q.setCurrent(at);
  else
    GoLast();
  return true;
}

void TAlarmLogic::GoLast() {
  platform::grid::DataSet& q = ref_.qRef();
  if (q.recordCount() > 0) q.setCurrent(q.recordCount() - 1);
}

bool TAlarmLogic::ShowNotAccepted(QString* error) {
  if (!ref_.qRef().isOpen()) return false;
  // While an object is set, NotAccepted belongs to that object's view, so the value remembered
  // earlier is kept.
  if (ObjectFilter.isEmpty()) RememberedNotAccepted = NotAccepted;
  NotAccepted = true;
  if (!ref_.Reopen(error)) return false;
  GoLast();
  return true;
}

// Checks the loaded row first, then the database, then the comment, so nobody is asked for a
// comment on an alarm that is already closed. Accepted can come with an error text: the write
// succeeded and the reload after it failed.
TAlarmLogic::TAccept TAlarmLogic::Accept(int faaId, const QString& comment, bool commentRequired,
                                         const QString& person, QString* error) {
  platform::grid::DataSet& q = ref_.qRef();
  const int row = q.isOpen() ? q.locate({faaId}) : -1;
  if (row < 0) return TAccept::NotFound;
  if (!q.originalValue(row, "CloseDate").isNull()) {
    q.cancel();
    return TAccept::AlreadyLoaded;
  }
  QSqlQuery check(dm_.cBase().database());
  check.prepare("select closedate is not null from fail_atm_alarm where faa_id = :id");
  check.bindValue(":id", faaId);
  if (!check.exec()) {
    if (error) *error = Glb::SqlErrorText(check);
    return TAccept::Failed;
  }
  const auto reopened = [&](TAccept result) {
    QString why;
    if (!Reopen(&why) && error) *error = why;
    return result;
  };
  if (check.next() && check.value(0).toBool()) return reopened(TAccept::AcceptedElsewhere);
  if (commentRequired && comment.isEmpty()) return TAccept::CommentMissing;
  QSqlQuery load(dm_.cBase().database());
  if (!load.exec("select lastload from sys_constant")) {
    if (error) *error = Glb::SqlErrorText(load);
    return TAccept::Failed;
  }
  // The closing date is lastload from sys_constant, not the clock; this date stands in when there
  // is no row or the value is null.
  QDateTime stamp(QDate(1899, 12, 30), QTime(0, 0));
  if (load.next() && !load.isNull(0)) stamp = platform::ado::columnValue(load, 0).toDateTime();
  if (BeforeWrite) BeforeWrite();
  QSqlQuery write(dm_.cBase().database());
  // Only an alarm still open is written: of two operators the second one
  // changes nothing and is told so.
  write.prepare(
      "update fail_atm_alarm set closedate = :stamp, comment = :comment, username = :person"
      " where faa_id = :id and closedate is null");
  write.bindValue(":stamp", platform::ado::boundValue(stamp));
  write.bindValue(":comment", comment);
  write.bindValue(":person", person);
  write.bindValue(":id", faaId);
  if (!write.exec()) {
    if (error) *error = Glb::SqlErrorText(write);
    return TAccept::Failed;
  }
  // No row changed means that the alarm was closed, or removed, between the check above and this
  // write.
  if (write.numRowsAffected() == 0) return reopened(TAccept::AcceptedElsewhere);
  return reopened(TAccept::Accepted);
}
