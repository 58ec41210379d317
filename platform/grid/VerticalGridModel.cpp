#include "grid/VerticalGridModel.h"

#include "grid/DataSet.h"
#include "grid/Messages.h"

namespace platform::grid {

std::vector<int> VerticalGridModel::visibleRows() const {
  std::vector<int> out;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].visible) out.push_back(int(i));
  return out;
}

QVariant VerticalGridModel::value(int i) const {
  return dataSet_ ? dataSet_->fieldValue(row(i).fieldName) : QVariant();
}

QString VerticalGridModel::displayText(int i) const {
  const QVariant v = value(i);
  if (row(i).displayText) return row(i).displayText(v);
  if (row(i).lookup) return row(i).lookup->textOf(v);
  return valueText(v);
}

bool VerticalGridModel::setValue(int i, const QVariant& v, QString* error) {
  if (dataSet_ == nullptr) {
    if (error) *error = message(Message::NoData);
    return false;
  }
  if (dataSet_->isBrowse()) {
    // An editor closed on the value it was given (the focus passing through
    // a row) changes nothing and starts no edit.
    if (sameValue(value(i), v)) return true;
    if (!dataSet_->edit(error)) return false;
  }
  return dataSet_->setFieldValue(row(i).fieldName, v, error);
}

}  // namespace platform::grid
