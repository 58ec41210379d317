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
#include <optional>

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
const QString kObjectsInNameOrder = QStringLiteral(
    "select * from (select ac_id, name, bind, dead, shown,"
    " cast(count(*) filter (where shown) over (order by name, ac_id"
    " rows unbounded preceding) - 1 as integer) as id"
    " from (select ac_id, name, bind, dead, ((ac_id in (select ai_ac_id from atm_ignore)) = ignored"
    " and id not in (select id from repeated)) as shown from atm_list) as s) as n"
    " where n.shown");
// The rows of atm_list whose ac_id an earlier row holds.
const QString kRepeatedObjects = QStringLiteral(
    "repeated as materialized (select d.id from (select id,"
    " ac_id = lag(ac_id) over (order by ac_id, id) as again from atm_list) as d where d.again)");
// Per object and cause its earliest-begun open cause, negated when no open
// alarm belongs to it (the operator has accepted it).
const QString kOpenCauses =
    QString(
        "select distinct on (fa.ac_id, fc.c_id) fa.ac_id, fc.c_id,"
        " case when exists (select 1 from fail_atm_alarm as faa where faa.CloseDate is null"
        " and faa.fc_id=fc.fc_id) then fc.fc_id else -fc.fc_id end as v"
        " from fail_atm as fa join fail_cause as fc on fc.fa_id=fa.fa_id and fc.ed=%1"
        " and fc.c_id in (1,2,3,4,5,6,20,21) where fa.ed=%1"
        " order by fa.ac_id, fc.c_id, fc.bd, fc.fc_id")
        .arg(sqld::kOpenEnd);
// The cause slots in the order of a tile's fields.
constexpr int kSlotCauses[] = {1, 2, 20, 3, 4, 21, 5, 6};
// The category columns in the order of a tile's fields.
constexpr const char* kTileCategories[] = {"isSensor", "TermWrn", "UPS", "UPSFail",
                                           "Hdwr",     "SKD",     "OPS", "Sensors"};
// The session's functions: two read the tiles and their cause slots, the
// third empties the table and fills it from them. The reading's plan is kept for the session,
// which the table's emptying at each load would not allow to a statement
// that names the table.
constexpr const char* kTilesFunction = "pg_temp.view2_tiles";
constexpr const char* kSlotsFunction = "pg_temp.view2_slots";
constexpr const char* kLoadFunction = "pg_temp.view2_load";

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
  QString loadTimeText;
  QDateTime loadTime;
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
  // A failed load puts the table back as the last complete load left it.
  // Inside a caller's transaction on the same connection (a reload from a
  // box of the history panel) it is a savepoint of that one, which the load
  // neither commits nor rolls back.
  TState next;
  for (bool again = true;; again = false) {
    try {
      // Without the filter the load is one statement, which is whole or
      // not at all by itself.
      std::optional<TTransactionGuard> guard;
      if (filterOn_ || TTransactionGuard::IsOpen(dm_.cBase().database()))
        guard.emplace(dm_.cBase().database());
      Load(next);
      if (guard) guard->commit();
      break;
    } catch (const EConsoleError& e) {
      // A connection opened again has lost the session's table and
      // functions: the load makes them and runs once more.
      if (again && sessionReady_ && !SessionReady()) {
        sessionReady_ = false;
        next = TState();
        continue;
      }
      Glb::WriteLog(FormatText(Txt(190), {"TfView2.LoadObj", e.message()}), 0);
      return TLoad::Failed;
    }
  }
  displayTime_ = next.displayTime;
  timeText_ = next.timeText;
  timePicture_ = DrawTimePicture(cleanTimePicture_, timeText_);
  countCaption_ = next.countCaption;
  tiles_ = std::move(next.tiles);
  LastFilterIndex = next.lastFilterIndex;
  LastDurationIndex = next.lastDurationIndex;
  loadTimeText_ = next.loadTimeText;
  loadTime_ = next.loadTime;
  return TLoad::Loaded;
}

