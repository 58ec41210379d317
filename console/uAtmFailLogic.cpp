/*
 * Turns one object's failure list into the rows of a tree, places each row's bar on a pixel scale
 * and reads the object's failures page by page. SetData has to come first, because it stores the
 * palette, the display time and the list on which Bar and the paging steps depend. StartPaging
 * then supplies the cell, and Forward and Backward move along a stack of page keys, both loading
 * through Load and LoadPage. A paging step refills the cell but leaves the rows alone until
 * SetData is called again.
 */
#include "uAtmFailLogic.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

#include "uBase.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "ui18n.h"

namespace {

// The name from atm_ray_name wins and the hardware type's name is used where there is none. With
// :all false, just the devices whose end is still 30000101 remain, which is how an open device row
// is marked.
constexpr const char* kDevicesSql =
    "select distinct coalesce(arn.RayName, ht.name) as name from fail_device as fd"
    " join hardware_type as ht on ht.ht_id=fd.ht_id"
    " left outer join atm_ray_name as arn on arn.ht_id=fd.ht_id and arn.ac_id=fd.ac_id"
    " where fd.fc_id=:fc and (:all or fd.ed='30000101') order by 1";

// Rows in the order TCell reads them; a page goes on strictly after the
// last row of the one before, so no row comes twice and a page of long
// open failures cannot hold the paging in place.
constexpr const char* kPageSql =
    "select fa.fa_id,fa.bd,fa.ed,fc.fc_id,fc.bd as cbd,fc.ed as ced,fc.c_id,"
    " fa.bd::text as kfa_bd,fc.bd::text as kfc_bd"
    " from fail_atm as fa join fail_cause as fc on fc.fa_id=fa.fa_id"
    " where fa.ac_id=:ac and fa.ed>cast(:a as timestamp) and fa.bd<cast(:d as timestamp)"
    " and fc.ed>cast(:a as timestamp) and fc.bd<cast(:d as timestamp)"
    " and (:first or (fa.bd,fa.fa_id,fc.bd,fc.fc_id) >"
    " (cast(:kfa_bd as timestamp),:kfa_id,cast(:kfc_bd as timestamp),:kfc_id))"
    " order by fa.bd,fa.fa_id,fc.bd,fc.fc_id limit :n";

constexpr int kCellHeight = 20;
const char* const kDateFormat = "dd.MM.yyyy hh:mm:ss";

QString stampText(const QDateTime& t) { return t.toString("yyyyMMdd hh:mm:ss.zzz"); }

// An end equal to the display time counts as still lasting, so the result is null for it as well
// as for later ends.
QDateTime endShown(const QDateTime& ed, const QDateTime& displayTime) {
  return ed < displayTime ? ed : QDateTime();
}

}  // namespace

TAtmFailLogic::TAtmFailLogic(TdmBase& dm) : dm_(dm) {}

// An end before the begin gives zero, and so does a null date, since msecsTo returns 0 for it.
// Milliseconds are cut off, not rounded: 90061.9 s is 1 day and a rest of 3661 s, giving "1
// 01:01:01".
QString TAtmFailLogic::Duration(const QDateTime& b, const QDateTime& e) {
  const qint64 ms = std::max<qint64>(0, b.msecsTo(e));
  const qint64 s = ms / 1000;
  const qint64 days = s / 86400, rest = s % 86400;
  return QString("%1 %2:%3:%4")
      .arg(days)
      .arg(rest / 3600, 2, 10, QChar('0'))
      .arg(rest % 3600 / 60, 2, 10, QChar('0'))
      .arg(rest % 60, 2, 10, QChar('0'));
}

// Two devices A and B give " (>1:A,B)", one gives " (A)", and none gives an empty text without
// brackets.
QString TAtmFailLogic::DeviceText(int fcId, bool openOnly) {
  QSqlQuery q(dm_.cBase().database());
  q.prepare(kDevicesSql);
  q.bindValue(":fc", fcId);
  q.bindValue(":all", !openOnly);
  if (!q.exec()) throw EConsoleError(Glb::SqlErrorText(q));
  QStringList names;
  while (q.next()) names << q.value(0).toString();
  if (names.isEmpty()) return {};
  return " (" + QString(names.size() > 1 ? ">1:" : "") + names.join(",") + ")";
}

// Overwrites the dates, duration and kind already in the row, but not its id, fa_id or parent. It
// runs one device query per cause and reads displayTime_ and palette_, so both must be set before.
void TAtmFailLogic::AddCauseTo(TFailRow& row, const TFailCause& c, int failIndex, int causeIndex) {
  row.bd = c.Begin;
  row.ed = c.End;
  row.ed_checkend = endShown(c.End, displayTime_);
  row.dd = Duration(c.Begin, c.End);
  // A c_id outside the palette's names leaves the name empty and the row is still made.
  const QString name =
      c.c_id >= 0 && size_t(c.c_id) < palette_->Names.size() ? palette_->Names[c.c_id] : QString();
  row.cause = name.trimmed() + " " + DeviceText(c.fc_id, !row.ed_checkend.isValid());
  row.kind = TFailRow::Cause;
  row.failIndex = failIndex;
  row.causeIndex = causeIndex;
}

