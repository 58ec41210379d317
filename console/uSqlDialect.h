#pragma once
// The few PostgreSQL forms that the monitoring views' SQL, written as text
// around a caller's temporary table, needs in place of the server dialect
// the console grew up with. Kept together so that every such statement
// translates the same way. Thread: any.

#include <QDateTime>
#include <QString>

namespace sqld {

// A table name such as "#T" + GUID as an SQL identifier: between double
// quotes, its double quotes doubled.
QString Table(const QString& name);

// A date-time as a timestamp literal: timestamp 'yyyymmdd hh:nn:ss'.
QString Stamp(const QDateTime& date);

// Days as a number literal with "." as the decimal separator.
QString Days(double days);

// The difference later - earlier of two timestamp expressions in days.
QString DayDiff(const QString& later, const QString& earlier);

// The open-end date of intervals that have not ended.
inline constexpr const char* kOpenEnd = "timestamp '30000101'";

// atm_list with one row per object, as a derived table: ac_id is not unique
// there, and a repeated one must not double the rows of a window that joins
// on it. The row of the lowest id stands for the object.
inline constexpr const char* kObjects =
    "(select distinct on (ac_id) * from atm_list order by ac_id, id)";

}  // namespace sqld
