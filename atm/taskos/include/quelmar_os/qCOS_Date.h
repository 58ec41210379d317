#pragma once
// Day-of-year and date stepping on the Gregorian calendar (a year divisible
// by 4 is a leap year unless it is divisible by 100 and not by 400). Plain
// functions; Thread: any.

// The month (1 to 12) that holds the day of the year; 1 for days of 0 or
// below and days beyond the year's end.
int qCOS_GetMonth(int year, int dayOfYear);
// Steps the date one day back.
void qCOS_PrevDate(int& year, int& month, int& day);