// The palette is kept by address and must outlive its use here, while the failures are copied. If
// a device query throws, the rows added so far stay and the range is still null, so Bar draws
// nothing for them.
void TAtmFailLogic::SetData(int acId, const TCellPrm& palette, const QDateTime& displayTime,
                            qint64 spanMs, const QDateTime& windowStart, const TvFailAtm& fails) {
  acId_ = acId;
  palette_ = &palette;
  displayTime_ = displayTime;
  windowStart_ = windowStart;
  windowEnd_ = windowStart.addMSecs(spanMs);
  fails_ = fails;
  rows_.clear();
  failCount_ = 0;
  firstBegin_ = lastEnd_ = r0_ = r1_ = QDateTime();

  // Failures and causes share one numbering: a failure with two causes takes 1, its causes 2 and
  // 3, and the next failure 4.
  int j = 1;
  for (int i = 0; i < int(fails_.size()); ++i) {
    const TFailAtm& f = fails_[size_t(i)];
    if (f.IsEdge()) continue;
    TFailRow fr;
    fr.id = j++;
    fr.fa_id = f.Id;
    fr.bd = f.Begin;
    fr.ed = f.End;
    fr.ed_checkend = endShown(f.End, displayTime_);
    fr.dd = Duration(f.Begin, f.End);
    // The index counts the skipped edge entries too, because Bar uses it directly on fails_.
    fr.failIndex = i;
    const size_t failRow = rows_.size();
    rows_.push_back(fr);
    // A single cause is merged into the failure's own row, which then has kind Cause but keeps
    // parent -1. Without causes the row stays a Fail row.
    const bool several = f.Causes.size() > 1;
    for (int k = 0; k < int(f.Causes.size()); ++k) {
      if (several) {
        TFailRow cr;
        cr.id = j++;
        cr.fa_id = f.Id;
        cr.parent = fr.id;
        AddCauseTo(cr, f.Causes[size_t(k)], i, k);
        rows_.push_back(cr);
      } else {
        AddCauseTo(rows_[failRow], f.Causes[size_t(k)], i, k);
      }
    }
    // The range follows the list's order: begin of the first failure that is not an edge, end of
    // the last one. Nothing is compared.
    if (!firstBegin_.isValid()) firstBegin_ = f.Begin;
    lastEnd_ = f.End;
    ++failCount_;
  }
  r0_ = firstBegin_;
  r1_ = lastEnd_;
  // The window becomes the scale just when it reaches past the failures on both sides; otherwise
  // the failures' own range is kept.
  if (windowStart_ < r0_ && windowEnd_ > r1_) {
    r0_ = windowStart_;
    r1_ = windowEnd_;
  }
}

QString TAtmFailLogic::BarCaption() const {
  return FormatText(Txt(378),
                    {firstBegin_.toString(kDateFormat), lastEnd_.toString(kDateFormat), failCount_});
}

TFailBar TAtmFailLogic::Bar(int rowIndex, int width) const {
  TFailBar bar;
  if (rowIndex < 0 || rowIndex >= int(rows_.size()) || palette_ == nullptr) {
    bar.state = TFailBar::Invalid;
    return bar;
  }
  const TFailRow& row = rows_[size_t(rowIndex)];
  if (row.failIndex < 0 || row.failIndex >= int(fails_.size())) {
    bar.state = TFailBar::Invalid;
    return bar;
  }
  const TFailAtm& f = fails_[size_t(row.failIndex)];
  QDateTime b, e;
  if (row.kind == TFailRow::Cause) {
    if (row.causeIndex < 0 || row.causeIndex >= int(f.Causes.size())) {
      bar.state = TFailBar::Invalid;
      return bar;
    }
    const TFailCause& c = f.Causes[size_t(row.causeIndex)];
    // Zero is refused here, although AddCauseTo accepts it as an index into the names.
    if (!(c.c_id > 0 && c.fc_id >= 0 && c.Begin <= c.End && size_t(c.c_id) < palette_->Colors.size())) {
      bar.state = TFailBar::Invalid;
      return bar;
    }
    b = c.Begin;
    e = c.End;
    bar.color = palette_->Color(c.c_id);
  } else {
    if (!(f.Id >= 0 && f.Begin <= f.End)) {
      bar.state = TFailBar::Invalid;
      return bar;
    }
    b = f.Begin;
    e = f.End;
    bar.silver = true;
    bar.topOffset = 5;
  }
  // All bars at one instant give no scale: no bars then.
  const qint64 rangeMs = r0_.msecsTo(r1_);
  if (rangeMs <= 0) return bar;
  // The range is spread over two pixels less than the cell. With width 102 and a range of 100000
  // ms, a begin 25 s after r0_ lands on pixel 25.
  const double perMs = double(width - 2) / double(rangeMs);
  bar.x0 = RoundHalfEven(perMs * double(r0_.msecsTo(b)));
  bar.x1 = RoundHalfEven(perMs * double(r0_.msecsTo(e)));
  // A short interval whose ends round to the same pixel is still drawn one pixel wide.
  if (bar.x0 == bar.x1) bar.x1 = bar.x0 + 1;
  bar.state = TFailBar::Draw;
  return bar;
}

