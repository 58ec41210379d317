#include "uFilter.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

#include "uBase.h"
#include "uGlobal.h"
#include "uSqlDialect.h"
#include "ui18n.h"

namespace {

constexpr double kSecond = 1.0 / 86400;
constexpr double kNoDownDuration = 1000;

// The window start bound of the window steps.
QString windowStart(const QDateTime& loadTime, double window) {
  return sqld::Stamp(loadTime.addMSecs(-qRound64(window * 86400000.0)));
}

}  // namespace

const std::array<double, 9> TFilter::kWindows = {
    0, 300 * kSecond, 900 * kSecond, 1800 * kSecond, 1.0 / 24, 1.0 / 12, 1.0 / 3, 1, 3};
const std::array<double, 10> TFilter::kDurations = {0,
                                                    kSecond,
                                                    5 * kSecond,
                                                    15 * kSecond,
                                                    60 * kSecond,
                                                    300 * kSecond,
                                                    600 * kSecond,
                                                    1800 * kSecond,
                                                    1.0 / 24,
                                                    5.0 / 24};

QString TFilter::T() const { return sqld::Table(table_); }

void TFilter::Exec(const QString& sql) {
  ++statements_;
  dm_.Exec(sql);
}

void TFilter::Reset(const QString& table, const QDateTime& loadTime, const QDateTime& endTime) {
  table_ = table;
  loadTime_ = loadTime;
  endTime_ = endTime;
  // The request marks go too: a reload must not keep the marks of objects
  // whose requests have been finished since.
  Exec("update " + T() +
       " set fa_id=0,minfa_id=0,isCmdFilter=0,isWork=0,minbd=null,ed=null,bd=null,"
       "SolveTime=null,dd=null,isAction=null,isReq=0,ar_id=0");
  Exec("update " + T() + " set isWork=1");
}

void TFilter::Adopt(const QString& table, const QDateTime& loadTime, const QDateTime& endTime) {
  table_ = table;
  loadTime_ = loadTime;
  endTime_ = endTime;
}

bool TFilter::Setup(int index, int durationIndex, QString& message, int compoundFilterId) {
  message.clear();
  mode_ = kCurrent;
  if (index >= 0 && index <= 8) {
    window_ = kWindows[index];
    threshold_ = kDurations[std::clamp(durationIndex, 0, 9)];
    if (index != 0) mode_ = kWindow;
    return true;
  }
  message = Txt(184);
  window_ = kWindows[0];
  threshold_ = kDurations[0];
  QSqlQuery& q = dm_.qGet();
  ++statements_;
  Glb::ReopenQuery(q,
                   QString("select * from compound_filter where cf_id=%1").arg(compoundFilterId));
  if (!q.next()) {
    q.finish();
    return false;
  }
  window_ = q.value("FilterDelta").toDouble();
  comment_ = q.value("Comment").toString();
  message = Txt(185);
  ++statements_;
  Glb::ReopenQuery(q, QString("select * from compound_conditions where cf_id=%1 order by cc_id")
                          .arg(compoundFilterId));
  std::vector<TFilterCauses> conditions;
  double smallest = kNoDownDuration;
  bool allZero = false, downDuration = false, sumDuration = false, downCount = false;
  while (q.next()) {
    TFilterCauses c;
    const double down = q.value("DownDuration").toDouble();
    c.DownDuration = sqld::Days(down);
    c.c_id = q.value("c_id").toString();
    c.SumDuration = q.value("SumDuration").toDouble();
    c.DownCount = q.value("DownCount").toInt();
    smallest = std::min(smallest, down);
    downDuration |= down != 0;
    sumDuration |= c.SumDuration != 0;
    downCount |= c.DownCount != 0;
    allZero |= down == 0 && c.SumDuration == 0 && c.DownCount == 0;
    conditions.push_back(std::move(c));
  }
  q.finish();
  if (conditions.empty()) return false;
  mode_ = kCompound;
  filterId_ = compoundFilterId;
  conditionCount_ = static_cast<int>(conditions.size());
  conditions_ = std::move(conditions);
  allZero_ = allZero;
  downDuration_ = downDuration;
  sumDuration_ = sumDuration;
  downCount_ = downCount;
  threshold_ = smallest != kNoDownDuration ? smallest : 0;
  message.clear();
  return true;
}

void TFilter::Apply() {
  switch (mode_) {
    case kWindow:
      ApplyWindow();
      break;
    case kCompound:
      ApplyCompound();
      break;
    default:
      ApplyCurrent(threshold_);
      break;
  }
  MarkRequests();
}

void TFilter::ApplyDefault() {
  ApplyCurrent(0);
  MarkRequests();
}

void TFilter::ApplyCurrent(double threshold) {
  Exec("update " + T() +
       " as tbl set fa_id=fa.fa_id, minfa_id=fa.fa_id, bd=fa.bd, minbd=fa.bd, "
       "isAction=fa.isAction, SolveTime=fa.SolveTime, ed=" +
       sqld::kOpenEnd + ", dd=" + sqld::DayDiff(sqld::Stamp(endTime_), "fa.bd") +
       " from fail_atm as fa where fa.ac_id=tbl.ac_id and fa.ed=" + sqld::kOpenEnd +
       " and tbl.isIgnore=0");
  if (threshold > 0)
    Exec("update " + T() + " set minfa_id=0 where minfa_id<>0 and dd<" + sqld::Days(threshold));
}