namespace {

// The session's function that reads the tiles: what the step-by-step load
// leaves in the table, but for the values that are the same in every row
// (the categories: for each the smallest open alarm, and where that leaves
// 0 the smallest alarm accepted after `since`, negated; the files to watch;
// the tiles numbered in name order). Only the rows that light anything are
// read, each through an index that holds what is needed of it, and the
// values are worked out only for the objects they light; of the alarms
// read, those with a close date are the ones accepted after the bound. Its
// plan is made once, for any bound: the index of accepted alarms serves
// them all, and parallel workers cost more to start than the reading.
QString tilesFunctionSql() {
  QString aggregates, cases;
  int n = 0;
  for (const auto& c : categories()) {
    const QString k = QString::number(n++);
    aggregates += QString(
                      ", bool_or(faa.closedate is null and %1) as o%2"
                      ", min(faa.fc_id) filter (where faa.closedate is null and %1) as m%2"
                      ", bool_or(faa.closedate is not null and %1) as r%2"
                      ", min(faa.fc_id) filter (where faa.closedate is not null and %1) as n%2")
                      .arg(c.condition, k);
    // A category whose open alarms have no cause id is null in the table,
    // as the step-by-step load leaves it, and shows as 0.
    cases += QString(
                 ", case when a.o%1 and (a.m%1 is null or a.m%1<>0) then a.m%1"
                 " when a.r%1 then -a.n%1 else 0 end as %2")
                 .arg(k, c.column);
  }
  QString declared, outputs;
  for (const auto& c : categories()) {
    declared += QString(", %1 integer").arg(c.column);
    outputs += QString(", case when v.ac_id is null then 0 else v.%1 end").arg(c.column);
  }
  const QString alarms =
      "a as (select faa.ac_id" + aggregates +
      " from (select ac_id, c_id, ht_id, fc_id, cast(null as timestamp) as closedate"
      " from fail_atm_alarm where closedate is null union all"
      " select ac_id, c_id, ht_id, fc_id, closedate from fail_atm_alarm"
      " where closedate > since) as faa group by faa.ac_id)";
  // What the join with vFailData2Watch gives (it has a row for every
  // object), without counting each object's files one by one.
  const QString files =
      "w as (select ac_id, cast(count(*) as integer) as hasToWatch"
      " from fail_data where ds_id = 2 group by ac_id)";
  const QString values = "v as (select coalesce(a.ac_id, w.ac_id) as ac_id" + cases +
                         ", coalesce(w.hasToWatch, 0) as hasToWatch"
                         " from a full join w on w.ac_id = a.ac_id)";
  return QString("create or replace function ") + kTilesFunction +
         "(since timestamp, ignored boolean) returns table (ac_id integer, name citext,"
         " bind timestamp, dead timestamp" +
         declared +
         ", hasToWatch integer, id integer) language plpgsql stable"
         " set plan_cache_mode = force_generic_plan set max_parallel_workers_per_gather = 0"
         " as $body$ #variable_conflict use_column\n begin return query with " +
         kRepeatedObjects + ", " + alarms + ", " + files + ", " + values +
         " select o.ac_id, o.name, o.bind, o.dead" + outputs +
         ", case when v.ac_id is null then 0 else v.hasToWatch end, o.id from (" +
         kObjectsInNameOrder + ") as o left join v on v.ac_id = o.ac_id; end $body$";
}

// The session's function that reads the cause slots of every object with
// an open cause of a slot's id, as the slots' comma-separated values.
QString slotsFunctionSql() {
  QString aggregates;
  QStringList values;
  for (int c : kSlotCauses) {
    aggregates += QString(", max(v) filter (where c_id=%1) as s%1").arg(c);
    values << QString("coalesce(s%1, 0)").arg(c);
  }
  return QString("create or replace function ") + kSlotsFunction +
         "() returns table (ac_id integer, slots text) language plpgsql stable"
         " as $body$ #variable_conflict use_column\n begin return query select ac_id,"
         " concat_ws(',', " +
         values.join(", ") + ") from (select ac_id" + aggregates + " from (" + kOpenCauses +
         ") as s group by ac_id) as c; end $body$";
}

// The session's function that empties a panel's table and fills it from the
// tiles: one statement, whole or not at all. Its first row (no object, no
// id) holds the time of the data, as it is and as its text; the table is
// filled only when that is the time the caller worked the bound out from
// (`shown`), so that the time is read in the same statement as the rest and
// the bound stays the caller's. Then a row per tile with what the tile
// takes of it (`lit`: the categories and the files to watch,
// comma-separated, null when all are 0), and a row without an id per
// object with cause slots. The values the filter's reset writes are the
// same in every row.
QString loadFunctionSql() {
  QString names;
  for (const auto& c : categories()) names += QString(", ") + c.column;
  QStringList shown;
  for (const char* c : kTileCategories) shown << QString("coalesce(%1, 0)").arg(c);
  shown << "hasToWatch";
  return QString("create or replace function ") + kLoadFunction +
         "(tbl regclass, shown timestamp, since timestamp, ignored boolean, anyway boolean)"
         " returns table"
         " (ac_id integer, name citext, id integer, lit text, at timestamp, at_text text)"
         " language plpgsql as $body$ begin"
         " at := (select LastLoad from sys_constant limit 1); at_text := cast(at as text);"
         " return next;"
         " if at is distinct from shown and not anyway then return; end if;"
         " execute 'truncate ' || tbl;"
         " return query execute 'insert into ' || tbl || ' (ac_id, name, Bind, Dead, fa_id,"
         " minfa_id, minbd, ed, bd, isAction, SolveTime, dd, isIgnore, isCmdFilter, isWork,"
         " isReq, ar_id, fc_id6" +
         names +
         ", hasToWatch, id) select ac_id, name, bind, dead, 0, 0, null, null, null, null, null,"
         " null, 0, 0, 1, 0, 0, 0" +
         names + ", hasToWatch, id from " + kTilesFunction +
         "($1, $2) returning ac_id, name, id, case when (" + shown.join(" | ") +
         ") <> 0 then concat_ws('','', " + shown.join(", ") +
         ") end, cast(null as timestamp), cast(null as text)' using since, ignored;"
         " return query select s.ac_id, cast(null as citext), cast(null as integer), s.slots,"
         " cast(null as timestamp), cast(null as text) from " +
         kSlotsFunction +
         "() as s;"
         " end $body$";
}

}  // namespace

