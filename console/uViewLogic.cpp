#include "uViewLogic.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <array>

#include "grid/RecordSource.h"
#include "uBase.h"
#include "uGlobal.h"
#include "uGlobalTable.h"
#include "uSqlDialect.h"

namespace view {

namespace {

constexpr qint64 kDayMs = 86'400'000;
constexpr qint64 kHourMs = 3'600'000;
constexpr qint64 kMinuteMs = 60'000;
// Day 0 of the console's dates.
const qint64 kEpochDay = QDate(1899, 12, 30).toJulianDay();

const std::array<TScaleItem, kScaleCount> kScales = {{{199, 7 * kDayMs},
                                                      {200, 5 * kDayMs},
                                                      {135, 3 * kDayMs},
                                                      {201, 2 * kDayMs},
                                                      {134, kDayMs},
                                                      {202, 12 * kHourMs},
                                                      {203, 6 * kHourMs},
                                                      {204, 4 * kHourMs},
                                                      {132, 2 * kHourMs},
                                                      {131, kHourMs},
                                                      {130, 30 * kMinuteMs},
                                                      {129, 15 * kMinuteMs}}};

}  // namespace

const TScaleItem& Scale(int item) {
  return kScales[size_t(std::clamp(item, 0, kScaleCount - 1))];
}

qint64 WallMs(const QDateTime& t) {
  return (t.date().toJulianDay() - kEpochDay) * kDayMs + t.time().msecsSinceStartOfDay();
}

QDateTime FromWallMs(qint64 ms) {
  qint64 day = ms / kDayMs;
  qint64 rest = ms % kDayMs;
  if (rest < 0) {
    rest += kDayMs;
    --day;
  }
  const QDate date = QDate::fromJulianDay(day + kEpochDay);
  const QTime time = QTime::fromMSecsSinceStartOfDay(int(rest));
  const QDateTime local(date, time);
  if (local.isValid()) return local;
  // Skipped by the clock: read with the offset in force a day before.
  const qint64 asUtc = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
  const int before = QDateTime::fromMSecsSinceEpoch(asUtc - kDayMs).offsetFromUtc();
  return QDateTime::fromMSecsSinceEpoch(asUtc - qint64(before) * 1000);
}

namespace {

bool ByDays(qint64 stepMs) { return stepMs % kDayMs == 0; }

qint64 FloorDiv(qint64 a, qint64 b) {
  qint64 q = a / b;
  if (a % b < 0) --q;
  return q;
}

// The first instant at which the local clock reads wall time `ms`; invalid
// when the clock skips that reading. The offsets a day either side are the
// only ones a reading can stand for.
QDateTime FirstAtWall(qint64 ms) {
  const qint64 day = FloorDiv(ms, kDayMs);
  const QDateTime wall(QDate::fromJulianDay(day + kEpochDay),
                       QTime::fromMSecsSinceStartOfDay(int(ms - day * kDayMs)), Qt::UTC);
  const qint64 asUtc = wall.toMSecsSinceEpoch();
  QDateTime first;
  for (const qint64 probe : {asUtc - kDayMs, asUtc, asUtc + kDayMs}) {
    const int offset = QDateTime::fromMSecsSinceEpoch(probe).offsetFromUtc();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(asUtc - qint64(offset) * 1000);
    if (WallMs(at) == ms && (!first.isValid() || at < first)) first = at;
  }
  return first;
}

// How far the searches below look for a grid point the clock shows: past
// any gap or repeat a zone has (a few hours), with room to spare.
qint64 SearchSteps(qint64 stepMs) { return kDayMs / stepMs + 2; }

// Columns shorter than a day begin where the local clock reads a multiple
// of the step counted from midnight. A reading the clock skips begins no
// column. A reading it shows twice (when the clock goes back) begins one
// column, at its first showing: so every instant lies in the column whose
// readings hold its own, the repeated pass too, which then falls into the
// column in which the clock goes back. (At the second showing instead, the
// first pass would lie in the column before, under an earlier caption.)
// The column at or below t: the latest such begin not after t.
QDateTime ColumnAtOrBelow(const QDateTime& t, qint64 stepMs) {
  const qint64 n = FloorDiv(WallMs(t), stepMs);
  QDateTime begin;
  qint64 m = n;
  for (; m > n - SearchSteps(stepMs); --m) {
    begin = FirstAtWall(m * stepMs);
    if (begin.isValid() && begin <= t) break;
  }
  if (!begin.isValid() || begin > t) return t;
  // In a repeated pass the readings after t's began earlier than t.
  for (qint64 k = m + 1; k <= n + SearchSteps(stepMs); ++k) {
    const QDateTime next = FirstAtWall(k * stepMs);
    if (!next.isValid()) continue;
    if (next > t) break;
    begin = next;
  }
  return begin;
}

// The begin of the column n columns after (n < 0: before) the one that
// begins at `begin`.
QDateTime StepColumns(const QDateTime& begin, qint64 stepMs, qint64 n) {
  QDateTime at = begin;
  qint64 m = FloorDiv(WallMs(begin), stepMs);
  const qint64 dir = n < 0 ? -1 : 1;
  for (qint64 done = 0; done != n; done += dir) {
    QDateTime next;
    for (qint64 k = 0; k < SearchSteps(stepMs) && !next.isValid(); ++k) {
      m += dir;
      const QDateTime c = FirstAtWall(m * stepMs);
      if (c.isValid() && (dir > 0 ? c > at : c < at)) next = c;
    }
    // No reading of the clock ahead: a zone this cannot read; by elapsed time.
    at = next.isValid() ? next : at.addMSecs(dir * stepMs);
  }
  return at;
}

}  // namespace

QDateTime AddSteps(const QDateTime& t, qint64 stepMs, qint64 n) {
  if (!t.isValid() || stepMs <= 0 || n == 0) return t;
  if (ByDays(stepMs)) {
    qint64 ms = WallMs(t);
    // A day whose midnight the clock skips begins later; counted from its
    // midnight, the days after it begin at theirs.
    const qint64 midnight = FloorDiv(ms, kDayMs) * kDayMs;
    if (ms != midnight && FromWallMs(midnight) == t) ms = midnight;
    return FromWallMs(ms + n * stepMs);
  }
  // A time inside a column keeps its distance from the column's begin.
  const QDateTime begin = ColumnAtOrBelow(t, stepMs);
  return StepColumns(begin, stepMs, n).addMSecs(begin.msecsTo(t));
}

QDateTime GridPoint(const QDateTime& t, qint64 stepMs) {
  if (!t.isValid() || stepMs <= 0) return t;
  if (!ByDays(stepMs)) return ColumnAtOrBelow(t, stepMs);
  return FromWallMs(FloorDiv(WallMs(t), stepMs) * stepMs);
}

TTimeWindow FixedWindow() {
  return {QDateTime(QDate(2003, 1, 1), QTime(0, 0)), QDateTime(QDate(2003, 1, 2), QTime(0, 0))};
}

TTimeWindow WindowOf(int baseState, const QVariant& firstLoad, const QVariant& lastLoad,
                     qint64 stepMs) {
  const bool usable = (baseState == 1 || baseState == 2) && !firstLoad.isNull() &&
                      !lastLoad.isNull() && firstLoad.toDateTime().isValid() &&
                      lastLoad.toDateTime().isValid();
  if (!usable) return FixedWindow();
  TTimeWindow w{firstLoad.toDateTime(), lastLoad.toDateTime()};
  if (w.Start.msecsTo(w.End) < stepMs) w.Start = w.End.addMSecs(-stepMs);
  return w;
}

QDateTime ViewStartOf(const TTimeWindow& w, qint64 stepMs, int columns, bool& toEnd,
                      const QDateTime& wanted) {
  // Counted back in columns from the one that holds the end, so that the
  // end is in the last of them whatever the clock did between.
  const QDateTime atEnd =
      GridPoint(AddSteps(GridPoint(w.End, stepMs), stepMs, -(columns - 1)), stepMs);
  if (toEnd || !wanted.isValid()) {
    toEnd = true;
    return atEnd;
  }
  const QDateTime start = GridPoint(wanted, stepMs);
  if (AddSteps(start, stepMs, 1) >= w.End) {
    toEnd = true;
    return atEnd;
  }
  return start;
}

QDateTime ClampViewStart(const QDateTime& viewStart, const TTimeWindow& w, qint64 stepMs,
                         bool toEnd) {
  if (viewStart < w.Start && !toEnd) return GridPoint(w.Start, stepMs);
  if (viewStart > w.End) return GridPoint(w.End, stepMs);
  return viewStart;
}

QString ColumnCaption(const QDateTime& begin, qint64 stepMs) {
  if (stepMs >= kDayMs) return begin.toString("dd.MM.yyyy");
  const QString time = begin.toString("hh:mm");
  return time == "00:00" ? begin.toString("dd.MM.yyyy") : time;
}

}  // namespace view

