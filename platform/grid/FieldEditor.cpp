/*
 * Converts field values to editor text and typed text back to values, with rules chosen by
 * QMetaType id. A FieldEditor keeps the type it was built with: setValue shows text through
 * fieldEditText, value reads it back through fieldValueOf. The mask or validator set up in the
 * constructor only narrows what can be typed, so unfinished input still reaches fieldValueOf,
 * which decides by returning false. Dates are parsed in the form valueText writes, so masks,
 * patterns and valueText have to change together.
 */
#include "grid/FieldEditor.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <limits>

#include "grid/Band.h"
#include "grid/DataSet.h"

namespace platform::grid {

int fieldEditType(const DataSet* ds, const QString& field, bool converts, const QVariant& value) {
  if (converts) return QMetaType::QString;
  const DataSet::Field* f = ds != nullptr ? ds->field(field) : nullptr;
  if (f != nullptr && f->type != QMetaType::UnknownType) return f->type;
  return value.isValid() ? value.typeId() : int(QMetaType::QString);
}

namespace {

bool isInteger(int type) {
  switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
      return true;
    default:
      return false;
  }
}

bool isFraction(int type) { return type == QMetaType::Double || type == QMetaType::Float; }

// What the mask leaves of an untouched editor: its separators alone.
bool blank(const QString& text) {
  for (QChar c : text)
    if (!c.isSpace() && c != '.' && c != ':') return false;
  return true;
}

// Bounds are compared as qlonglong before any narrowing, so 40000 for a Short is refused here and
// never reaches the conversion in fieldValueOf.
bool inRange(qlonglong n, int type) {
  auto within = [n](auto lo, auto hi) { return n >= qlonglong(lo) && n <= qlonglong(hi); };
  switch (type) {
    case QMetaType::Int:
      return within(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    case QMetaType::Short:
      return within(std::numeric_limits<short>::min(), std::numeric_limits<short>::max());
    case QMetaType::UShort:
      return within(0, std::numeric_limits<unsigned short>::max());
    case QMetaType::UInt:
      return within(0, std::numeric_limits<unsigned>::max());
    case QMetaType::Char:
    case QMetaType::SChar:
      return within(std::numeric_limits<signed char>::min(), std::numeric_limits<signed char>::max());
    case QMetaType::UChar:
      return within(0, std::numeric_limits<unsigned char>::max());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
      return n >= 0;
    default:
      return true;
  }
}

// A part of a date or time that may be left out: its default then.
bool part(const QString& text, int fallback, int& out) {
  if (text.isEmpty()) {
    out = fallback;
    return fallback >= 0;
  }
  bool ok = false;
  out = text.toInt(&ok);
  return ok;
}

bool parseTime(const QString& h, const QString& m, const QString& s, QTime& out) {
  int hour = 0, minute = 0, second = 0;
  // A date-time typed without a time means midnight. Once any part is typed the hour is required:
  // "14::" gives 14:00:00, while ":30" is refused.
  if (h.isEmpty() && m.isEmpty() && s.isEmpty()) {
    out = QTime(0, 0);
    return true;
  }
  if (!part(h, -1, hour) || !part(m, 0, minute) || !part(s, 0, second)) return false;
  out = QTime(hour, minute, second);
  return out.isValid();
}

bool parseDate(const QString& d, const QString& m, const QString& y, QDate& out) {
  int day = 0, month = 0, year = 0;
  if (!part(d, -1, day) || !part(m, -1, month) || !part(y, -1, year)) return false;
  // Three digits fit neither the short nor the full form of a year. The test counts characters, so
  // 24 becomes 2024 and 99 becomes 2099, but 0024 stays the year 24.
  if (y.size() == 3) return false;
  if (y.size() <= 2) year += 2000;
  out = QDate(year, month, day);
  return out.isValid();
}

// Writes out only on success. A part may be empty in the patterns because a masked editor's text
// keeps its separators when digits are blank; part then decides which gaps are allowed.
bool parseDateTime(const QString& text, int type, QVariant& out) {
  static const QRegularExpression dateTime(
      R"(^\s*(\d{0,2})\.(\d{0,2})\.(\d{0,4})(?:\s+(\d{0,2}):(\d{0,2})(?::(\d{0,2}))?)?\s*$)");
  static const QRegularExpression time(R"(^\s*(\d{0,2}):(\d{0,2})(?::(\d{0,2}))?\s*$)");
  if (type == QMetaType::QTime) {
    const auto t = time.match(text);
    QTime at;
    if (!t.hasMatch() || !parseTime(t.captured(1), t.captured(2), t.captured(3), at)) return false;
    out = at;
    return true;
  }
  const auto m = dateTime.match(text);
  QDate day;
  if (!m.hasMatch() || !parseDate(m.captured(1), m.captured(2), m.captured(3), day)) return false;
  if (type == QMetaType::QDate) {
    // A date field refuses typed time digits instead of dropping them; bare colons after the date
    // still pass.
    if (!m.captured(4).isEmpty() || !m.captured(5).isEmpty() || !m.captured(6).isEmpty())
      return false;
    out = day;
    return true;
  }
  QTime at;
  if (!parseTime(m.captured(4), m.captured(5), m.captured(6), at)) return false;
  // A wall-clock time the spring change skips is no time of the local zone.
  const QDateTime stamp(day, at);
  if (!stamp.isValid()) return false;
  out = stamp;
  return true;
}

// Digits that may be left blank: an empty editor is a null, and a part left
// out is the parser's to refuse.
const char* maskOf(int type) {
  switch (type) {
    case QMetaType::QDate:
      return "00.00.0000";
    case QMetaType::QDateTime:
      return "00.00.0000 00:00:00";
    case QMetaType::QTime:
      return "00:00:00";
    default:
      return nullptr;
  }
}

}  // namespace

QString fieldEditText(const QVariant& v, int type) {
  if (v.isNull()) return QString();
  // The value is converted to the editor's type before it is formatted, so a QDateTime in a date
  // field shows its date alone and fits the mask.
  switch (type) {
    case QMetaType::QDate:
      return valueText(v.toDate());
    case QMetaType::QDateTime:
      return valueText(v.toDateTime());
    case QMetaType::QTime:
      return valueText(v.toTime());
    default:
      return v.toString();
  }
}

bool fieldValueOf(const QString& text, int type, QVariant& out) {
  const QMetaType meta(type);
  const bool dated =
      type == QMetaType::QDate || type == QMetaType::QDateTime || type == QMetaType::QTime;
  // This comes before any parsing: an untouched date mask reads as "..", which would otherwise be
  // refused as a bad date instead of giving null.
  if (text.trimmed().isEmpty() || (dated && blank(text))) {
    out = meta.isValid() ? QVariant(meta) : QVariant();
    return true;
  }
  if (dated) return parseDateTime(text, type, out);
  const QString t = text.trimmed();
  if (isInteger(type)) {
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok || !inRange(n, type)) return false;
    // Converted so that the variant carries the field's own type, not the qlonglong it was parsed
    // as.
    out = QVariant(n);
    return out.convert(meta);
  }
  if (isFraction(type)) {
    bool ok = false;
    // Comma and dot both serve as the decimal sign: "1,5" gives 1.5. Grouped digits are refused,
    // since "1.234,5" turns into "1.234.5".
    const double d = QString(t).replace(',', '.').toDouble(&ok);
    if (!ok) return false;
    out = QVariant(d);
    return out.convert(meta);
  }
  if (type == QMetaType::Bool) {
    const QString word = t.toLower();
    if (word != "0" && word != "1" && word != "true" && word != "false") return false;
    out = QVariant(word == "1" || word == "true");
    return true;
  }
  // Other types get the text as typed, outer spaces included; a text of spaces alone has already
  // become null.
  out = text;
  return true;
}