QString TView2Logic::SessionObjectsSql(const QString& tempTable) {
  // The table's columns and types are those the filter works on. It is
  // made once per session and emptied at each load: dropping and making it
  // again costs the server more than a load of a thousand objects, and the
  // table a load leaves is the same.
  return "create temp table if not exists " + sqld::Table(tempTable) +
         " (ac_id integer, name citext, Bind timestamp, Dead timestamp, fa_id integer,"
         " minfa_id integer, minbd timestamp, ed timestamp, bd timestamp, isAction smallint,"
         " SolveTime timestamp, dd double precision, isIgnore smallint, isCmdFilter integer,"
         " isWork smallint, isReq smallint, ar_id integer, fc_id6 integer, isSensor integer,"
         " TermWrn integer, UPS integer, UPSFail integer, Hdwr integer, SKD integer,"
         " OPS integer, Sensors integer, hasToWatch integer, id integer); " +
         tilesFunctionSql() + "; " + slotsFunctionSql() + "; " + loadFunctionSql();
}

QString TView2Logic::FillTableSql(const QString& tempTable, bool showIgnored, const QString& shown,
                                  const QDateTime& since, bool anyway) {
  return "select * from " + QString(kLoadFunction) + "(" +
         Glb::QuotedSQL("pg_temp." + sqld::Table(tempTable)) + ", " +
         (shown.isNull() ? QString("null") : "cast(" + Glb::QuotedSQL(shown) + " as timestamp)") +
         ", " + sqld::Stamp(since) + ", " + (showIgnored ? "true" : "false") + ", " +
         (anyway ? "true" : "false") + ")";
}