TViewLogic::TViewLogic(TdmBase& dm)
    : dm_(dm), table_(dm), filter_(std::make_unique<TFilter>(dm)) {}

TViewLogic::~TViewLogic() = default;

QString TViewLogic::T() const { return table_.T(); }

void TViewLogic::Exec(const QString& sql) {
  ++statements_;
  dm_.Exec(sql);
}

void TViewLogic::SweepStale() {
  if (!dm_.IsOpen()) return;
  QString error;
  if (TGlobalTable::SweepStale(dm_, &error) < 0) Glb::WriteLog(error, 1);
}

QString TViewLogic::GridSelect() const {
  return "select cast(null as integer) as RecID,al.id as atm_id,al.ac_id,al.Terminal_Id,"
         "al.Name as al_Name,al.CamCnt,al.ArcMax,al.HddCnt,al.VerSoft,al.aal_id,al.aed_id,"
         "al.adt_id,tbl.fa_id,tbl.minfa_id,tbl.minbd,tbl.ed,tbl.bd,tbl.isAction,tbl.SolveTime,"
         "tbl.dd,tbl.isIgnore,tbl.isCmdFilter,tbl.isWork,tbl.isReq,tbl.ar_id,tbl.fc_id6,tbl.id"
         " from " +
         QString(sqld::kObjects) + " as al join " +
         T() + " as tbl on tbl.ac_id=al.ac_id";
}