FieldEditor::FieldEditor(int type, QWidget* parent) : QLineEdit(parent), type_(type) {
  setObjectName("fieldEditor");
  setFrame(false);
  if (const char* mask = maskOf(type)) setInputMask(mask);
  // Only what may become a number can be typed; an empty editor is a null.
  static const QRegularExpression integer(R"([-+]?\d*)");
  static const QRegularExpression fraction(R"([-+]?\d*([.,]\d*)?([eE][-+]?\d*)?)");
  // The patterns let through beginnings such as "-" or "1e", without which no such number could be
  // typed; left like that, they fail in fieldValueOf.
  if (isInteger(type)) setValidator(new QRegularExpressionValidator(integer, this));
  if (isFraction(type)) setValidator(new QRegularExpressionValidator(fraction, this));
}

void FieldEditor::keyPressEvent(QKeyEvent* e) {
  const QString typed = e->text();
  if (!inputMask().isEmpty() && typed.size() == 1 && QString(" .:").contains(typed)) {
    // The mask's literals stand where the blanks are: the next one that is
    // this separator, in the displayed text, if any.
    const QString shown = displayText();
    // inputMask may append its blank character after a semicolon. With that cut off, mask and
    // displayed text match position by position, as these masks hold no escapes.
    const QString mask = inputMask().section(';', 0, 0);
    const int from = cursorPosition();
    // A full part has put the cursor past its separator already.
    if (from > 0 && from <= mask.size() && mask.at(from - 1) == typed.at(0) && !hasSelectedText())
      return e->accept();
    // With only "5" typed the cursor is at 1, so a dot moves it to 3, where the month begins.
    for (int at = from; at < shown.size() && at < mask.size(); ++at)
      if (mask.at(at) == typed.at(0)) {
        if (hasSelectedText()) deselect();
        setCursorPosition(at + 1);
        return e->accept();
      }
    // No such separator lies ahead, as with a colon in a date: the key is swallowed so that the
    // mask does not take it for a blank.
    return e->accept();
  }
  QLineEdit::keyPressEvent(e);
}

void FieldEditor::setValue(const QVariant& v) {
  setText(fieldEditText(v, type_));
  // changed() reads this flag; while it is clear, the delegate writes nothing back and may refresh
  // the text.
  setModified(false);
}

bool FieldEditor::value(QVariant& out) const { return fieldValueOf(text(), type_, out); }

}  // namespace platform::grid