void TView2Logic::Load(TState& next) {
  next.lastFilterIndex = LastFilterIndex;
  next.lastDurationIndex = LastDurationIndex;
  if (!sessionReady_) {
    if (!SessionReady()) Exec(SessionObjectsSql(tempTable_));
    sessionReady_ = true;
  }
  // The load works the alarms' bound out from the time of the data that the
  // last one found; where the data has another time now, the statement
  // gives back only that, and the load runs again from it. The last attempt
  // loads with the time it worked from, however often the data changes.
  constexpr int kAttempts = 3;
  QSqlQuery fill(dm_.cBase().database());
  fill.setForwardOnly(true);
  QString shown = loadTimeText_;
  QDateTime time = loadTime_;
  for (int attempt = 1;; ++attempt) {
    next.displayTime = shown.isNull() ? consoleClock().now() : time;
    // The bound as its text, to the second: a timestamp without a zone must
    // not move with the session's zone.
    const bool last = attempt == kAttempts;
    Open(fill,
         FillTableSql(tempTable_, showIgnored_, shown, next.displayTime.addSecs(-5 * 60), last));
    if (!fill.next() || !fill.value(2).isNull()) throw EConsoleError("no time of the data");
    const QString found = fill.value(5).toString();
    if (found == shown || last) break;
    shown = found;
    time = platform::ado::columnValue(fill, 4).toDateTime();
  }
  next.loadTimeText = shown;
  next.loadTime = time;
  next.timeText = TimeTextOf(next.displayTime);
  int total = 0;
  // Rows without an id hold an object's cause slots.
  QHash<qint32, QString> causeSlots;
  if (filterOn_) {
    // The objects counted are those of the table before the filter; the
    // tiles are the rows it leaves.
    QHash<qint32, std::pair<QString, QVariant>> rows;
    while (fill.next()) {
      if (fill.value(2).isNull()) {
        causeSlots.insert(fill.value(0).toInt(), fill.value(3).toString());
        continue;
      }
      ++total;
      rows.insert(fill.value(0).toInt(), {fill.value(1).toString(), fill.value(3)});
    }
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
    QSqlQuery q(dm_.cBase().database());
    q.setForwardOnly(true);
    Open(q, "select ac_id, id from " + T());
    TileMarks marks = Marks();
    while (q.next()) {
      const qint32 ac = q.value(0).toInt();
      const auto row = rows.constFind(ac);
      if (row == rows.constEnd()) throw EConsoleError("tile of an object not loaded");
      SetTile(next, marks, q.value(1).toInt(), ac, row->first, row->second);
    }
    q.finish();
  } else {
    filter_->Adopt(tempTable_, next.displayTime, next.displayTime);
    next.lastFilterIndex = -1;
    next.lastDurationIndex = 0;
    TileMarks marks = Marks();
    next.tiles.reserve(tiles_.size());
    while (fill.next()) {
      if (fill.value(2).isNull()) {
        causeSlots.insert(fill.value(0).toInt(), fill.value(3).toString());
        continue;
      }
      ++total;
      SetTile(next, marks, fill.value(2).toInt(), fill.value(0).toInt(), fill.value(1).toString(),
              fill.value(3));
    }
    fill.finish();
  }
  // Objects without a tile have their slots read too; they are left out here.
  if (!causeSlots.isEmpty())
    for (TATMParam& t : next.tiles) {
      const auto found = causeSlots.constFind(t.AcId);
      if (found == causeSlots.constEnd()) continue;
      qint32* values[] = {&t.Cause1, &t.Cause2,  &t.Cause20, &t.Cause3,
                          &t.Cause4, &t.Cause21, &t.Cause5,  &t.Cause6};
      SetValues(*found, values, std::size(values));
    }
  next.countCaption = FormatText(Txt(103), {static_cast<int>(next.tiles.size()), total});
}

bool TView2Logic::SessionReady() {
  QSqlQuery q(dm_.cBase().database());
  q.setForwardOnly(true);
  ++statements_;
  // Where the question cannot be asked, the load's own error stands.
  if (!q.exec("select to_regclass(" + Glb::QuotedSQL("pg_temp." + T()) +
              ") is not null and to_regprocedure('" + kLoadFunction +
              "(regclass,timestamp,timestamp,boolean,boolean)') is not null and to_regprocedure('" +
              kTilesFunction + "(timestamp,boolean)') is not null and to_regprocedure('" +
              kSlotsFunction + "()') is not null") ||
      !q.next())
    return true;
  return q.value(0).toBool();
}

TView2Logic::TileMarks TView2Logic::Marks() const {
  // The marks follow their objects, whatever place a tile takes now.
  TileMarks marks;
  for (const auto& t : tiles_)
    if (t.Marked) marks.insert(t.AcId);
  return marks;
}

void TView2Logic::SetTile(TState& next, const TileMarks& marks, int id, qint32 acId,
                          const QString& name, const QVariant& lit) {
  if (id < 0) throw EConsoleError("tile index out of range");
  if (static_cast<size_t>(id) >= next.tiles.size()) next.tiles.resize(id + 1);
  TATMParam& t = next.tiles[id];
  t.AcId = acId;
  t.ObjectName = name;
  t.Marked = marks.contains(acId);
  qint32* values[] = {&t.IsSensor, &t.TermWrn, &t.UPS,     &t.UPSFail,   &t.Hdwr,
                      &t.SKD,      &t.OPS,     &t.Sensors, &t.HasToWatch};
  if (lit.isNull())
    for (qint32* v : values) *v = 0;
  else
    SetValues(lit.toString(), values, std::size(values));
}

void TView2Logic::SetValues(const QString& text, qint32* const* values, size_t count) {
  const QStringList parts = text.split(',');
  if (parts.size() != static_cast<qsizetype>(count))
    throw EConsoleError("tile values out of shape");
  for (size_t i = 0; i < count; ++i) *values[i] = parts[qsizetype(i)].toInt();
}