QString TViewLogic::SelectAtm2TableSql() {
  return "select ac_id, 0 as fa_id, 0 as minfa_id,"
         " timestamp '18991230' as minbd, timestamp '18991230' as ed,"
         " timestamp '18991230' as bd, cast(0 as smallint) as isAction,"
         " cast(null as timestamp) as SolveTime, cast(null as double precision) as dd,"
         " cast(0 as smallint) as isIgnore, 0 as isCmdFilter, cast(0 as smallint) as isWork,"
         " cast(0 as smallint) as isReq, 0 as ar_id, 0 as fc_id6 from " +
         QString(sqld::kObjects) + " as al";
}

QString TViewLogic::NumberRowsSql(const QString& table) {
  // Numbered from 0 as an identity added to the filled table numbers them.
  const QString t = sqld::Table(table);
  return "alter table " + t + " add id integer; update " + t +
         " as tbl set id=n.rn-1 from (select ctid as c, row_number() over (order by ac_id, ctid)"
         " as rn from " +
         t + ") as n where tbl.ctid=n.c; alter table " + t + " alter column id set not null;" +
         " alter table " + t + " add primary key (id)";
}

void TViewLogic::BuildTable(bool showIgnored) {
  try {
    table_.Drop();
  } catch (const EConsoleError&) {
    // As good as dropped: making it again says whether the name is free.
  }
  ++statements_;
  table_.Create(SelectAtm2TableSql());
  Exec("update " + T() +
       " as tbl set isIgnore=1 from atm_ignore as ai where ai.ai_ac_id=tbl.ac_id");
  Exec("delete from " + T() + " where isIgnore=" + (showIgnored ? "0" : "1"));
  Exec(NumberRowsSql(table_.Name()));
}

