#pragma once
// The history panel's status figures: the object count, the objects failing
// now, the functioning share "КФ%" and each cause's non-availability share
// "КН%", from the panel's counters. Figures are written with "." as the
// decimal separator whatever the locale, so that they read the same on every
// workstation. Plain functions; Thread: any.

#include <QString>

struct TStatusInput {
  bool IgnoredShown = false;
  bool FilterScope = false;  // btFlt down: count only the grid's filtered rows
  int Objects = 0;           // the counters of the load
  int Working = 0;
  int FailingNow = 0;
  int Shown = 0;            // rows the grid shows
  int FilteredRows = 0;     // of those, rows its own filter passes
  int FailingFiltered = 0;  // of those, failing now
};

struct TStatusFigures {
  QString Objects;   // panel 6
  QString Failing;   // panel 8
  QString Function;  // panel 10, "КФ%"
  int Base = 0;      // what the cause shares are taken of
};

TStatusFigures StatusFigures(const TStatusInput& in);
// "count / base × 100" with two decimals, "/" and the count: "2.00/4".
QString CauseShare(int count, int base);
// A share with two decimals and ".".
QString Percent(double value);
