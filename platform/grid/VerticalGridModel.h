#pragma once
// A vertical grid (the inspector): one record of a data set shown field by
// field, one row per field with a caption. Rows are usually copied from a
// banded grid's columns; a hidden row is kept but not shown. Setting a value
// starts the edit. Owned by its window; borrows the data set. Thread: owner.

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

#include "grid/Band.h"

namespace platform::grid {

class DataSet;

struct InspectorRow {
  QString fieldName;
  QString caption;
  int tag = 0;
  bool visible = true;
  bool editable = true;
  EditorKind editor = EditorKind::Text;
  QVariantMap properties;
  std::function<QString(const QVariant&)> displayText;
  // The value a typed text stands for, as its column converts it; empty:
  // the text itself (see Column::editValue).
  std::function<QVariant(const QString&)> editValue;
  std::shared_ptr<LookupList> lookup;  // a lookup row's list
};

class VerticalGridModel {
 public:
  void setDataSet(DataSet* dataSet) { dataSet_ = dataSet; }
  DataSet* dataSet() const { return dataSet_; }

  void clear() {
    rows_.clear();
    focused_ = -1;
  }
  void addRow(InspectorRow row) { rows_.push_back(std::move(row)); }
  int rowCount() const { return int(rows_.size()); }
  InspectorRow& row(int i) { return rows_[size_t(i)]; }
  const InspectorRow& row(int i) const { return rows_[size_t(i)]; }
  const std::vector<InspectorRow>& rows() const { return rows_; }
  // The shown rows, in order.
  std::vector<int> visibleRows() const;

  QVariant value(int i) const;
  QString displayText(int i) const;
  // Puts the data set into edit (or insert when it is empty) first; the
  // value it already holds changes nothing and starts no edit.
  bool setValue(int i, const QVariant& v, QString* error = nullptr);

  int focusedRow() const { return focused_; }
  void setFocusedRow(int i) { focused_ = i; }

 private:
  std::vector<InspectorRow> rows_;
  DataSet* dataSet_ = nullptr;
  int focused_ = -1;
};

}  // namespace platform::grid
