#include "grid/LookupCombo.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "grid/EditorText.h"
#include "grid/RecordSource.h"

namespace platform::grid {

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  if (completer() != nullptr) completer()->setCaseSensitivity(Qt::CaseInsensitive);
}

void LookupCombo::setList(std::shared_ptr<LookupList> list) {
  list_ = std::move(list);
  reload();
}

void LookupCombo::reload() {
  const QString text = currentText();
  clear();
  if (!list_ || list_->source == nullptr) return;
  for (int r = 0; r < list_->source->recordCount(); ++r)
    addItem(list_->recordText(r), list_->keyOf(r));
  const int at = findText(text, Qt::MatchFixedString);
  setCurrentIndex(at);
  // A text the list no longer holds stays shown; it is no entry, so the
  // cell keeps its value.
  if (at < 0) setEditText(text);
}

void LookupCombo::setKey(const QVariant& key) {
  const int record = list_ ? list_->recordOf(key) : -1;
  setCurrentIndex(record);
  if (record < 0) setEditText(QString());
}

bool LookupCombo::key(QVariant& out) const {
  const QString text = currentText().trimmed();
  if (text.isEmpty()) {
    out = QVariant();
    return true;
  }
  const int at = findText(text, Qt::MatchFixedString);
  if (at < 0) return false;
  out = itemData(at);
  return true;
}

void LookupCombo::showPopup() {
  if (list_ && list_->dropDown && list_->dropDown(this)) return;
  QComboBox::showPopup();
}

void LookupCombo::hidePopup() {
  QComboBox::hidePopup();
  if (!list_ || !list_->closeUp) return;
  // The list takes the pick from its entries after it shuts: tell the hook
  // once that is done, so that it may change the entries. An in-place
  // editor may be gone by then (it closes when it loses the focus); the
  // hook is told all the same, without the editor.
  std::weak_ptr<LookupList> list = list_;
  QPointer<LookupCombo> self(this);
  QTimer::singleShot(0, QCoreApplication::instance(), [list, self] {
    if (const auto l = list.lock(); l && l->closeUp) l->closeUp(self.data());
  });
}

namespace {

LookupCombo* createLookupEditor(QWidget* parent, const std::shared_ptr<LookupList>& list) {
  if (!list) return nullptr;
  auto* combo = new LookupCombo(parent);
  combo->setObjectName("lookupEditor");
  combo->setList(list);
  return combo;
}

bool setLookupEditorData(QWidget* editor, const QModelIndex& index) {
  auto* combo = dynamic_cast<LookupCombo*>(editor);
  if (combo == nullptr) return false;
  combo->setKey(index.data(Qt::EditRole));
  return true;
}

bool setLookupModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) {
  auto* combo = dynamic_cast<LookupCombo*>(editor);
  if (combo == nullptr) return false;
  QVariant key;
  if (combo->key(key) && key != index.data(Qt::EditRole)) model->setData(index, key, Qt::EditRole);
  return true;
}

}  // namespace

QWidget* LookupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  if (LookupCombo* combo = createLookupEditor(parent, lookupOf(index))) return combo;
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (editor != nullptr && !autoSelect()) keepTextUnselected(editor);
  return editor;
}

void LookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (!setLookupEditorData(editor, index)) QStyledItemDelegate::setEditorData(editor, index);
}

void LookupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
  if (!setLookupModelData(editor, model, index))
    QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace platform::grid
