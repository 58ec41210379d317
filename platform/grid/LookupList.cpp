/*
 * Finds a lookup record by its key and gives its display text, scanning the source anew on each
 * call. A miss travels as record -1, which recordText turns into an empty text, so textOf can
 * chain the two without a test. LookupCombo uses these record numbers as its entry indexes.
 */
#include <QDateTime>
#include <algorithm>

#include "grid/Band.h"
#include "grid/RecordSource.h"

namespace platform::grid {

// A null key matches nothing, not even another null. Keys that both read as numbers compare by
// value, so the text "07" equals 7; others compare as text, ignoring case.
bool sameKey(const QVariant& a, const QVariant& b) {
  if (a.isNull() || b.isNull()) return false;
  bool na = false, nb = false;
  const double x = a.toDouble(&na);
  const double y = b.toDouble(&nb);
  if (na && nb) return x == y;
  return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}

QString valueText(const QVariant& v) {
  if (v.isNull()) return QString();
  switch (v.typeId()) {
    case QMetaType::QDateTime:
      return v.toDateTime().toString("dd.MM.yyyy hh:mm:ss");
    case QMetaType::QDate:
      return v.toDate().toString("dd.MM.yyyy");
    case QMetaType::QTime:
      return v.toTime().toString("hh:mm:ss");
    default:
      return v.toString();
  }
}

int LookupList::recordOf(const QVariant& key) const {
  if (source == nullptr || keyField < 0 || keyField >= source->fieldCount()) return -1;
  // With duplicate keys the first record wins.
  for (int r = 0; r < source->recordCount(); ++r)
    if (sameKey(source->value(r, keyField), key)) return r;
  return -1;
}

QString LookupList::recordText(int record) const {
  if (source == nullptr || record < 0 || record >= source->recordCount()) return QString();
  // An index outside the list is clamped: with three fields, 5 picks the last and -1 the first.
  // The empty case must be split off first, as clamp needs a valid range.
  const int field = listFields.empty() ? keyField
                                       : listFields[size_t(std::clamp<int>(
                                             listIndex, 0, int(listFields.size()) - 1))];
  return valueText(source->value(record, field));
}

QString LookupList::textOf(const QVariant& key) const { return recordText(recordOf(key)); }

QVariant LookupList::keyOf(int record) const {
  if (source == nullptr || record < 0 || record >= source->recordCount()) return {};
  return source->value(record, keyField);
}

}  // namespace platform::grid
