#include "grid/BandedModel.h"

#include <algorithm>

namespace platform::grid {

int RecordSource::fieldIndex(const QString& name) const {
  for (int i = 0; i < fieldCount(); ++i)
    if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool sameValue(const QVariant& held, const QVariant& v) {
  if (held.isNull())
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
  return !v.isNull() && held == v;
}

bool isNumber(const QVariant& v) {
  if (v.isNull()) return false;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

namespace {

QString alignName(Align a) {
  switch (a) {
    case Align::Left:
      return "left";
    case Align::Center:
      return "center";
    case Align::Right:
      return "right";
    default:
      return "default";
  }
}

std::optional<Align> alignOf(const QString& name) {
  for (Align a : {Align::Default, Align::Left, Align::Center, Align::Right})
    if (name == alignName(a)) return a;
  return std::nullopt;
}

// A summary kind as a layout line names it; empty for none.
QString summaryLetter(SummaryKind k) {
  switch (k) {
    case SummaryKind::Sum:
      return "s";
    case SummaryKind::Min:
      return "n";
    case SummaryKind::Max:
      return "x";
    case SummaryKind::Count:
      return "c";
    case SummaryKind::Average:
      return "a";
    default:
      return QString();
  }
}

std::optional<SummaryKind> summaryOf(const QString& letter) {
  for (SummaryKind k : {SummaryKind::None, SummaryKind::Sum, SummaryKind::Min, SummaryKind::Max,
                        SummaryKind::Count, SummaryKind::Average})
    if (letter == summaryLetter(k)) return k;
  return std::nullopt;
}

}  // namespace

BandedModel::BandedModel() = default;

void BandedModel::setFooterSummary(int c, SummaryKind kind) {
  if (c < 0 || c >= columnCount() || column(c).footer == kind) return;
  column(c).footer = kind;
  notify(Change::Rows);
}

void BandedModel::notify(Change c) {
  if (updating_ > 0) {
    pending_ = true;
    return;
  }
  for (auto& o : observers_) o(c);
}

void BandedModel::endUpdate() {
  if (--updating_ > 0 || !pending_) return;
  pending_ = false;
  rebuildRows();
  notify(Change::Structure);
}

int BandedModel::addBand(const QString& caption, bool fixedLeft) {
  Band b;
  b.id = nextBandId_++;
  b.caption = caption;
  b.fixedLeft = fixedLeft;
  b.movable = !fixedLeft;
  bands_.push_back(b);
  notify(Change::Structure);
  return b.id;
}

bool BandedModel::removeBand(int id) {
  const int at = bandIndex(id);
  if (at < 0 || !bandColumns(id).empty()) return false;
  bands_.erase(bands_.begin() + at);
  notify(Change::Structure);
  return true;
}

void BandedModel::moveBand(int id, int toIndex) {
  const int at = bandIndex(id);
  if (at < 0) return;
  Band b = bands_[size_t(at)];
  bands_.erase(bands_.begin() + at);
  // The index names a place in the list as it was before the move.
  if (toIndex > at) --toIndex;
  toIndex = std::clamp(toIndex, 0, int(bands_.size()));
  bands_.insert(bands_.begin() + toIndex, b);
  notify(Change::Structure);
}

Band* BandedModel::band(int id) {
  const int at = bandIndex(id);
  return at < 0 ? nullptr : &bands_[size_t(at)];
}

const Band* BandedModel::band(int id) const {
  const int at = bandIndex(id);
  return at < 0 ? nullptr : &bands_[size_t(at)];
}

int BandedModel::bandIndex(int id) const {
  for (size_t i = 0; i < bands_.size(); ++i)
    if (bands_[i].id == id) return int(i);
  return -1;
}

int BandedModel::findBand(const QString& caption) const {
  for (const Band& b : bands_)
    if (b.caption.compare(caption, Qt::CaseInsensitive) == 0) return b.id;
  return -1;
}

void BandedModel::setBandVisible(int id, bool on) {
  if (Band* b = band(id)) {
    b->visible = on;
    notify(Change::Structure);
  }
}

int BandedModel::lastColIndex(int bandId, int rowIndex) const {
  int last = -1;
  for (const Column& c : columns_)
    if (c.band == bandId && c.rowIndex == rowIndex) last = std::max(last, c.colIndex);
  return last;
}

int BandedModel::addColumn(Column column) {
  if (band(column.band) == nullptr && !bands_.empty()) column.band = bands_.front().id;
  column.colIndex = lastColIndex(column.band, column.rowIndex) + 1;
  columns_.push_back(std::move(column));
  fieldOf_.clear();
  notify(Change::Structure);
  return int(columns_.size()) - 1;
}

int BandedModel::columnIndex(const QString& fieldName) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

void BandedModel::setColumnVisible(int i, bool on) {
  column(i).visible = on;
  notify(Change::Structure);
}

void BandedModel::compact(int bandId, int rowIndex) {
  std::vector<int> inRow;
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].band == bandId && columns_[i].rowIndex == rowIndex) inRow.push_back(int(i));
  std::stable_sort(inRow.begin(), inRow.end(),
                   [this](int a, int b) { return column(a).colIndex < column(b).colIndex; });
  for (size_t k = 0; k < inRow.size(); ++k) column(inRow[k]).colIndex = int(k);
}

void BandedModel::moveColumn(int i, int bandId, int rowIndex, int colIndex) {
  Column& moved = column(i);
  const int oldBand = moved.band;
  const int oldRow = moved.rowIndex;
  moved.colIndex = -1;  // out of the way while the others shift
  for (Column& c : columns_)
    if (c.band == bandId && c.rowIndex == rowIndex && c.colIndex >= colIndex) ++c.colIndex;
  moved.band = bandId;
  moved.rowIndex = rowIndex;
  moved.colIndex = colIndex;
  compact(oldBand, oldRow);
  compact(bandId, rowIndex);
  notify(Change::Structure);
}

void BandedModel::moveToHomeBand(int i) {
  const int home = band(column(i).homeBand) ? column(i).homeBand : bands_.front().id;
  const int last = lastColIndex(home, 0);
  moveColumn(i, home, 0, column(i).band == home && column(i).rowIndex == 0 ? last : last + 1);
}

std::vector<int> BandedModel::bandColumns(int bandId) const {
  std::vector<int> out;
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].band == bandId) out.push_back(int(i));
  std::stable_sort(out.begin(), out.end(), [this](int a, int b) {
    const Column& x = column(a);
    const Column& y = column(b);
    return x.rowIndex != y.rowIndex ? x.rowIndex < y.rowIndex : x.colIndex < y.colIndex;
  });
  return out;
}

