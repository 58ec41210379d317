#pragma once
// The rules of the failure-count report "fFailCount": its global table with
// one row per monitored object and one count column per cause that has
// one, and the filling of that table for a range of whole days and the
// causes ticked in the date-range dialog. Borrows the data module; owns the
// table, which goes with it. Database errors come back as EConsoleError.
// GUI thread.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <vector>

#include "uDateDlgExLogic.h"
#include "uGlobalTable.h"

class TdmBase;

class TFailCountLogic {
 public:
  // The causes the table has a count column "c" + c_id for.
  static constexpr std::array<int, 16> kCountColumns = {1, 2,  3,  4,  5,  6,  7,  8,
                                                        9, 10, 11, 12, 13, 14, 20, 21};
  static bool HasCountColumn(int c_id);
  static QString CountField(int c_id) { return "c" + QString::number(c_id); }
  static constexpr const char* kOrderBy = "order by AllCnt desc,Terminal_id";

  // A count column to show (a ticked cause) or hide, as the window's 0x414.
  struct TColumnShow {
    int c_id = 0;
    bool visible = false;
  };

  explicit TFailCountLogic(TdmBase& dm);

  // Sweeps the tables that ended consoles left and makes this report's,
  // empty. EConsoleError.
  void CreateTable();
  const TGlobalTable& Table() const { return table_; }
  QString Select() const;

  // The first moment of the range and the first moment after it: causes
  // that began in [RangeStart(from), RangeEnd(to)) count, so a cause at
  // midnight counts in the day it starts and in no other.
  static QDateTime RangeStart(const QDate& from) { return QDateTime(from, QTime(0, 0)); }
  static QDateTime RangeEnd(const QDate& to) { return QDateTime(to.addDays(1), QTime(0, 0)); }

  // Fills the table for the days from to to (both counted whole): every
  // object with all causes that began then, and each ticked cause's column.
  // Gives the columns to show or hide, in the causes' order; causes without
  // a count column are left out. One transaction: a failure leaves the
  // table as it was. EConsoleError.
  std::vector<TColumnShow> Fill(const QDate& from, const QDate& to,
                                const QList<TDateDlgExLogic::TCause>& causes);
  // Statements run by Fill since the report was made.
  int Statements() const { return statements_; }

 private:
  void exec(const QString& sql, const QDate& from, const QDate& to, int c_id = -1);

  TdmBase& dm_;
  TGlobalTable table_;
  int statements_ = 0;
};
