#include "uFormat.h"

#include <QLocale>

namespace {

QString pad(QString s, int width, bool left) {
  if (width > 0 && s.size() < width) {
    const QString fill(width - s.size(), ' ');
    s = left ? s + fill : fill + s;
  }
  return s;
}

QString formatOne(QChar type, const QVariant& v, int precision) {
  switch (type.toLower().unicode()) {
    case 'd':
    case 'u': {
      qlonglong n = v.toLongLong();
      QString digits = QString::number(n < 0 ? -n : n);
      if (precision > digits.size()) digits = QString(precision - digits.size(), '0') + digits;
      return n < 0 ? "-" + digits : digits;
    }
    case 'x': {
      QString digits = QString::number(v.toULongLong(), 16).toUpper();
      if (precision > digits.size()) digits = QString(precision - digits.size(), '0') + digits;
      return digits;
    }
    case 'f':
      return QString::number(v.toDouble(), 'f', precision < 0 ? 2 : precision);
    case 'e':
      return QString::number(v.toDouble(), 'e', precision < 0 ? 15 : precision);
    case 'g':
      return QString::number(v.toDouble(), 'g', precision < 0 ? 15 : precision);
    case 'n':
    case 'm':
      return QLocale().toString(v.toDouble(), 'f', precision < 0 ? 2 : precision);
    case 's': {
      QString s = v.toString();
      return precision >= 0 ? s.left(precision) : s;
    }
    default:
      return QString();
  }
}

}  // namespace

QString FormatText(const QString& format, const QVariantList& args) {
  QString out;
  int next = 0;
  const int n = format.size();
  int i = 0;
  while (i < n) {
    QChar c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < n && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    int j = i + 1;
    // optional index "n:"
    int k = j;
    while (k < n && format[k].isDigit()) ++k;
    if (k < n && k > j && format[k] == ':') {
      next = format.mid(j, k - j).toInt();
      j = k + 1;
    }
    bool left = false;
    if (j < n && format[j] == '-') {
      left = true;
      ++j;
    }
    int width = 0;
    while (j < n && format[j].isDigit()) width = width * 10 + format[j++].digitValue();
    int precision = -1;
    if (j < n && format[j] == '.') {
      ++j;
      precision = 0;
      while (j < n && format[j].isDigit()) precision = precision * 10 + format[j++].digitValue();
    }
    if (j >= n || !QString("dDuUxXsSfFeEgGnNmM").contains(format[j])) {
      // Not a placeholder: keep the text as it stands.
      out += format.mid(i, j - i);
      i = j;
      continue;
    }
    const QVariant arg = next < args.size() ? args[next] : QVariant();
    ++next;
    out += pad(formatOne(format[j], arg, precision), width, left);
    i = j + 1;
  }
  return out;
}