std::vector<int> BandedModel::visibleColumns() const {
  std::vector<int> out;
  for (bool fixedPass : {true, false})
    for (const Band& b : bands_) {
      if (b.fixedLeft != fixedPass || !b.visible) continue;
      for (int c : bandColumns(b.id))
        if (column(c).visible) out.push_back(c);
    }
  return out;
}

void BandedModel::removeColumns() {
  columns_.clear();
  fieldOf_.clear();
  groupColumns_.clear();
  filters_.clear();
  valueFilters_.clear();
  excluded_.clear();
  sortColumn_ = -1;
  rebuildRows();
  notify(Change::Structure);
}

void BandedModel::setSource(const RecordSource* source) {
  source_ = source;
  reload();
}

void BandedModel::reload() {
  // The records may be others now: a selection of theirs means nothing,
  // and an editor open over the old rows has nothing to give them.
  selected_.clear();
  reloading_ = true;
  refilter();
  reloading_ = false;
}

void BandedModel::refilter() {
  const int focused = focusedRecord();
  rebuildRows();
  focusedRow_ = rowOfRecord(focused);
  if (focusedRow_ < 0 && !rows_.empty()) focusedRow_ = 0;
  notify(Change::Rows);
}

void BandedModel::placeAnew() {
  const int focused = focusedRecord();
  const bool onGroup = focusedRow_ >= 0 && focusedRow_ < rowCount() && focused < 0;
  const Row group = onGroup ? rows_[size_t(focusedRow_)] : Row{};
  rebuildRows();
  focusedRow_ = rowOfRecord(focused);
  for (int r = 0; onGroup && focusedRow_ < 0 && r < rowCount(); ++r)
    if (rows_[size_t(r)].kind == group.kind && rows_[size_t(r)].path == group.path) focusedRow_ = r;
  if (focusedRow_ < 0 && !rows_.empty()) focusedRow_ = 0;
  notify(Change::Rows);
}

