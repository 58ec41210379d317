/*
 * Fills the console's tables with generated rows, either a whole network with its history or one
 * load cycle on top of what is there. Both paths run in one transaction: TRandom makes the
 * choices, TWriter turns a failure into rows of five tables, and a TBulk per table gathers them
 * into multi-row inserts. Ids are handed out here through TIds, so the sequences are moved up
 * after the last flush. Rows wait in memory until a batch is full or flush is called, so flush
 * must come before anything that reads the new rows or commits.
 */
#include "LoaderSim.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <array>
#include <vector>

#include "ado/Connection.h"

namespace platform::dataloader {

namespace {

// The end time that marks a row as still open. The SQL in Step spells the same moment '30000101',
// so the two must change together.
const QString kOpen = "'3000-01-01 00:00:00'";
constexpr int kRowsPerInsert = 1000;

// An invalid time would come out as an empty literal, so callers pass kOpen in place of a missing
// end.
QString stamp(const QDateTime& t) { return '\'' + t.toString("yyyy-MM-dd hh:mm:ss") + '\''; }
QString text(const QString& s) { return '\'' + QString(s).replace('\'', "''") + '\''; }

// Collects rows for one table and writes them many to a statement.
class TBulk {
 public:
  // The counter is kept by reference and must outlive this object.
  TBulk(ado::Connection& c, QString head, qint64& counter)
      : c_(c), head_(std::move(head)), counter_(counter) {}
  // Returns false only when the row fills the batch and that write fails. Rows are counted when
  // queued: 2500 rows go out as 1000, 1000 and, at the closing flush, 500.
  bool add(const QString& row, QString* error) {
    rows_ << '(' + row + ')';
    ++counter_;
    return rows_.size() < kRowsPerInsert || flush(error);
  }
  bool flush(QString* error) {
    if (rows_.isEmpty()) return true;
    const QString sql = head_ + " values " + rows_.join(',');
    // Cleared before the statement runs, so a failed batch is not sent again; the caller gives up
    // and the transaction rolls back.
    rows_.clear();
    return c_.execute(sql, error);
  }

 private:
  ado::Connection& c_;
  QString head_;
  QStringList rows_;
  qint64& counter_;
};

// Cause ids by weight; 19 has no cause.
constexpr std::array<std::pair<int, int>, 20> kCauseWeights = {
    {{2, 25}, {1, 10}, {3, 10}, {4, 5},  {5, 3},  {6, 3},  {7, 4},  {8, 3},  {9, 2},  {10, 1},
     {11, 5}, {12, 8}, {13, 3}, {14, 2}, {15, 6}, {16, 3}, {17, 3}, {18, 2}, {20, 2}, {21, 2}}};

// Populate picks with below(10), so the length of this list and that number go together.
const char* const kCities[] = {"Москва",       "Санкт-Петербург", "Казань",  "Тверь",
                               "Псков",        "Новгород",        "Вологда", "Мурманск",
                               "Петрозаводск", "Калининград"};

// The random choices of the network; uses only the engine's raw output, so
// that the rows do not depend on the library's distributions.
class TRandom {
 public:
  // The sequence is fixed by the seed, and each draw shifts the later ones: adding, removing or
  // reordering a call changes the rows that a given seed produces.
  explicit TRandom(quint64 seed) : e_(seed) {}
  // [0, 1)
  double unit() { return static_cast<double>(e_() >> 11) / 9007199254740992.0; }
  // Truncation gives 0 to n-1 for a positive n.
  int below(int n) { return static_cast<int>(unit() * n); }
  bool chance(double p) { return unit() < p; }
  qint64 seconds(double lo, double hi) { return static_cast<qint64>(lo + unit() * (hi - lo)); }
  // Walks the table, taking each weight off the pick until it falls inside one. The weights add up
  // to 102; a pick of 30 passes cause 2 (30 - 25 = 5) and lands in cause 1, since 5 < 10.
  int cause() {
    int total = 0;
    for (auto [c, w] : kCauseWeights) total += w;
    int pick = below(total);
    for (auto [c, w] : kCauseWeights) {
      if (pick < w) return c;
      pick -= w;
    }
    return 2;
  }
  // The device a cause is reported on.
  int device(int cId) {
    switch (cId) {
      case 1:
        return 11 + below(4);
      case 2:
      case 20:
        return 2;
      case 3:
        return 263 + below(4);
      case 4:
      case 21:
        return 5;
      case 5:
      case 6:
      case 11:
        return 34;
      case 7:
        return 31;
      case 8:
        return 30;
      case 9:
        return 34;
      case 10:
        return 33;
      case 12: {
        // below(8) must match the number of ids here.
        static constexpr int kUps[] = {200, 201, 202, 203, 204, 205, 206, 213};
        return kUps[below(8)];
      }
      case 13:
        return 267;
      case 14:
        return 268;
      case 15:
        return 20 + below(6);
      case 16:
        return 40;
      case 17:
        return 41;
      // Of the causes in kCauseWeights only 18 ends up here.
      default:
        return 32;
    }
  }
  // A failure's length: mostly short, some of hours, a few of days.
  qint64 duration() {
    // 60% last 10 seconds to 30 minutes, 30% up to 8 hours and 10% up to 5 days.
    const double p = unit();
    if (p < 0.6) return seconds(10, 1800);
    if (p < 0.9) return seconds(1800, 8 * 3600);
    return seconds(8 * 3600, 5 * 86400);
  }

