// TRefLogic's lookups and the rows a modal pick returns.
#include "uBase.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uRefLogic.h"
#include "ui18n.h"

namespace pg = platform::grid;

using platform::grid::sameKey;

// Finds the lookup data sets by name, makes from them the drop-down lists that columns show,
// rereads them, and turns the grid's selection into keys or field values. MakeLookUpList hands out
// a list and remembers it in lists_, so that RefreshLookUps can refill it in place once the data
// sets have been read again. Lists and their callbacks name a lookup by its index in lookUps_, so
// its entries must keep their places while a list is in use. An unknown lookup name throws
// EConsoleError.
pg::DataSet& TRefLogic::LookUpDataSource(const QString& name) const {
  const int at = IndexOfLookUp(name);
  if (at < 0) throw EConsoleError(FormatText(Txt(795), {name}));
  return *lookUps_[size_t(at)].Query;
}

std::shared_ptr<pg::LookupList> TRefLogic::MakeLookUpList(const QString& lookUpName,
                                                          const QString& lookUpField) const {
  const int at = IndexOfLookUp(lookUpName);
  if (at < 0) throw EConsoleError(FormatText(Txt(795), {lookUpName}));
  auto list = std::make_shared<pg::LookupList>();
  list->source = lookUps_[size_t(at)].Query.get();
  // The callbacks hold this and the index, so the logic object must outlive the list.
  list->dropDown = [this, at](QObject* editor) {
    return LookUpDropDown && LookUpDropDown(editor, at);
  };
  // A key the list does not know yet may be a row added since it was read.
  list->requery = [this, at] {
    pg::DataSet& q = *lookUps_[size_t(at)].Query;
    if (q.isOpen()) q.refresh();
  };
  fillList(*list, at, lookUpField);
  // lists_ keeps a weak reference: the callers own the list, and refillLists drops the entry once
  // they let go.
  lists_.push_back(TMadeList{list, at, lookUpField});
  return list;
}

void TRefLogic::fillList(pg::LookupList& list, int lookUp, const QString& lookUpField) const {
  const TLookUpSpecifier& l = lookUps_[size_t(lookUp)];
  list.keyField = 0;
  list.listFields.clear();
  list.captions.clear();
  list.listIndex = 0;
  // With KeyHidden the loop starts at 1 and skips the key. For fields id, Name, Code and a
  // lookUpField of "Code", listFields becomes {1, 2} and listIndex 1.
  for (int f = l.KeyHidden ? 1 : 0; f < l.Query->fieldCount(); ++f) {
    list.listFields.push_back(f);
    const pg::DataSet::Field* field = l.Query->field(l.Query->fieldName(f));
    list.captions << (field->label.isEmpty() ? field->name : field->label);
    if (field->name.compare(lookUpField, Qt::CaseInsensitive) == 0)
      list.listIndex = int(list.listFields.size()) - 1;
  }
  // A lookup with captions shows them over its list; one with an editor
  // form picks through that window instead.
  list.headers = l.EditorForm.isEmpty() && !l.Captions.isEmpty();
}

void TRefLogic::refillLists() {
  std::erase_if(lists_, [](const TMadeList& m) { return m.list.expired(); });
  for (const TMadeList& m : lists_)
    if (auto list = m.list.lock()) fillList(*list, m.lookUp, m.field);
}

bool TRefLogic::RefreshLookUps(pg::DataSet* dataSet, const QStringList& lookUpNames,
                               QString* error) {
  bool ok = true;
  auto failed = [&](const QString& why) {
    // The first failure supplies the error text, yet the remaining lookups are still refreshed.
    if (ok && error) *error = why;
    ok = false;
  };
  for (const QString& name : lookUpNames) {
    pg::DataSet& q = LookUpDataSource(name);
    QString why;
    if (q.isOpen() && !q.refresh(&why)) failed(why);
  }
  // Refilled even after a failure, and before the main data set is read again.
  refillLists();
  QString why;
  if (dataSet != nullptr && dataSet->isOpen() && !dataSet->refresh(&why)) failed(why);
  return ok;
}

bool TRefLogic::RefreshAll(QString* error) {
  QStringList names;
  for (const TLookUpSpecifier& l : lookUps_) names << l.Name;
  return RefreshLookUps(qRef_.get(), names, error);
}

bool TRefLogic::Locate(const QVariant& key, const QString& fieldName) {
  int record = -1;
  if (!fieldName.isEmpty()) {
    const int field = qRef_->fieldIndex(fieldName);
    if (field < 0) return false;
    for (int r = 0; r < qRef_->recordCount() && record < 0; ++r)
      if (sameKey(qRef_->value(r, field), key)) record = r;
  } else {
    const QStringList keys = qRef_->keyFields();
    // Without a field name the search needs a single key field. A composite key leaves field at
    // -1, and the result is false with the selection untouched.
    const int field = keys.size() == 1 ? qRef_->fieldIndex(keys.front()) : -1;
    for (int r = 0; field >= 0 && r < qRef_->recordCount() && record < 0; ++r)
      if (sameKey(qRef_->value(r, field), key)) record = r;
  }
  if (record < 0) return false;
  gv_.clearSelection();
  gv_.focusRecord(record);
  gv_.select(record);
  return true;
}

std::vector<int> TRefLogic::pickedRecords(bool pickedOk) {
  if (!pickedOk || qRef_->recordCount() == 0 || gv_.columnCount() == 0) return {};
  const int focused = gv_.focusedRecord() >= 0 ? gv_.focusedRecord() : qRef_->current();
  // With nothing selected the focused row counts as the pick, and it becomes selected in the grid
  // too.
  if (gv_.selectedRecords().empty() && focused >= 0) gv_.select(focused);
  return gv_.selectedRecords();
}

QVariantList TRefLogic::GetSelectedKeys(bool pickedOk) {
  QVariantList keys;
  // A key field without a grid column is read from the data set instead.
  const int column = gv_.columnIndex(keyField_);
  for (int r : pickedRecords(pickedOk))
    keys << (column >= 0 ? gv_.value(r, column) : qRef_->value(r, qRef_->fieldIndex(keyField_)));
  return keys;
}

QList<QVariantList> TRefLogic::GetSelectedFields(bool pickedOk, const QStringList& fieldNames) {
  QList<QVariantList> rows;
  std::vector<int> columns;
  for (const QString& name : fieldNames)
    columns.push_back(gv_.columnIndex(name.isEmpty() ? keyField_ : name));
  for (int r : pickedRecords(pickedOk)) {
    QVariantList values;
    // A name without a column yields a null value, so the values stay in step with fieldNames.
    for (int c : columns) values << (c >= 0 ? gv_.value(r, c) : QVariant());
    rows << values;
  }
  return rows;
}