int BandedModel::fieldOf(int col) const {
  if (fieldOf_.size() != columns_.size()) {
    fieldOf_.clear();
    for (const Column& c : columns_)
      fieldOf_.push_back(source_ ? source_->fieldIndex(c.fieldName) : -1);
  }
  return fieldOf_[size_t(col)];
}

QVariant BandedModel::value(int record, int col) const {
  if (source_ == nullptr || col < 0 || col >= columnCount()) return {};
  const int field = fieldOf(col);
  return field < 0 ? QVariant() : source_->value(record, field);
}

QString BandedModel::displayText(int record, int col) const {
  const QVariant v = value(record, col);
  const Column& c = column(col);
  if (c.displayText) return c.displayText(v);
  return c.lookup ? c.lookup->textOf(v) : valueText(v);
}

bool BandedModel::passes(int record, int skipColumn) const {
  if (recordFilter_ && !recordFilter_(record)) return false;
  for (const auto& [col, text] : filters_)
    if (col != skipColumn && !displayText(record, col).contains(text, Qt::CaseInsensitive))
      return false;
  for (const auto& [col, value] : valueFilters_)
    if (col != skipColumn && displayText(record, col).compare(value, Qt::CaseInsensitive) != 0)
      return false;
  for (const auto& [col, values] : excluded_)
    if (col != skipColumn && values.contains(displayText(record, col), Qt::CaseInsensitive))
      return false;
  return true;
}

void BandedModel::sortRecords(std::vector<int>& records) const {
  std::vector<int> keys = groupColumns_;
  if (sortColumn_ >= 0) {
    keys.push_back(sortColumn_);
    keys.insert(keys.end(), thenBy_.begin(), thenBy_.end());
  }
  if (keys.empty()) return;
  // Each record's keys are taken once, not at every comparison.
  struct Key {
    bool number = false;
    double value = 0;
    QString text;
  };
  const size_t width = keys.size();
  std::vector<Key> table(records.size() * width);
  for (size_t i = 0; i < records.size(); ++i)
    for (size_t k = 0; k < width; ++k) {
      const QVariant v = value(records[i], keys[k]);
      Key& key = table[i * width + k];
      key.number = isNumber(v);
      if (key.number) key.value = v.toDouble();
      key.text = displayText(records[i], keys[k]);
    }
  auto compare = [](const Key& x, const Key& y) {
    if (x.number && y.number) return x.value < y.value ? -1 : (x.value > y.value ? 1 : 0);
    return x.text.compare(y.text, Qt::CaseInsensitive);
  };
  std::vector<size_t> order(records.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    for (size_t k = 0; k < width; ++k) {
      const int c = compare(table[a * width + k], table[b * width + k]);
      if (c != 0) return ((k >= groupColumns_.size() || keys[k] == sortColumn_) && !ascending_) ? c > 0 : c < 0;
    }
    return false;
  });
  std::vector<int> sorted(records.size());
  for (size_t i = 0; i < order.size(); ++i) sorted[i] = records[order[i]];
  records.swap(sorted);
}

