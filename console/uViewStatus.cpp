#include "uViewStatus.h"

#include "uFormat.h"
#include "ui18n.h"

QString Percent(double value) { return QString::asprintf("%2.2f", value); }

TStatusFigures StatusFigures(const TStatusInput& in) {
  TStatusFigures f;
  int base = in.Working;
  int failing = in.FailingNow;
  int shown = in.Shown;
  if (in.FilterScope) {
    failing = in.FailingFiltered;
    base = shown = in.FilteredRows;
  }
  f.Base = base;
  if (in.IgnoredShown) {
    f.Objects = QString::number(shown - in.Objects);
    return f;
  }
  f.Objects = FormatText(Txt(198), {shown, in.Objects});
  f.Failing = QString::number(failing);
  if (base > 0) f.Function = Percent(100.0 - double(failing) / base * 100.0);
  return f;
}

QString CauseShare(int count, int base) {
  if (base <= 0) return QString();
  return Percent(double(count) / base * 100.0) + "/" + QString::number(count);
}