view::TTimeWindow TViewLogic::ReadWindow(qint64 stepMs) {
  QSqlQuery q(dm_.cBase().database());
  q.setForwardOnly(true);
  ++statements_;
  Glb::ReopenQuery(q, "select BaseState,FirstLoad,LastLoad from sys_constant");
  if (!q.next()) {
    loadTime_ = QDateTime();
    return view::FixedWindow();
  }
  const int baseState = q.value(0).toInt();
  const QVariant first = platform::ado::columnValue(q, 1);
  const QVariant last = platform::ado::columnValue(q, 2);
  loadTime_ = last.isNull() ? QDateTime() : last.toDateTime();
  return view::WindowOf(baseState, first, last, stepMs);
}

QDateTime TViewLogic::FilterTime(const view::TTimeWindow& w) const {
  return loadTime_.isValid() ? loadTime_ : w.End;
}

void TViewLogic::ApplyFilter(bool filterOn, const view::TTimeWindow& w) {
  filter_->Reset(table_.Name(), FilterTime(w), w.End);
  if (filterOn)
    filter_->Apply();
  else
    filter_->ApplyDefault();
}

void TViewLogic::FillStates(const platform::grid::RecordSource& rows, bool showIgnored) {
  const int count = rows.recordCount();
  std::vector<TRowState> states(static_cast<size_t>(count));
  std::vector<int> objects(size_t(count), 0);
  std::vector<bool> seen(size_t(count), false);
  TViewCounts counts;
  auto field = [&rows](const char* name) {
    const int f = rows.fieldIndex(name);
    if (f < 0) throw EConsoleError(QString("the grid query has no field ") + name);
    return f;
  };
  const int fId = field("id"), fAc = field("ac_id"), fMin = field("minfa_id"),
            fFa = field("fa_id"), fEd = field("ed"), fAction = field("isAction"),
            fSolve = field("SolveTime"), fWork = field("isWork"), fReq = field("isReq"),
            fAr = field("ar_id");
  const QDateTime openEnd(QDate(3000, 1, 1), QTime(0, 0));
  for (int r = 0; r < count; ++r) {
    const int id = rows.value(r, fId).toInt();
    // The table numbers exactly the rows the grid query reads.
    if (id < 0 || id >= count || seen[size_t(id)])
      throw EConsoleError(QString("row id %1 outside 0 to %2").arg(id).arg(count - 1));
    seen[size_t(id)] = true;
    TRowState& s = states[size_t(id)];
    objects[size_t(id)] = rows.value(r, fAc).toInt();
    s.MatchedFailId = rows.value(r, fMin).toInt();
    s.FailId = rows.value(r, fFa).toInt();
    const QVariant ed = rows.value(r, fEd);
    const bool open = !ed.isNull() && ed.toDateTime() == openEnd;
    s.OpenFailId = open ? s.FailId : 0;
    s.isAction = rows.value(r, fAction).toInt() != 0;
    const QVariant solve = rows.value(r, fSolve);
    if (!solve.isNull()) s.SolveTime = solve.toDateTime();
    s.isWork = rows.value(r, fWork).toInt() != 0;
    s.isReq = rows.value(r, fReq).toInt() != 0;
    s.ar_id = rows.value(r, fAr).toInt();
    if (showIgnored) continue;
    ++counts.Objects;
    if (!s.isWork) continue;
    ++counts.Working;
    if (open) ++counts.FailingNow;
  }
  states_ = std::move(states);
  rowObjects_ = std::move(objects);
  counts_ = counts;
}

const TRowState* TViewLogic::State(int id) const {
  if (id < 0 || size_t(id) >= states_.size()) return nullptr;
  return &states_[size_t(id)];
}

bool TViewLogic::SetState(int acId, const TRowState& state) {
  bool found = false;
  for (size_t id = 0; id < rowObjects_.size(); ++id)
    if (rowObjects_[id] == acId) {
      states_[id] = state;
      found = true;
    }
  return found;
}

int TViewLogic::FailingAmong(const std::vector<int>& ids) const {
  int n = 0;
  for (int id : ids)
    if (const TRowState* s = State(id); s != nullptr && s->isWork && s->OpenFailId != 0) ++n;
  return n;
}