void BandedModel::appendGroup(const std::vector<int>& order, size_t from, size_t to,
                              size_t level, const QString& path, bool expandAll,
                              std::vector<Row>& out) const {
  if (level >= groupColumns_.size()) {
    for (size_t i = from; i < to; ++i) {
      Row r;
      r.record = order[i];
      r.level = int(level);
      out.push_back(r);
    }
    return;
  }
  const int col = groupColumns_[level];
  size_t first = from;
  while (first < to) {
    const QString text = displayText(order[first], col);
    size_t last = first;
    while (last < to && displayText(order[last], col).compare(text, Qt::CaseInsensitive) == 0)
      ++last;
    Row group;
    group.kind = Row::Group;
    group.level = int(level);
    group.groupText = text;
    group.count = int(last - first);
    group.path = path + QChar(0x1f) + text;
    group.expanded = expandAll || collapsed_.count(group.path) == 0;
    group.column = col;
    group.from = int(first);
    group.to = int(last);
    out.push_back(group);
    if (group.expanded) {
      appendGroup(order, first, last, level + 1, group.path, expandAll, out);
      if (groupFooters_ && !expandAll) {
        Row footer = group;
        footer.kind = Row::GroupFooter;
        out.push_back(footer);
      }
    }
    first = last;
  }
}

void BandedModel::rebuildRows() {
  // The same records placed anew: what is being typed over them goes in first.
  if (!reloading_ && beforeRows_) beforeRows_();
  rows_.clear();
  filtered_.clear();
  rowOf_.clear();
  // The source's fields may have changed (a query opened anew).
  fieldOf_.clear();
  if (source_ == nullptr) {
    selected_.clear();
    return;
  }
  for (int r = 0; r < source_->recordCount(); ++r)
    if (passes(r)) filtered_.push_back(r);
  std::vector<int> sorted = filtered_;
  sortRecords(sorted);
  filtered_ = sorted;
  appendGroup(filtered_, 0, filtered_.size(), 0, QString(), false, rows_);
  rowOf_.assign(size_t(source_->recordCount()), -1);
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].kind == Row::Data) rowOf_[size_t(rows_[i].record)] = int(i);
  // What acts on the selection acts only on rows the operator sees: a
  // record filtered out or shut in a group leaves it.
  std::erase_if(selected_, [this](int record) { return rowOfRecord(record) < 0; });
}

int BandedModel::rowOfRecord(int record) const {
  return (record >= 0 && size_t(record) < rowOf_.size()) ? rowOf_[size_t(record)] : -1;
}

void BandedModel::setSort(int col, bool ascending) {
  sortColumn_ = col;
  ascending_ = ascending;
  const int focused = focusedRecord();
  rebuildRows();
  focusedRow_ = rowOfRecord(focused);
  notify(Change::Rows);
}

bool BandedModel::sortedBy(int col) const {
  return col >= 0 && sortColumn_ >= 0 &&
         (col == sortColumn_ || std::find(thenBy_.begin(), thenBy_.end(), col) != thenBy_.end());
}

void BandedModel::sortAlone(int col, bool ascending) {
  thenBy_.clear();
  setSort(col, ascending);
}

void BandedModel::setSortThenBy(std::vector<int> columns) {
  thenBy_ = std::move(columns);
  setSort(sortColumn_, ascending_);
}

void BandedModel::setGroupColumns(std::vector<int> columns) {
  groupColumns_.clear();
  for (int c : columns)
    if (c >= 0 && c < columnCount() &&
        std::find(groupColumns_.begin(), groupColumns_.end(), c) == groupColumns_.end())
      groupColumns_.push_back(c);
  collapsed_.clear();
  const int focused = focusedRecord();
  rebuildRows();
  focusedRow_ = rowOfRecord(focused);
  notify(Change::Rows);
}

