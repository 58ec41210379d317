#include "uSqlDialect.h"

#include "uGlobal.h"

namespace sqld {

QString Table(const QString& name) {
  QString quoted = name;
  quoted.replace('"', "\"\"");
  return '"' + quoted + '"';
}

QString Stamp(const QDateTime& date) { return "timestamp '" + Glb::DateTimeToSQL(date) + "'"; }

QString Days(double days) {
  // Fifteen digits, as the day fractions of the duration lists need.
  return QString::number(days, 'g', 15).replace(',', '.');
}

QString DayDiff(const QString& later, const QString& earlier) {
  return "(extract(epoch from (" + later + ") - (" + earlier + "))/86400.0)";
}

}  // namespace sqld