std::vector<int> TViewLogic::CauseCounts(int causes, const std::vector<int>* acIds,
                                         int* failing) {
  std::vector<int> counts(size_t(std::max(0, causes)), 0);
  QString among;
  if (acIds != nullptr) {
    QStringList ids;
    for (int id : *acIds) ids << QString::number(id);
    among = " and tbl.ac_id in (" + (ids.isEmpty() ? QString("0") : ids.join(",")) + ")";
  }
  const QString open = QString(" and tbl.ed=") + sqld::kOpenEnd;
  QSqlQuery q(dm_.cBase().database());
  q.setForwardOnly(true);
  if (acIds != nullptr && failing != nullptr) {
    ++statements_;
    Glb::ReopenQuery(q, "select count(*) as cnt from " + T() +
                            " as tbl left outer join fail_atm as fa on fa.fa_id=tbl.fa_id"
                            " where tbl.isIgnore=0 and tbl.isWork=1" +
                            open + " and fa.ed=" + sqld::kOpenEnd + among);
    *failing = q.next() ? q.value(0).toInt() : 0;
  }
  ++statements_;
  Glb::ReopenQuery(q, "select fc.c_id,count(*) as cnt from " + T() +
                          " as tbl left outer join fail_cause as fc on fc.fa_id=tbl.fa_id"
                          " where tbl.isIgnore=0 and tbl.isWork=1" +
                          open + " and fc.ed=" + sqld::kOpenEnd + among + " group by fc.c_id");
  while (q.next()) {
    const int c = q.value(0).toInt();
    if (c >= 0 && size_t(c) < counts.size()) counts[size_t(c)] = q.value(1).toInt();
  }
  return counts;
}

bool TViewLogic::AskReload() {
  if (!loading_) return true;
  reloadAsked_ = true;
  return false;
}

bool TViewLogic::EndLoad() {
  loading_ = false;
  const bool asked = reloadAsked_;
  reloadAsked_ = false;
  return asked;
}

TRowMark RowMark(const TRowState* s, bool ignoredShown, const QDateTime& windowEnd,
                 const QString& requestText) {
  TRowMark m;
  if (s == nullptr) return m;
  if (s->isReq || s->ar_id != 0) m.Text = requestText;
  if (s->ar_id != 0) m.Brush = Qt::green;
  if (s->isReq) m.Brush = QColor(166, 202, 240);
  if (ignoredShown || !s->isWork) return m;
  m.Marked = true;
  if (s->OpenFailId != 0) {
    if (s->isAction) {
      m.Text += "!";
      if (m.Text == "!") m.Brush = Qt::yellow;
    } else {
      m.Brush = Qt::red;
      m.Text += "?";
    }
    if (s->SolveTime.isValid() && s->SolveTime < windowEnd) {
      m.Text += "!";
      m.Brush = QColor(255, 0, 255);
    }
  } else if (s->FailId != 0 && !s->isAction) {
    m.Text += "-";
  }
  return m;
}

std::vector<int> TViewLogic::SetIgnored(const std::vector<int>& acIds, bool ignore,
                                        QString* error) {
  std::vector<int> changed;
  error->clear();
  QSqlQuery q(dm_.cBase().database());
  for (int id : acIds) {
    if (std::find(changed.begin(), changed.end(), id) != changed.end()) continue;
    ++statements_;
    if (ignore) {
      // An object already in the list is not written again.
      q.prepare(
          "insert into atm_ignore(ai_ac_id) select :id"
          " where not exists (select 1 from atm_ignore where ai_ac_id=:id)");
    } else {
      q.prepare("delete from atm_ignore where ai_ac_id=:id");
    }
    q.bindValue(":id", id);
    // The ones written so far stay; the rest is not tried.
    if (!q.exec()) {
      *error = q.lastError().text();
      return changed;
    }
    // An object removed meanwhile, or already where it should be, changes nothing.
    if (q.numRowsAffected() > 0) changed.push_back(id);
  }
  return changed;
}