void BandedModel::setGroupExpanded(int r, bool on) {
  if (r < 0 || r >= rowCount() || rows_[size_t(r)].kind != Row::Group) return;
  if (on)
    collapsed_.erase(rows_[size_t(r)].path);
  else
    collapsed_.insert(rows_[size_t(r)].path);
  rebuildRows();
  focusedRow_ = std::min(r, rowCount() - 1);
  notify(Change::Rows);
}

void BandedModel::setAllExpanded(bool on) {
  collapsed_.clear();
  if (!on) {
    rebuildRows();
    for (const Row& r : rows_)
      if (r.kind == Row::Group) collapsed_.insert(r.path);
  }
  rebuildRows();
  focusedRow_ = rows_.empty() ? -1 : 0;
  notify(Change::Rows);
}

QString BandedModel::groupRowText(const Row& r) const {
  const QString caption = (r.column >= 0 && r.column < columnCount()) ? column(r.column).caption
                                                                      : QString();
  return QString("%1: %2 (%3)").arg(caption, r.groupText).arg(r.count);
}

void BandedModel::setGroupFootersVisible(bool on) {
  if (groupFooters_ == on) return;
  groupFooters_ = on;
  const int focused = focusedRecord();
  rebuildRows();
  focusedRow_ = rowOfRecord(focused);
  notify(Change::Rows);
}

QVariant BandedModel::groupSummary(int r, int col) const {
  if (r < 0 || r >= rowCount() || col < 0 || col >= columnCount()) return {};
  const Row& row = rows_[size_t(r)];
  if (row.kind == Row::Data) return {};
  std::vector<int> records(filtered_.begin() + row.from, filtered_.begin() + row.to);
  if (summarySelectedOnly_ && !selected_.empty())
    std::erase_if(records, [this](int record) { return !isSelected(record); });
  return summary(col, column(col).footer, records);
}

std::vector<BandedModel::Row> BandedModel::expandedRows(bool selectedOnly) const {
  std::vector<int> order = filtered_;
  if (selectedOnly) std::erase_if(order, [this](int record) { return !isSelected(record); });
  std::vector<Row> out;
  appendGroup(order, 0, order.size(), 0, QString(), true, out);
  return out;
}

void BandedModel::setFilterText(int col, const QString& text) {
  if (text.isEmpty())
    filters_.erase(col);
  else
    filters_[col] = text;
  refilter();
}

QString BandedModel::filterText(int col) const {
  const auto it = filters_.find(col);
  return it == filters_.end() ? QString() : it->second;
}

void BandedModel::setValueFilter(int col, const std::optional<QString>& value) {
  if (value)
    valueFilters_[col] = *value;
  else
    valueFilters_.erase(col);
  refilter();
}

std::optional<QString> BandedModel::valueFilter(int col) const {
  const auto it = valueFilters_.find(col);
  return it == valueFilters_.end() ? std::nullopt : std::optional<QString>(it->second);
}

QStringList BandedModel::filterValues(int col) const {
  QStringList values;
  std::set<QString> seen;
  for (int r = 0; source_ && r < source_->recordCount(); ++r) {
    if (!passes(r, col)) continue;
    const QString text = displayText(r, col);
    if (seen.insert(text.toUpper()).second) values << text;
  }
  std::stable_sort(values.begin(), values.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return values;
}

void BandedModel::clearFilters() {
  filters_.clear();
  valueFilters_.clear();
  excluded_.clear();
  refilter();
}

void BandedModel::setExcludedValues(int col, const QStringList& values) {
  if (values.isEmpty())
    excluded_.erase(col);
  else
    excluded_[col] = values;
  refilter();
}

QStringList BandedModel::excludedValues(int col) const {
  const auto it = excluded_.find(col);
  return it == excluded_.end() ? QStringList() : it->second;
}

bool BandedModel::filtered() const {
  return !filters_.empty() || !valueFilters_.empty() || !excluded_.empty();
}


QVariant BandedModel::summary(int col) const {
  return summary(col, column(col).footer,
                 summarySelectedOnly_ && !selected_.empty() ? selected_ : filtered_);
}

QString BandedModel::summaryText(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QString();
  if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'f', 2);
  return v.toString();
}

