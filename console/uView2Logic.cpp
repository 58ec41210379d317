#include "uView2Logic.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include "uBase.h"
#include "uClock.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uSqlDialect.h"
#include "uTransaction.h"
#include "ui18n.h"

namespace {

constexpr const char* kUpsTypes = "200,202,203,204,206,213";

// One alarm-category column: what counts as its open alarm and as its
// recently accepted one (after the accepted-since bound).
struct TCategory {
  const char* column;
  QString condition;
};

std::vector<TCategory> categories() {
  return {
      {"isSensor", "((faa.c_id between 7 and 18) and (not (faa.c_id in (11,12,15,16,17,18))))"},
      {"Hdwr", "faa.c_id=15"},
      {"SKD", "faa.c_id=16"},
      {"OPS", "faa.c_id=17"},
      {"Sensors", "faa.c_id=18"},
      {"TermWrn", "faa.c_id=11"},
      {"UPS", QString("faa.c_id=12 and faa.ht_id in (%1)").arg(kUpsTypes)},
      {"UPSFail", QString("faa.c_id=12 and not (faa.ht_id in (%1))").arg(kUpsTypes)},
  };
}

// The objects that get a tile, numbered in name order: an ac_id listed more
// than once in atm_list shows as the row that was added first (the
// smallest id), and the panel shows either the ignored objects or the
// others. The number counts the shown rows of a walk over the index that
// holds the objects in this order, so the names are never sorted here:
// citext compares by lowering both sides, which at every reload would cost
// more than all the rest of the load. The rows left out are filtered only
// after the numbering, or the planner would sort what is left.
QString objectsInNameOrder(bool showIgnored) {
  return QString(
             "select * from (select ac_id, name, bind, dead, shown,"
             " cast(count(*) filter (where shown) over (order by name, ac_id"
             " rows unbounded preceding) - 1 as integer) as id"
             " from (select ac_id, name, bind, dead, (ac_id %1in (select ai_ac_id from atm_ignore)"
             " and id not in (select id from repeated)) as shown from atm_list) as s) as n"
             " where n.shown")
      .arg(showIgnored ? "" : "not ");
}
// The rows of atm_list whose ac_id an earlier row holds.
const QString kRepeatedObjects = QStringLiteral(
    "repeated as materialized (select d.id from (select id,"
    " ac_id = lag(ac_id) over (order by ac_id, id) as again from atm_list) as d where d.again)");
// What a tile takes of its row: the values, of most tiles all 0, come as one
// text that is null when nothing is lit, so that the tiles that show
// nothing cost no more than their id and name.
// A category whose open alarms have no cause id is null in the table, as
// the step-by-step load leaves it, and shows as 0.
const QString kTileColumns = QStringLiteral(
    "ac_id, name, id, case when (coalesce(isSensor, 0) | coalesce(TermWrn, 0) | coalesce(UPS, 0)"
    " | coalesce(UPSFail, 0) | coalesce(Hdwr, 0) | coalesce(SKD, 0) | coalesce(OPS, 0)"
    " | coalesce(Sensors, 0) | hasToWatch) <> 0 then concat_ws(',', coalesce(isSensor, 0),"
    " coalesce(TermWrn, 0), coalesce(UPS, 0), coalesce(UPSFail, 0), coalesce(Hdwr, 0),"
    " coalesce(SKD, 0), coalesce(OPS, 0), coalesce(Sensors, 0), hasToWatch) end");

// The picture's text starts 10 pixels in; it is made smaller rather than
// cut where a language's words do not fit at the usual size.
constexpr int kTimeTextLeft = 10;
constexpr int kTimeFontSize = 10;
constexpr int kTimeFontSmallest = 6;

}  // namespace

qint32* TATMParam::CauseSlot(int cId) {
  switch (cId) {
    case 1:
      return &Cause1;
    case 2:
      return &Cause2;
    case 3:
      return &Cause3;
    case 4:
      return &Cause4;
    case 5:
      return &Cause5;
    case 6:
      return &Cause6;
    case 20:
      return &Cause20;
    case 21:
      return &Cause21;
    default:
      return nullptr;
  }
}

// What one load builds before it becomes the panel's state.
struct TView2Logic::TState {
  QDateTime displayTime;
  QString timeText;
  QString countCaption;
  std::vector<TATMParam> tiles;
  int lastFilterIndex = 0;
  int lastDurationIndex = 0;
};

QString TView2Logic::TimeTextOf(const QDateTime& t) {
  // Month names in the interface's language, whatever the process's locale.
  return FormatText(Txt(197), {LanguageLocale().toString(t, "d MMM HH:mm:ss")});
}

