#pragma once
// A banded table: bands of columns over the records of a source, with
// sorting, grouping (group rows above their records, group footers under
// them), a filter row, footer summaries, a focused row and a selection kept in the order it was made.
// The view over it is thin; everything it decides lives here and is tested
// without a display. Owned by its window; borrows the source. Thread: owner.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "grid/Band.h"
#include "grid/RecordSource.h"

namespace platform::grid {

class BandedModel {
 public:
  enum class Change { Structure, Rows, Focus };
  struct Row {
    enum Kind { Data, Group, GroupFooter } kind = Data;
    int record = -1;  // data rows
    int level = 0;    // group depth (0 for the outer group)
    QString groupText;
    int count = 0;  // records under a group row
    QString path;   // the group's values from the outside in
    bool expanded = true;
    int column = -1;  // group rows and footers: the column grouped by
    // Group rows and footers: the group's records, [from, to) of the rows'
    // record order (filteredRecords() for the shown rows).
    int from = 0;
    int to = 0;
  };

  BandedModel();

  // Bands, in band order.
  int addBand(const QString& caption, bool fixedLeft = false);
  // Refused (false) while the band holds columns.
  bool removeBand(int id);
  void moveBand(int id, int toIndex);
  const std::vector<Band>& bands() const { return bands_; }
  Band* band(int id);
  const Band* band(int id) const;
  int bandIndex(int id) const;
  // The first band whose caption matches without regard to case; -1.
  int findBand(const QString& caption) const;
  void setBandVisible(int id, bool on);

  // Columns. A new column goes to the end of its band's first row.
  int addColumn(Column column);
  int columnCount() const { return int(columns_.size()); }
  Column& column(int i) { return columns_[size_t(i)]; }
  const Column& column(int i) const { return columns_[size_t(i)]; }
  // By field name, without regard to case; -1.
  int columnIndex(const QString& fieldName) const;
  void setColumnVisible(int i, bool on);
  // Puts the column at (rowIndex, colIndex) of a band; the columns from
  // there on in that row move one place right.
  void moveColumn(int i, int bandId, int rowIndex, int colIndex);
  // Back to its home band, at the end of that band's first row.
  void moveToHomeBand(int i);
  // A band's columns in row, then column order.
  std::vector<int> bandColumns(int bandId) const;
  // What the view shows, left to right: the visible columns of the visible
  // bands, fixed bands first.
  std::vector<int> visibleColumns() const;
  void removeColumns();

  // The records; reload() after the source changed.
  void setSource(const RecordSource* source);
  const RecordSource* source() const { return source_; }
  void reload();
  // The rows placed again over the same records after their values changed
  // (a post), as a filter, the sort and the groups put them: the focus and
  // the selection stay on their records, or the focus on its group row,
  // while they show; a focus that does not goes to the first row.
  void placeAnew();

  int rowCount() const { return int(rows_.size()); }
  const Row& row(int i) const { return rows_[size_t(i)]; }
  // The shown row of a record; -1 when filtered out or collapsed.
  int rowOfRecord(int record) const;
  QVariant value(int record, int column) const;
  QString displayText(int record, int column) const;

  // Sorting by one column, by its display text without regard to case
  // (numbers by value); column -1: the source's order.
  void setSort(int column, bool ascending = true);
  int sortColumn() const { return sortColumn_; }
  // Columns that order records the sort column leaves equal, in the sort
  // column's direction.
  void setSortThenBy(std::vector<int> columns);
  const std::vector<int>& sortThenBy() const { return thenBy_; }
  bool sortAscending() const { return ascending_; }
  // The column orders the records: the sort column or a then-by column.
  bool sortedBy(int column) const;
  // Sorting by the column alone, the then-by columns dropped.
  void sortAlone(int column, bool ascending);

  // Grouping by columns, outermost first (unknown and repeated columns are
  // left out); groups start expanded. Records group by their display text
  // without regard to case (a null with the empty texts, first); within a
  // group they keep the sort.
  void setGroupColumns(std::vector<int> columns);
  const std::vector<int>& groupColumns() const { return groupColumns_; }
  bool grouped() const { return !groupColumns_.empty(); }
  void setGroupExpanded(int row, bool on);
  void setAllExpanded(bool on);
  // "Caption: value (count)" of a group row.
  QString groupRowText(const Row& row) const;
  // A footer under each open group with its records' summaries (each
  // column's footer kind).
  void setGroupFootersVisible(bool on);
  bool groupFootersVisible() const { return groupFooters_; }
  // The column's summary over the records of a group row or group footer
  // (the selected ones among them while summaries are of the selection).
  QVariant groupSummary(int row, int column) const;
  // The rows as if every group were open, without footers: all filtered
  // records, or only the selected ones (their groups counting only them).
  std::vector<Row> expandedRows(bool selectedOnly) const;