void BandedModel::setSummarySelectedOnly(bool on) {
  summarySelectedOnly_ = on;
  notify(Change::Rows);
}

QVariant BandedModel::summary(int col, SummaryKind kind, const std::vector<int>& records) const {
  if (kind == SummaryKind::None) return {};
  if (kind == SummaryKind::Count) {
    int n = 0;
    for (int r : records) n += value(r, col).isNull() ? 0 : 1;
    return n;
  }
  double total = 0;
  int n = 0;
  QVariant best;
  for (int r : records) {
    const QVariant v = value(r, col);
    if (v.isNull()) continue;
    total += v.toDouble();
    ++n;
    const bool better =
        !best.isValid() || (kind == SummaryKind::Min ? v.toDouble() < best.toDouble()
                                                     : v.toDouble() > best.toDouble());
    if (better) best = v;
  }
  if (kind == SummaryKind::Sum) return total;
  if (kind == SummaryKind::Average) return n == 0 ? QVariant() : QVariant(total / n);
  return best;
}

void BandedModel::setFocusedRow(int r) {
  focusedRow_ = (r >= 0 && r < rowCount()) ? r : -1;
  notify(Change::Focus);
}

int BandedModel::focusedRecord() const {
  if (focusedRow_ < 0 || focusedRow_ >= rowCount()) return -1;
  const Row& r = rows_[size_t(focusedRow_)];
  return r.kind == Row::Data ? r.record : -1;
}

void BandedModel::focusRecord(int record) { setFocusedRow(rowOfRecord(record)); }

void BandedModel::select(int record, bool on) {
  const auto it = std::find(selected_.begin(), selected_.end(), record);
  // Only a row in sight can be selected (a filter or a shut group hides
  // the rest), however the selection is made.
  if (on && it == selected_.end() && rowOfRecord(record) >= 0) selected_.push_back(record);
  if (!on && it != selected_.end()) selected_.erase(it);
  notify(Change::Focus);
}

void BandedModel::clearSelection() {
  selected_.clear();
  notify(Change::Focus);
}

bool BandedModel::isSelected(int record) const {
  return std::find(selected_.begin(), selected_.end(), record) != selected_.end();
}

QStringList BandedModel::storeLayout() const {
  QStringList lines;
  for (size_t i = 0; i < bands_.size(); ++i)
    lines << QString("band%1=%2,%3,%4")
                 .arg(i)
                 .arg(bands_[i].caption)
                 .arg(int(bands_[i].visible))
                 .arg(int(bands_[i].fixedLeft));
  for (const Column& c : columns_)
    lines << QString("col.%1=%2,%3,%4,%5,%6")
                 .arg(c.fieldName)
                 .arg(bandIndex(c.band))
                 .arg(c.rowIndex)
                 .arg(c.colIndex)
                 .arg(int(c.visible))
                 .arg(c.width);
  // Lines of their own, which layouts of older builds lack and older
  // builds pass over.
  for (const Column& c : columns_)
    if (c.align != Align::Default) lines << "align." + c.fieldName + "=" + alignName(c.align);
  // A fitted width is the view's, not the operator's: it is fitted again.
  for (const Column& c : columns_)
    if (c.autoWidth) lines << "fit." + c.fieldName + "=1";
  // Every column's summary kind, so that a load knows the layout carries them.
  for (const Column& c : columns_) lines << "sum." + c.fieldName + "=" + summaryLetter(c.footer);
  QStringList grouped;
  for (int c : groupColumns_) grouped << column(c).fieldName;
  lines << "group=" + grouped.join(',') << QString("groupFooters=%1").arg(int(groupFooters_));
  // By sort index: the sort column, then the columns it leaves equal; ":d"
  // marks a descending one.
  QStringList sorted;
  if (sortColumn_ >= 0 && sortColumn_ < columnCount()) {
    const QString direction = ascending_ ? "" : ":d";
    sorted << column(sortColumn_).fieldName + direction;
    for (int c : thenBy_)
      if (c >= 0 && c < columnCount()) sorted << column(c).fieldName + direction;
  }
  lines << "sort=" + sorted.join(',');
  return lines;
}