TAtmFailLogic::TPage TAtmFailLogic::LoadPage(TCell& cell, const TCellPrm& palette, int acId,
                                             const QDateTime& from, const QDateTime& displayTime,
                                             const TFailPageKey& after) {
  QSqlQuery q(dm_.cBase().database());
  // The result is read twice, last row first, so the query must be able to move backwards.
  q.setForwardOnly(false);
  q.prepare(kPageSql);
  q.bindValue(":ac", acId);
  q.bindValue(":a", stampText(from));
  q.bindValue(":d", stampText(displayTime));
  q.bindValue(":first", !after.isValid());
  // Dates go as texts the server reads as timestamps, whatever the time
  // zones of the two sides; the key goes back as the server wrote it, since
  // its columns hold microseconds.
  const auto exact = [&](const QString& text, const QDateTime& t) {
    // The first page has no key, yet its parameters are still cast to timestamps in the SQL, so
    // the start date is sent to give them a readable value.
    return after.isValid() ? (text.isEmpty() ? stampText(t) : text) : stampText(from);
  };
  q.bindValue(":kfa_bd", exact(after.faBdExact, after.faBd));
  q.bindValue(":kfa_id", after.faId);
  q.bindValue(":kfc_bd", exact(after.fcBdExact, after.fcBd));
  q.bindValue(":kfc_id", after.fcId);
  q.bindValue(":n", kPageRows);
  if (!q.exec()) throw EConsoleError(Glb::SqlErrorText(q));
  TPage page;
  // An empty result skips this block, leaving rows at 0 and the key invalid. at() counts from 0,
  // hence the added one.
  if (q.last()) {
    page.rows = q.at() + 1;
    page.last = {platform::ado::columnValue(q, 1).toDateTime(),
                 q.value(0).toInt(),
                 platform::ado::columnValue(q, 4).toDateTime(),
                 q.value(3).toInt(),
                 q.value(7).toString(),
                 q.value(8).toString()};
  }
  // last() left the query on its final row; this puts it back to where it stood after exec.
  q.seek(QSql::BeforeFirstRow);
  cell.Clear();
  cell.Load(q, kCellHeight, false, palette, displayTime, from, from, displayTime, 1.0);
  return page;
}

void TAtmFailLogic::StartPaging(TCell& cell, const TFailPageKey& next,
                                const QDateTime& firstPageStart) {
  cell_ = &cell;
  next_ = next;
  firstStart_ = firstPageStart;
  // The stack starts with the first page, whose key is invalid, so a depth of 1 means the first
  // page is showing.
  stack_.assign(1, TStackEntry{firstPageStart, {}});
}

TAtmFailLogic::TStep TAtmFailLogic::Load(const TStackEntry& page, TStep step, bool forward) {
  const TPage got =
      LoadPage(*cell_, *palette_, acId_, firstStart_, displayTime_, page.after);
  // An empty page has no last row, so the key held before stays in place.
  const TFailPageKey candidate = got.rows > 0 ? got.last : next_;
  if (forward) {
    // A short page is the last one. Exactly 200 rows leave the button on, and the next page may
    // then turn out empty.
    if (got.rows < kPageRows) step.showForward = false;
  } else if (stack_.size() > 1) {
    if (got.rows < kPageRows) step.showBack = false;
  } else {
    step.showBack = false;
  }
  next_ = candidate;
  step.done = true;
  step.pageStart = page.start;
  return step;
}

TAtmFailLogic::TStep TAtmFailLogic::Forward() {
  TStep step;
  if (cell_ == nullptr || palette_ == nullptr) return step;
  step.showBack = true;
  // This start goes back to the window as pageStart. The query itself keeps firstStart_ as its
  // lower bound and finds its place by the key.
  const TStackEntry page{std::max(firstStart_, next_.fcBd), next_};
  stack_.push_back(page);
  return Load(page, step, true);
}

TAtmFailLogic::TStep TAtmFailLogic::Backward() {
  TStep step;
  if (cell_ == nullptr || palette_ == nullptr) return step;
  step.showForward = true;
  // On the first page nothing is loaded, but the step still asks for the forward button.
  if (stack_.size() <= 1) return step;
  const TStackEntry page = stack_[stack_.size() - 2];
  stack_.pop_back();
  // Load falls back on next_ when the page comes back empty, so it must hold this page's key and
  // not the later one.
  next_ = page.after;
  return Load(page, step, false);
}