int TView2Logic::TimeFontSize(const QFont& base, const QString& text, int width) {
  QFont font = base;
  int size = kTimeFontSize;
  for (; size > kTimeFontSmallest; --size) {
    font.setPointSize(size);
    if (kTimeTextLeft + QFontMetrics(font).horizontalAdvance(text) <= width) break;
  }
  return size;
}

QImage TView2Logic::DrawTimePicture(const QImage& clean, const QString& text) {
  QImage picture = clean;
  // Text needs the fonts of a GUI application; without one the picture
  // stays clean.
  if (picture.isNull() || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
    return picture;
  QPainter p(&picture);
  p.setBrush(Qt::NoBrush);
  QFont font = p.font();
  font.setPointSize(TimeFontSize(font, text, picture.width()));
  p.setFont(font);
  p.drawText(QPoint(kTimeTextLeft, 5 + p.fontMetrics().ascent()), text);
  return picture;
}

TView2Logic::TView2Logic(TdmBase& dm)
    : dm_(dm), tempTable_("#T" + Glb::NewGUIDText()), filter_(std::make_unique<TFilter>(dm)) {}

TView2Logic::~TView2Logic() = default;

QString TView2Logic::T() const { return sqld::Table(tempTable_); }

void TView2Logic::Exec(const QString& sql) {
  ++statements_;
  dm_.Exec(sql);
}

void TView2Logic::Open(QSqlQuery& query, const QString& sql) {
  ++statements_;
  Glb::ReopenQuery(query, sql);
}

void TView2Logic::Init(const QImage& cleanTimePicture) {
  cleanTimePicture_ = cleanTimePicture;
  timePicture_ = cleanTimePicture;
  if (dm_.IsOpen()) {
    try {
      LoadCellPrm();
    } catch (const EConsoleError& e) {
      Glb::WriteLog(FormatText(Txt(190), {"TfView2.Create", e.message()}), 0);
    }
  }
  LoadObj();
}

void TView2Logic::LoadCellPrm() {
  QSqlQuery q(dm_.cBase().database());
  Open(q, "select c_id,CauseName from causes where not (CauseName is null) order by c_id");
  std::vector<std::pair<int, QString>> names;
  while (q.next()) names.emplace_back(q.value(0).toInt(), q.value(1).toString());
  cellPrm_ = TCellPrm::Build(names.empty() ? 0 : names.back().first, names);
}

void TView2Logic::SetMarked(int index, bool marked) {
  if (index >= 0 && static_cast<size_t>(index) < tiles_.size()) tiles_[index].Marked = marked;
}

bool TView2Logic::UpdateView() {
  const size_t before = tiles_.size();
  try {
    LoadObj();
  } catch (const std::exception& e) {
    LogAndShowError(FormatText(Txt(190), {"TfView2.UpdateView", QString::fromUtf8(e.what())}));
  }
  return tiles_.size() != before;
}

TView2Logic::TLoad TView2Logic::LoadObj() {
  if (!dm_.IsOpen()) return TLoad::NotConnected;
  // One transaction, so that a failed load also puts the table back as the
  // last complete load left it. Inside a caller's transaction on the same
  // connection (a reload from a box of the history panel) it is a savepoint
  // of that one, which the load neither commits nor rolls back.
  TState next;
  try {
    // The filling statement is prepared; its query ends after the
    // transaction, so that freeing the statement never runs inside one that
    // failed (where it would fail too, and the statement would stay).
    QSqlQuery fill(dm_.cBase().database());
    fill.setForwardOnly(true);
    TTransactionGuard guard(dm_.cBase().database());
    Load(next, fill);
    guard.commit();
  } catch (const EConsoleError& e) {
    Glb::WriteLog(FormatText(Txt(190), {"TfView2.LoadObj", e.message()}), 0);
    return TLoad::Failed;
  }
  displayTime_ = next.displayTime;
  timeText_ = next.timeText;
  timePicture_ = DrawTimePicture(cleanTimePicture_, timeText_);
  countCaption_ = next.countCaption;
  tiles_ = std::move(next.tiles);
  LastFilterIndex = next.lastFilterIndex;
  LastDurationIndex = next.lastDurationIndex;
  return TLoad::Loaded;
}

QString TView2Logic::FillTableSql(const QString& tempTable, bool showIgnored, bool returnTiles) {
  // What the step-by-step load leaves in the table, made by one statement:
  // the values the filter's reset writes, the categories (for each: the
  // smallest open alarm; where that leaves 0, the smallest alarm accepted
  // after :since, negated) and the tiles numbered in name order. Only the
  // rows that light anything are read, each through an index that holds
  // what is needed of it; of the alarms read, those with a close date are
  // the ones accepted after the bound.
  QString aggregates;
  QString columns;
  int n = 0;
  for (const auto& c : categories()) {
    const QString k = QString::number(n++);
    aggregates += QString(
                      ", bool_or(faa.closedate is null and %1) as o%2"
                      ", min(faa.fc_id) filter (where faa.closedate is null and %1) as m%2"
                      ", bool_or(faa.closedate is not null and %1) as r%2"
                      ", min(faa.fc_id) filter (where faa.closedate is not null and %1) as n%2")
                      .arg(c.condition, k);
    columns += QString(
                   ", case when a.o%1 and (a.m%1 is null or a.m%1<>0) then a.m%1"
                   " when a.r%1 then -a.n%1 else 0 end as %2")
                   .arg(k, c.column);
  }
  QString names;
  for (const auto& c : categories()) names += QString(", ") + c.column;
  return "insert into " + sqld::Table(tempTable) +
         " (ac_id, name, Bind, Dead, fa_id, minfa_id, minbd, ed, bd, isAction, SolveTime, dd,"
         " isIgnore, isCmdFilter, isWork, isReq, ar_id, fc_id6" +
         names + ", hasToWatch, id) with " + kRepeatedObjects +
         " select o.ac_id, o.name, o.bind, o.dead, 0 as fa_id, 0 as minfa_id,"
         " cast(null as timestamp) as minbd, cast(null as timestamp) as ed,"
         " cast(null as timestamp) as bd, cast(null as smallint) as isAction,"
         " cast(null as timestamp) as SolveTime, cast(null as double precision) as dd,"
         " cast(0 as smallint) as isIgnore, 0 as isCmdFilter, cast(1 as smallint) as isWork,"
         " cast(0 as smallint) as isReq, 0 as ar_id, 0 as fc_id6" +
         columns + ", coalesce(w.hasToWatch, 0) as hasToWatch, o.id from (" +
         objectsInNameOrder(showIgnored) +
         ") as o"
         // What the join with vFailData2Watch gives (it has a row for every
         // object), without counting each object's files one by one.
         " left join (select ac_id, cast(count(*) as integer) as hasToWatch"
         " from fail_data where ds_id = 2 group by ac_id) as w on w.ac_id = o.ac_id"
         " left join (select faa.ac_id" +
         aggregates +
         " from (select ac_id, c_id, ht_id, fc_id, cast(null as timestamp) as closedate"
         " from fail_atm_alarm where closedate is null union all"
         " select ac_id, c_id, ht_id, fc_id, closedate from fail_atm_alarm"
         " where closedate > cast(:since as timestamp)) as faa group by faa.ac_id) as a"
         " on a.ac_id = o.ac_id" +
         (returnTiles ? " returning " + kTileColumns : QString());
}

QString TView2Logic::NewTableSql(const QString& tempTable) {
  // The columns and types of the table the filter works on. It is made
  // once per session and emptied at each load: dropping and making it again
  // costs the server more than a load of a thousand objects, and the table
  // a load leaves is the same.
  return "create temp table if not exists " + sqld::Table(tempTable) +
         " (ac_id integer, name citext, Bind timestamp, Dead timestamp, fa_id integer,"
         " minfa_id integer, minbd timestamp, ed timestamp, bd timestamp, isAction smallint,"
         " SolveTime timestamp, dd double precision, isIgnore smallint, isCmdFilter integer,"
         " isWork smallint, isReq smallint, ar_id integer, fc_id6 integer, isSensor integer,"
         " TermWrn integer, UPS integer, UPSFail integer, Hdwr integer, SKD integer,"
         " OPS integer, Sensors integer, hasToWatch integer, id integer); truncate " +
         sqld::Table(tempTable);
}

void TView2Logic::Load(TState& next, QSqlQuery& fill) {
  next.lastFilterIndex = LastFilterIndex;
  next.lastDurationIndex = LastDurationIndex;
  QSqlQuery q(dm_.cBase().database());
  q.setForwardOnly(true);
  Open(q, "select LastLoad from sys_constant");
  const QVariant last = q.next() ? q.value(0) : QVariant();
  q.finish();
  next.displayTime = last.isNull() ? consoleClock().now() : last.toDateTime();
  next.timeText = TimeTextOf(next.displayTime);

  // The objects counted are those of the table before the filter. Without
  // the filter the rows written are the tiles, and the statement that
  // writes them gives them back.
  Exec(NewTableSql(tempTable_));
  // The bound as its text, to the second: a timestamp without a zone must
  // not move with the session's zone.
  if (!fill.prepare(FillTableSql(tempTable_, showIgnored_, !filterOn_)))
    throw EConsoleError(Glb::SqlErrorText(fill));
  fill.bindValue(":since", Glb::DateTimeToSQL(next.displayTime.addSecs(-5 * 60)));
  ++statements_;
  if (!fill.exec()) throw EConsoleError(Glb::SqlErrorText(fill));
  int total = 0;
  QSqlQuery* tiles = &fill;
  if (filterOn_) {
    total = fill.numRowsAffected();
    fill.finish();
    // Nothing analyses a temporary table by itself; without statistics the
    // planner runs the filter's statements as nested loops over every tile.
    Exec("analyze " + T());
    filter_->Reset(tempTable_, next.displayTime, next.displayTime);
    filter_->Apply();
    Exec("delete from " + T() + " where minfa_id=0");
    // The tiles that passed, numbered again from 0 in the order they had.
    Exec("update " + T() + " as tbl set id=n.rn-1 from (select ctid as c, row_number() over " +
         "(order by id) as rn from " + T() + ") as n where tbl.ctid=n.c");
    Open(q, "select " + kTileColumns + " from " + T());
    tiles = &q;
  } else {
    filter_->Adopt(tempTable_, next.displayTime, next.displayTime);
    next.lastFilterIndex = -1;
    next.lastDurationIndex = 0;
  }
  const int rows = LoadTiles(next, *tiles);
  if (!filterOn_) total = rows;
  tiles->finish();
  next.countCaption = FormatText(Txt(103), {static_cast<int>(next.tiles.size()), total});
  LoadCauseSlots(next);
}

int TView2Logic::LoadTiles(TState& next, QSqlQuery& q) {
  // Each row goes to its tile by id, so the rows need no order.
  // The marks follow their objects, whatever place a tile takes now.
  QHash<qint32, bool> marks;
  for (const auto& t : tiles_)
    if (t.Marked) marks.insert(t.AcId, true);
  if (q.size() > 0) next.tiles.reserve(static_cast<size_t>(q.size()));
  int rows = 0;
  while (q.next()) {
    ++rows;
    const int id = q.value(2).toInt();
    if (id < 0) throw EConsoleError("tile index out of range");
    if (static_cast<size_t>(id) >= next.tiles.size()) next.tiles.resize(id + 1);
    TATMParam& t = next.tiles[id];
    t.AcId = q.value(0).toInt();
    t.ObjectName = q.value(1).toString();
    t.Marked = marks.value(t.AcId, false);
    qint32* values[] = {&t.IsSensor, &t.TermWrn, &t.UPS,     &t.UPSFail,   &t.Hdwr,
                        &t.SKD,      &t.OPS,     &t.Sensors, &t.HasToWatch};
    for (qint32* v : values) *v = 0;
    const QVariant lit = q.value(3);
    if (lit.isNull()) continue;
    const QStringList parts = lit.toString().split(',');
    if (parts.size() != static_cast<int>(std::size(values)))
      throw EConsoleError("tile values out of shape");
    for (size_t i = 0; i < std::size(values); ++i) *values[i] = parts[int(i)].toInt();
  }
  return rows;
}

void TView2Logic::LoadCauseSlots(TState& next) {
  // An object has one tile.
  QHash<qint32, size_t> tileOf;
  tileOf.reserve(static_cast<qsizetype>(next.tiles.size()));
  for (size_t i = 0; i < next.tiles.size(); ++i) tileOf.insert(next.tiles[i].AcId, i);
  QSqlQuery q(dm_.cBase().database());
  q.setForwardOnly(true);
  // Per object and cause its earliest-begun open cause, negated when no open
  // alarm belongs to it (the operator has accepted it). Read for every
  // object from the open rows alone: those without a tile are skipped here,
  // which costs less than the server joining the open causes to the table.
  Open(q,
       "select distinct on (fa.ac_id, fc.c_id) fa.ac_id, fc.c_id,"
       " case when exists (select 1 from fail_atm_alarm as faa where faa.CloseDate is null"
       " and faa.fc_id=fc.fc_id) then fc.fc_id else -fc.fc_id end"
       " from fail_atm as fa join fail_cause as fc on fc.fa_id=fa.fa_id and fc.ed=" +
           QString(sqld::kOpenEnd) + " and fc.c_id in (1,2,3,4,5,6,20,21)" +
           " where fa.ed=" + sqld::kOpenEnd + " order by fa.ac_id, fc.c_id, fc.bd, fc.fc_id");
  while (q.next()) {
    const auto found = tileOf.constFind(q.value(0).toInt());
    if (found == tileOf.constEnd()) continue;
    qint32* slot = next.tiles[*found].CauseSlot(q.value(1).toInt());
    if (slot != nullptr) *slot = q.value(2).toInt();
  }
}