namespace {

// "band<position>=caption,visible,fixed"; the caption may hold commas.
struct StoredBand {
  QString caption;
  bool visible = true;
  bool fixedLeft = false;
};

bool isFlag(const QString& text) { return text == "0" || text == "1"; }

std::optional<std::pair<int, StoredBand>> bandLine(const QString& name, const QString& value) {
  bool ok = false;
  const int position = name.startsWith("band") ? name.mid(4).toInt(&ok) : -1;
  const qsizetype fixedAt = value.lastIndexOf(',');
  const qsizetype visibleAt = fixedAt > 0 ? value.lastIndexOf(',', fixedAt - 1) : -1;
  if (!ok || position < 0 || visibleAt < 0) return std::nullopt;
  const QString visible = value.mid(visibleAt + 1, fixedAt - visibleAt - 1);
  const QString fixed = value.mid(fixedAt + 1);
  if (!isFlag(visible) || !isFlag(fixed)) return std::nullopt;
  return std::pair{position, StoredBand{value.left(visibleAt), visible == "1", fixed == "1"}};
}

struct ColumnLine {
  int column = -1;
  int band = 0;  // the band's stored position
  int row = 0;
  int pos = 0;
  bool visible = true;
  int width = 0;
};

// A damaged line is skipped whole rather than applied in part.
std::optional<ColumnLine> columnLine(int column, const QString& value) {
  const QStringList v = value.split(',');
  if (column < 0 || v.size() != 5 || !isFlag(v[3])) return std::nullopt;
  bool ok = true;
  auto number = [&ok](const QString& text) {
    bool fieldOk = false;
    const int n = text.toInt(&fieldOk);
    ok = ok && fieldOk;
    return n;
  };
  ColumnLine c{column, number(v[0]), number(v[1]), number(v[2]), v[3] == "1", number(v[4])};
  if (!ok || c.band < 0) return std::nullopt;
  return c;
}

// Each stored band is found by its caption (a band claimed once is not
// found again) or made, then put at its stored place; the ids by stored
// position.
std::map<int, int> placeBands(BandedModel& m, const std::map<int, StoredBand>& stored) {
  std::map<int, int> ids;
  std::set<int> claimed;
  int place = 0;
  for (const auto& [position, s] : stored) {
    int id = -1;
    for (const Band& b : m.bands())
      if (claimed.count(b.id) == 0 && b.caption.compare(s.caption, Qt::CaseInsensitive) == 0) {
        id = b.id;
        break;
      }
    if (id < 0) id = m.addBand(s.caption, s.fixedLeft);
    claimed.insert(id);
    m.band(id)->visible = s.visible;
    // The bands placed so far stand before it, so its place is never behind it.
    m.moveBand(id, place++);
    ids[position] = id;
  }
  return ids;
}

}  // namespace