void TFilter::ApplyWindow() {
  const QString start = windowStart(loadTime_, window_);
  Exec("update " + T() +
       " as tblatm set fa_id=tbl.fa_id, minfa_id=tbl.minfa_id, minbd=tbl.minbd, ed=tbl.ed"
       " from (select min(fa_id) as minfa_id,min(bd) as minbd, max(fa_id) as fa_id,"
       " max(ed) as ed, ac_id from fail_atm where ed>=" +
       start + " group by ac_id) as tbl where tbl.ac_id=tblatm.ac_id and tblatm.isIgnore=0");
  Exec("update " + T() + " as tbl set bd=fa.bd, isAction=fa.isAction, SolveTime=fa.SolveTime, dd=" +
       sqld::DayDiff(QString("case when fa.ed=") + sqld::kOpenEnd + " then " +
                         sqld::Stamp(endTime_) + " else fa.ed end",
                     "fa.bd") +
       " from fail_atm as fa where fa.fa_id=tbl.fa_id");
  if (threshold_ <= 0) return;
  if (threshold_ == kDurations[1] && mode_ == kWindow) {
    // Event variant: a sensor-like cause must have begun since the first
    // failure in the window.
    Exec("update " + T() +
         " as tbl set minfa_id=(select fc.fa_id from fail_cause as fc where fc.bd>=tbl.minbd"
         " and (fc.c_id between 7 and 18) and fc.ac_id=tbl.ac_id"
         " order by fc.bd, fc.fc_id limit 1) where tbl.minfa_id<>0");
  } else {
    const QString th = sqld::Days(threshold_);
    Exec("update " + T() +
         " as tbl set minfa_id=(select fa.fa_id from fail_atm as fa where fa.bd>=tbl.minbd"
         " and " +
         sqld::DayDiff("fa.ed", "fa.bd") + ">=" + th +
         " and fa.fa_id<>tbl.fa_id and fa.ac_id=tbl.ac_id order by fa.bd, fa.fa_id limit 1)"
         " where tbl.minfa_id<>0 and tbl.dd<" +
         th);
  }
  Exec("update " + T() + " set minfa_id=0 where minfa_id is null");
}

void TFilter::ApplyCompound() {
  ApplyWindow();
  const QString start = windowStart(loadTime_, window_);
  const QString id = QString::number(filterId_);
  const QString end = sqld::Stamp(endTime_);
  if (allZero_)
    Exec("update " + T() +
         " as tbl set isCmdFilter=1 where tbl.minfa_id<>0 and tbl.ac_id in"
         " (select fc.ac_id from compound_conditions as cc join fail_cause as fc"
         " on fc.bd>=tbl.minbd and cc.cf_id=" +
         id + " and fc.ed>=" + start +
         " and fc.c_id=cc.c_id and cc.DownDuration=0 and cc.DownCount=0 and cc.SumDuration=0"
         " group by fc.ac_id)");
  if (downCount_)
    Exec("update " + T() +
         " as tbl set isCmdFilter=1 where tbl.minfa_id<>0 and tbl.isCmdFilter=0 and tbl.ac_id in"
         " (select f.ac_id from compound_conditions as cc join"
         " (select ac_id,c_id,count(*) as cnt from fail_cause where bd>=tbl.minbd and ed>=" +
         start +
         " group by ac_id,c_id) as f on f.c_id=cc.c_id and cc.DownCount>0 and"
         " f.cnt>=cc.DownCount and cc.cf_id=" +
         id + ")");
  if (downDuration_)
    Exec("update " + T() +
         " as tbl set isCmdFilter=1 where tbl.minfa_id<>0 and tbl.isCmdFilter=0 and tbl.ed=" +
         sqld::kOpenEnd +
         " and tbl.ac_id in (select f.ac_id from compound_conditions as cc join"
         " (select ac_id,c_id,max(" +
         sqld::DayDiff(end, "bd") +
         ") as dd from fail_cause where fa_id=tbl.fa_id group by ac_id,c_id) as f"
         " on f.c_id=cc.c_id and cc.DownDuration>0 and f.dd>=cc.DownDuration and cc.cf_id=" +
         id + ")");
  if (sumDuration_)
    Exec("update " + T() +
         " as tbl set isCmdFilter=1 where tbl.minfa_id<>0 and tbl.isCmdFilter=0 and tbl.ac_id in"
         " (select f.ac_id from compound_conditions as cc join"
         " (select ac_id,c_id,sum(" +
         sqld::DayDiff(QString("case when ed=") + sqld::kOpenEnd + " then " + end + " else ed end",
                       "bd") +
         ") as sd from fail_cause where bd>=tbl.minbd and ed>=" + start +
         " group by ac_id,c_id) as f on f.c_id=cc.c_id and cc.SumDuration>0 and"
         " f.sd>=cc.SumDuration and cc.cf_id=" +
         id + ")");
  Exec("update " + T() + " set minfa_id=0 where minfa_id<>0 and isCmdFilter=0");
}

void TFilter::MarkRequests() {
  Exec("update " + T() +
       " as tbl set isReq=1 from atm_request as ar"
       " where ar.OutDate is null and ar.ac_id=tbl.ac_id");
  Exec("update " + T() +
       " as tbl set ar_id=ar.ar_id from atm_request as ar, fail_atm as fa"
       " where ar.fa_id=tbl.fa_id and (not ar.OutDate is null) and tbl.fa_id<>0"
       " and fa.fa_id=tbl.fa_id and fa.ed=" +
       sqld::kOpenEnd);
}
