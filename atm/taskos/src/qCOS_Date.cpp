#include "quelmar_os/qCOS_Date.h"

namespace {

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeap(year)) return 29;
  return kDays[month - 1];
}

}  // namespace

int qCOS_GetMonth(int year, int dayOfYear) {
  if (dayOfYear <= 0) return 1;
  int day = dayOfYear;
  for (int month = 1; month <= 12; ++month) {
    if (day <= daysIn(year, month)) return month;
    day -= daysIn(year, month);
  }
  return 1;
}

void qCOS_PrevDate(int& year, int& month, int& day) {
  if (--day >= 1) return;
  if (--month < 1) {
    month = 12;
    --year;
  }
  // A month out of range would index past the table: treat it as the nearest.
  if (month > 12) month = 12;
  day = daysIn(year, month);
}