bool BandedModel::restoreLayout(const QStringList& lines) {
  std::map<int, StoredBand> stored;
  std::vector<ColumnLine> placed;
  std::set<int> fitted;
  for (const QString& line : lines) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) continue;
    const QString name = line.left(eq), value = line.mid(eq + 1);
    if (name.startsWith("fit.") && value == "1") {
      fitted.insert(columnIndex(name.mid(4)));
    } else if (name.startsWith("col.")) {
      if (auto c = columnLine(columnIndex(name.mid(4)), value)) placed.push_back(*c);
    } else if (auto b = bandLine(name, value)) {
      stored.emplace(b->first, b->second);
    }
  }
  // Without band lines a column line names its band by position.
  std::erase_if(placed, [&](const ColumnLine& c) {
    return stored.empty() ? c.band >= int(bands_.size()) : stored.count(c.band) == 0;
  });
  if (placed.empty()) return false;
  beginUpdate();
  std::map<int, int> bandIds;
  if (stored.empty())
    for (size_t i = 0; i < bands_.size(); ++i) bandIds[int(i)] = bands_[i].id;
  else
    bandIds = placeBands(*this, stored);
  for (const ColumnLine& l : placed) {
    Column& c = column(l.column);
    c.band = bandIds.at(l.band);
    c.rowIndex = std::clamp(l.row, 0, kMaxLayoutIndex);
    c.colIndex = std::clamp(l.pos, 0, kMaxLayoutIndex);
    c.visible = l.visible;
    c.width = std::clamp(l.width, kMinColumnWidth, kMaxColumnWidth);
    c.autoWidth = fitted.count(l.column) > 0;
  }
  // Bands the layout does not know go when they hold nothing.
  if (!stored.empty()) {
    std::vector<int> unnamed;
    for (const Band& b : bands_)
      if (std::none_of(bandIds.begin(), bandIds.end(), [&b](auto& p) { return p.second == b.id; }))
        unnamed.push_back(b.id);
    for (int id : unnamed) removeBand(id);
  }
  // A grid never comes back empty: the first column the chooser offers
  // shows again, with its band.
  if (visibleColumns().empty())
    for (Column& c : columns_)
      if (c.inChooser) {
        c.visible = true;
        if (Band* b = band(c.band)) b->visible = true;
        break;
      }
  endUpdate();
  std::optional<std::vector<int>> grouping, sorting;
  // A layout with summary lines sets every summary; an older one leaves them.
  const auto isSummary = [](const QString& l) { return l.startsWith("sum."); };
  if (std::any_of(lines.begin(), lines.end(), isSummary))
    for (Column& c : columns_) c.footer = SummaryKind::None;
  for (const QString& line : lines) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) continue;
    const QString name = line.left(eq), value = line.mid(eq + 1);
    if (name.startsWith("align.")) {
      const int col = columnIndex(name.mid(6));
      const std::optional<Align> a = alignOf(value);
      if (col >= 0 && a) column(col).align = *a;
    } else if (name.startsWith("sum.")) {
      const int col = columnIndex(name.mid(4));
      const std::optional<SummaryKind> k = summaryOf(value);
      if (col >= 0 && k) column(col).footer = *k;
    } else if (name == "group") {
      // Fields the grid no longer has are passed over.
      grouping.emplace();
      for (const QString& field : value.split(',', Qt::SkipEmptyParts))
        if (const int col = columnIndex(field); col >= 0) grouping->push_back(col);
    } else if (name == "groupFooters" && (value == "0" || value == "1")) {
      groupFooters_ = value == "1";
    } else if (name == "sort") {
      // The grid sorts every column one way, the way of the first.
      sorting.emplace();
      for (const QString& entry : value.split(',', Qt::SkipEmptyParts)) {
        const int col = columnIndex(entry.section(':', 0, 0));
        if (col < 0) continue;
        if (sorting->empty()) ascending_ = !entry.endsWith(":d");
        sorting->push_back(col);
      }
    }
  }
  // Without a sort line the sort stays as it is.
  if (sorting) {
    sortColumn_ = sorting->empty() ? -1 : sorting->front();
    thenBy_.assign(sorting->begin() + std::min<size_t>(sorting->size(), 1), sorting->end());
  }
  notify(Change::Structure);
  // Without a group line the grouping stays as it is.
  setGroupColumns(grouping ? *grouping : groupColumns_);
  return true;
}

}  // namespace platform::grid