 private:
  std::mt19937_64 e_;
};

// The last id used in each table. Ids are incremented before use, so zeros make the first row 1.
// fail_device has no counter because its rows carry the fc_id of their cause.
struct TIds {
  qint64 fa = 0, fc = 0, faa = 0, fd = 0;
};

// Writes failures with their causes, devices, alarms and files.
class TWriter {
 public:
  // The column order in each head must match the order of the values that failure() passes to add.
  TWriter(ado::Connection& c, TLoadCounts& n)
      : fa_(c, "insert into fail_atm (fa_id, ac_id, bd, ed, isaction, ft_id)", n.failures),
        fc_(c, "insert into fail_cause (fc_id, fa_id, ac_id, c_id, bd, ed)", n.causes),
        dev_(c, "insert into fail_device (fc_id, ac_id, ht_id, bd, ed)", n.devices),
        faa_(c,
             "insert into fail_atm_alarm (faa_id, date, closedate, ac_id, c_id, ht_id, fc_id, "
             "comment, username)",
             n.alarms),
        fd_(c,
            "insert into fail_data (fd_id, faa_id, ac_id, cam_id, cam_time, data_type, path, "
            "watched, ds_id)",
            n.files) {}

  // One failure of `ac` from bd lasting `length` seconds (open when it
  // reaches past `now`).
  bool failure(TRandom& r, TIds& ids, int ac, const QDateTime& bd, qint64 length,
               const QDateTime& now, QString* e) {
    // A failure that ends exactly at now counts as closed.
    const bool open = bd.addSecs(length) > now;
    const QDateTime ed = open ? QDateTime() : bd.addSecs(length);
    const qint64 fa = ++ids.fa;
    // arg fills the lowest place markers left, so the calls follow the column order. isaction is 1
    // for about 30% of closed failures, and an open one skips that draw; ft_id is 1 to 5 or, half
    // the time, null.
    if (!fa_.add(QString("%1,%2,%3,%4,%5,%6")
                     .arg(fa)
                     .arg(ac)
                     .arg(stamp(bd), open ? kOpen : stamp(ed))
                     .arg(!open && r.chance(0.3) ? 1 : 0)
                     .arg(r.chance(0.5) ? QString::number(1 + r.below(5)) : QString("null")),
                 e))
      return false;
    // One to three causes; all three in about 3.5% of failures (0.35 * 0.1).
    const int causes = 1 + (r.chance(0.35) ? 1 : 0) + (r.chance(0.1) ? 1 : 0);
    for (int i = 0; i < causes; ++i) {
      const int cId = r.cause();
      // The first cause starts with the failure, later ones somewhere in its first half.
      QDateTime cbd = i == 0 ? bd : bd.addSecs(r.seconds(0, static_cast<double>(length) / 2));
      // An open failure's length runs past now, so half of it may too. With an hour gone of a 10
      // hour failure, a later cause could be drawn 5 hours in and is pulled back to now.
      if (open) cbd = std::min(cbd, now);
      // The first cause of an open failure stays open with it, so an open failure has at least one
      // open cause.
      const bool causeOpen = open && (i == 0 || r.chance(0.5));
      QDateTime ced;
      if (!causeOpen) {
        // A cause ends no later than its failure or, when that is still open, than now. The draw
        // gives at least one second, so for a cause starting right at the limit the min brings the
        // end back to its start.
        const QDateTime limit = open ? now : ed;
        ced =
            std::min(limit, cbd.addSecs(r.seconds(1, static_cast<double>(cbd.secsTo(limit)) + 1)));
      }
      const QString cedText = causeOpen ? kOpen : stamp(ced);
      const qint64 fc = ++ids.fc;
      const int ht = r.device(cId);
      // Each cause gets one device row with the same fc_id, start and end. Step closes the two
      // together to keep them equal.
      if (!fc_.add(QString("%1,%2,%3,%4,%5,%6")
                       .arg(fc)
                       .arg(fa)
                       .arg(ac)
                       .arg(cId)
                       .arg(stamp(cbd), cedText),
                   e) ||
          !dev_.add(QString("%1,%2,%3,%4,%5").arg(fc).arg(ac).arg(ht).arg(stamp(cbd), cedText), e))
        return false;
      // About 30% of causes raise no alarm, and so have no files either.
      if (cId == 19 || !r.chance(0.7)) continue;
      // Old alarms are accepted some minutes after they came; recent ones
      // and those of open causes often are not yet.
      QString close = "null", comment = "null", user = "null";
      const bool recent = cbd.secsTo(now) < 3600;
      if (!(recent || (causeOpen && r.chance(0.5)))) {
        // Accepted 30 seconds to 2 hours after the alarm, but not after now: for an alarm 5400
        // seconds old, a draw of 7000 gives now.
        const QDateTime at = std::min(now, cbd.addSecs(r.seconds(30, 7200)));
        close = stamp(at);
        comment = text("Принято");
        user = text(QString("operator%1").arg(1 + r.below(5)));
      }
      const qint64 faa = ++ids.faa;
      if (!faa_.add(QString("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                        .arg(faa)
                        .arg(stamp(cbd), close)
                        .arg(ac)
                        .arg(cId)
                        .arg(ht)
                        .arg(fc)
                        .arg(comment, user),
                    e))
        return false;
      // Only alarms of causes 7 to 18 have files, one or two each, numbered 0 and 1 in data_type.
      if (cId < 7 || cId > 18) continue;
      const int files = 1 + (r.chance(0.5) ? 1 : 0);
      for (int f = 0; f < files; ++f) {
        // Recent files get state 2 or 0, and Step later moves 0 to 2. Older ones get 5 or 6, and
        // only 5 has a watched time. That time, 600 seconds after the cause, cannot pass now
        // because older means at least 3600 seconds ago.
        const int ds = recent ? (r.chance(0.7) ? 2 : 0) : (r.chance(0.8) ? 5 : 6);
        const int cam = 11 + r.below(4);
        if (!fd_.add(QString("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                         .arg(++ids.fd)
                         .arg(faa)
                         .arg(ac)
                         .arg(cam)
                         .arg(stamp(cbd))
                         .arg(f)
                         .arg("null", ds == 5 ? stamp(cbd.addSecs(600)) : QString("null"))
                         .arg(ds),
                     e))
          return false;
      }
    }
    return true;
  }

  // Must follow the last failure(), or the rows still queued are lost. The five batches fill at
  // their own pace, so until this succeeds a failure may be only partly in the database.
  bool flush(QString* e) {
    return fa_.flush(e) && fc_.flush(e) && dev_.flush(e) && faa_.flush(e) && fd_.flush(e);
  }

 private:
  TBulk fa_, fc_, dev_, faa_, fd_;
};

// Gives 0 for an empty table, so numbering then starts at 1.
bool readIds(ado::Connection& c, TIds& ids, QString* e) {
  QSqlQuery q(c.database());
  if (!q.exec("select (select coalesce(max(fa_id),0) from fail_atm),"
              " (select coalesce(max(fc_id),0) from fail_cause),"
              " (select coalesce(max(faa_id),0) from fail_atm_alarm),"
              " (select coalesce(max(fd_id),0) from fail_data)") ||
      !q.next()) {
    if (e) *e = "cannot read the largest ids";
    return false;
  }
  ids = {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(),
         q.value(3).toLongLong()};
  return true;
}

// Identity columns go on after the ids written by hand.
bool resetSequences(ado::Connection& c, QString* e) {
  // After setval(n) the next generated id is n + 1. On an empty table max is null, which greatest
  // skips, leaving 1.
  return c.execute(
      "select setval(pg_get_serial_sequence('fail_atm','fa_id'), greatest(1,(select max(fa_id) "
      "from fail_atm)));"
      "select setval(pg_get_serial_sequence('fail_cause','fc_id'), greatest(1,(select max(fc_id) "
      "from fail_cause)));"
      "select setval(pg_get_serial_sequence('fail_atm_alarm','faa_id'), greatest(1,(select "
      "max(faa_id) from fail_atm_alarm)));"
      "select setval(pg_get_serial_sequence('fail_data','fd_id'), greatest(1,(select max(fd_id) "
      "from fail_data)));"
      "select setval(pg_get_serial_sequence('atm_list','id'), greatest(1,(select max(id) from "
      "atm_list)))",
      e);
}

// Runs body inside one transaction; rolls back unless it succeeds.
template <typename Body>
bool inTransaction(ado::Connection& c, QString* e, Body body) {
  if (!c.execute("begin", e)) return false;
  if (body() && c.execute("commit", e)) return true;
  // Called without the error pointer so that the message of the first failure is kept.
  c.execute("rollback");
  return false;
}

}  // namespace

bool TLoaderSim::Populate(const TNetworkOptions& o, QString* error) {
  // Only Populate resets the counts; Step adds to them.
  counts_ = {};
  return inTransaction(c_, error, [&] {
    // Rows that refer to others by id go first: files, alarms, devices, causes, then failures and
    // ATMs.
    if (!c_.execute("delete from fail_data; delete from fail_atm_alarm; delete from fail_device;"
                    " delete from fail_cause; delete from fail_atm; delete from atm_list;"
                    " delete from atm_ignore;"
                    " update sys_constant set basestate=2",
                    error))
      return false;
    // The seed fills the high half and the network size the low half, so the same seed with
    // another size starts another sequence.
    TRandom r((static_cast<quint64>(o.seed) << 32) ^ static_cast<quint64>(o.atms));
    const QDateTime first = o.lastLoad.addDays(-o.days);
    TBulk atms(c_,
               "insert into atm_list (id, ac_id, name, terminal_id, location, bind, dead, camcnt)",
               counts_.atms);
    for (int i = 0; i < o.atms; ++i) {
      // For i = 0 the row has id 1, ac_id 10000, terminal T100000 and a name ending in 00001. The
      // failures and the ignore list below use the same 10000 + i.
      const QString city = kCities[r.below(10)];
      if (!atms.add(QString("%1,%2,%3,%4,%5,%6,%7,%8")
                        .arg(i + 1)
                        .arg(10000 + i)
                        .arg(text(QString("%1 %2").arg(city).arg(i + 1, 5, 10, QChar('0'))),
                             text(QString("T%1").arg(100000 + i)), text(city),
                             stamp(first.addDays(-30)), kOpen)
                        .arg(1 + r.below(4)),
                    error))
        return false;
    }
    if (!atms.flush(error)) return false;
    // Every k-th ATM is set aside, spread over the network.
    const int ignored = std::min(o.ignored, o.atms);
    TBulk ignore(c_, "insert into atm_ignore (ai_ac_id)", counts_.ignored);
    for (int i = 0; i < ignored; ++i)
      if (!ignore.add(QString::number(10000 + i * o.atms / ignored), error)) return false;
    if (!ignore.flush(error)) return false;
    TIds ids;
    TWriter w(c_, counts_);
    const double meanGap = o.meanGapDays * 86400;
    for (int i = 0; i < o.atms; ++i) {
      QDateTime t = first.addSecs(r.seconds(0, meanGap));
      while (t < o.lastLoad) {
        const qint64 length = r.duration();
        if (!w.failure(r, ids, 10000 + i, t, length, o.lastLoad, error)) return false;
        // The gap counts from the end of the failure, so failures of one ATM do not overlap. It is
        // even between a minute and twice the mean: for 4 days, up to 8. An open failure pushes t
        // past lastLoad and ends the loop, so an ATM has at most one.
        t = t.addSecs(length + r.seconds(60, 2 * meanGap));
      }
    }
    // The rows must be in the tables before resetSequences reads their largest ids.
    return w.flush(error) && resetSequences(c_, error) &&
           c_.execute("update sys_constant set basestate=1, firstload=" + stamp(first) +
                          ", lastload=" + stamp(o.lastLoad),
                      error);
  });
}

bool TLoaderSim::Step(quint32 seed, int seconds, QString* error) {
  return inTransaction(c_, error, [&] {
    QSqlQuery q(c_.database());
    if (!c_.execute("update sys_constant set basestate=2", error)) return false;
    if (!q.exec("select lastload from sys_constant") || !q.next()) {
      if (error) *error = "sys_constant has no load time";
      return false;
    }
    // With no load time stored, the cycle is placed to end at about the current clock time.
    const QDateTime before = q.value(0).isNull() ? QDateTime::currentDateTime().addSecs(-seconds)
                                                 : q.value(0).toDateTime();
    // From here on now is the load time, not the clock: 12:00:00 and 60 seconds give 12:01:00.
    const QDateTime now = before.addSecs(seconds);
    // Mixing in the load time gives each cycle its own numbers under one seed.
    TRandom r((static_cast<quint64>(seed) << 32) ^ static_cast<quint64>(now.toSecsSinceEpoch()));

    // Open failures end now and then, with their causes and devices.
    std::vector<std::pair<qint64, int>> open;  // fa_id, ac_id
    // The order by matters: draws are matched to failures by position, so another order would
    // close other failures.
    if (!q.exec("select fa_id, ac_id from fail_atm where ed='30000101' order by fa_id")) {
      if (error) *error = "cannot read the open failures";
      return false;
    }
    while (q.next()) open.emplace_back(q.value(0).toLongLong(), q.value(1).toInt());
    q.finish();
    // 60 seconds give 1/120, an hour gives 0.5, and from two hours on every open failure closes.
    const double closeChance = std::min(1.0, seconds / (2.0 * 3600));
    QStringList closing;
    std::vector<int> failed;
    for (auto [fa, ac] : open) {
      if (r.chance(closeChance)) {
        closing << QString::number(fa);
        ++counts_.closed;
      } else {
        // ATMs that stay failed get no second failure below; one whose failure closes in this
        // cycle may fail again.
        failed.push_back(ac);
      }
    }
    // An empty list would make "in ()", which is not valid SQL.
    if (!closing.isEmpty()) {
      // One end time for the whole cycle. The + 1 puts it after the previous load time, by which
      // the open rows had already started.
      const QString at = stamp(before.addSecs(1 + r.below(std::max(1, seconds))));
      const QString list = closing.join(',');
      // The test on the open end time leaves alone causes and devices that had ended earlier by
      // themselves. Alarms are not touched.
      if (!c_.execute("update fail_device as d set ed=" + at +
                          " from fail_cause as fc where fc.fc_id=d.fc_id and d.ed='30000101'"
                          " and fc.fa_id in (" +
                          list +
                          ");"
                          "update fail_cause set ed=" +
                          at + " where ed='30000101' and fa_id in (" + list +
                          ");update fail_atm set ed=" + at + " where fa_id in (" + list + ")",
                      error))
        return false;
    }

    // New failures on ATMs that are working now.
    std::vector<int> atms;
    // Ordered for the same reason as the open failures: the draws must meet the ATMs in a fixed
    // order.
    if (!q.exec("select ac_id from atm_list order by ac_id")) {
      if (error) *error = "cannot read the ATMs";
      return false;
    }
    while (q.next()) atms.push_back(q.value(0).toInt());
    q.finish();
    TIds ids;
    if (!readIds(c_, ids, error)) return false;
    TWriter w(c_, counts_);
    // An hour gives about 0.0104 for each ATM, or some 0.4 new failures a cycle among 40.
    const double newChance = std::min(1.0, seconds / (4.0 * 86400));
    for (int ac : atms) {
      if (std::find(failed.begin(), failed.end(), ac) != failed.end() || !r.chance(newChance))
        continue;
      // Opened within this cycle and lasting past it.
      const QDateTime bd = before.addSecs(r.below(std::max(1, seconds)));
      // The rest of the cycle plus 1 always reaches past now, so failure() writes it as open: 20
      // seconds into a 60 second cycle, the length is 41 plus a drawn duration.
      if (!w.failure(r, ids, ac, bd, bd.secsTo(now) + 1 + r.duration(), now, error)) return false;
    }
    // Files of recent alarms finish their upload.
    return w.flush(error) && resetSequences(c_, error) &&
           c_.execute("update fail_data set ds_id=2 where ds_id in (0,1) and cam_time<" +
                          stamp(now.addSecs(-60)) +
                          ";update sys_constant set basestate=1, lastload=" + stamp(now),
                      error);
  });
}

}  // namespace platform::dataloader