  // The filter row: a record passes when, for every column with a filter
  // text, its display text contains that text without regard to case.
  void setFilterText(int column, const QString& text);
  QString filterText(int column) const;
  // The filter drop-down's pick: only records whose display text in the
  // column equals value (without regard to case); an empty optional
  // clears it.
  void setValueFilter(int column, const std::optional<QString>& value);
  std::optional<QString> valueFilter(int column) const;
  // Leaves out the records whose display text in the column equals one of
  // values (without regard to case); an empty list clears it.
  void setExcludedValues(int column, const QStringList& values);
  QStringList excludedValues(int column) const;
  // Any filter text, value filter or exclusion is set.
  bool filtered() const;
  // The column's distinct display texts over the records the other
  // columns' filters pass, sorted without regard to case.
  QStringList filterValues(int column) const;
  void clearFilters();
  // The window's own record filter: a record shows only when it accepts it
  // (none: every record); reload() applies a change.
  void setRecordFilter(std::function<bool(int record)> accept) { recordFilter_ = std::move(accept); }
  // Records that pass the filter.
  int filteredCount() const { return int(filtered_.size()); }
  const std::vector<int>& filteredRecords() const { return filtered_; }

  // The column's footer summary over the filtered records; invalid for
  // SummaryKind::None.
  QVariant summary(int column) const;
  // The column's footer (and group footer) summary kind.
  void setFooterSummary(int column, SummaryKind kind);
  // Footer summaries over the selected records only (all while none is).
  void setSummarySelectedOnly(bool on);
  bool summarySelectedOnly() const { return summarySelectedOnly_; }
  QVariant summary(int column, SummaryKind kind, const std::vector<int>& records) const;
  // A summary as the footers show it (averages and sums of fractions with
  // two decimals); empty for none.
  static QString summaryText(const QVariant& value);

  // Focus and selection. Selecting appends; the order is the operator's.
  // Only records in sight are selected: a record that is not shown is not
  // taken, and records that a change of the rows hides (a filter, a shut
  // group) leave the selection; reload() clears it.
  void setFocusedRow(int row);
  int focusedRow() const { return focusedRow_; }
  int focusedRecord() const;
  void focusRecord(int record);
  void select(int record, bool on = true);
  void clearSelection();
  bool isSelected(int record) const;
  const std::vector<int>& selectedRecords() const { return selected_; }

  // Column arrangement as name=value lines, for the layout store; restore
  // applies what it recognises and says whether anything was applied.
  // A restored layout keeps sizes a window can show.
  static constexpr int kMinColumnWidth = 10;
  static constexpr int kMaxColumnWidth = 4000;
  static constexpr int kMaxLayoutIndex = 255;
  QStringList storeLayout() const;
  bool restoreLayout(const QStringList& lines);

  // Told after every change; the view repaints from it.
  void addObserver(std::function<void(Change)> observer) {
    observers_.push_back(std::move(observer));
  }
  // Told before the rows over the same records are built anew (a filter, a
  // sort, a group; not a reload), while every row still shows its record.
  void setBeforeRows(std::function<void()> hook) { beforeRows_ = std::move(hook); }
  void beginUpdate() { ++updating_; }
  void endUpdate();

 private:
  void notify(Change c);
  // The rows again over the same records (a filter changed); the focus
  // stays on its record while it shows, else goes to the first row.
  void refilter();
  void rebuildRows();
  // Rows for order[from, to) at a group level; collapsed groups stay shut
  // unless expandAll.
  void appendGroup(const std::vector<int>& order, size_t from, size_t to, size_t level,
                   const QString& path, bool expandAll, std::vector<Row>& out) const;
  void sortRecords(std::vector<int>& records) const;
  bool passes(int record, int skipColumn = -1) const;
  void compact(int bandId, int rowIndex);
  int lastColIndex(int bandId, int rowIndex) const;
  int fieldOf(int column) const;

  std::vector<Band> bands_;
  std::vector<Column> columns_;
  int nextBandId_ = 0;
  const RecordSource* source_ = nullptr;
  std::vector<Row> rows_;
  std::vector<int> filtered_;
  std::vector<int> rowOf_;            // shown row of each record, -1
  mutable std::vector<int> fieldOf_;  // source field of each column
  int sortColumn_ = -1;
  std::vector<int> thenBy_;
  bool ascending_ = true;
  std::vector<int> groupColumns_;
  std::set<QString> collapsed_;  // group paths
  std::map<int, QString> filters_;
  std::map<int, QString> valueFilters_;
  std::function<bool(int)> recordFilter_;
  std::map<int, QStringList> excluded_;
  int focusedRow_ = -1;
  std::vector<int> selected_;
  std::vector<std::function<void(Change)>> observers_;
  int updating_ = 0;
  bool summarySelectedOnly_ = false;
  bool groupFooters_ = false;
  bool pending_ = false;
  bool reloading_ = false;
  std::function<void()> beforeRows_;
};

}  // namespace platform::grid
