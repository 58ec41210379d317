#include "grid/LookupCombo.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>
#include <QAbstractItemView>
#include <algorithm>

#include "grid/EditorText.h"
#include "grid/FieldEditor.h"
#include "grid/Messages.h"
#include "grid/RecordSource.h"

namespace platform::grid {

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  if (completer() != nullptr) completer()->setCaseSensitivity(Qt::CaseInsensitive);
  // An entry the operator makes current (from the list or by typing) is
  // the new value; the entry's own key, whatever other entry shares its text.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (syncing_ || index < 0) return;
    const bool other = itemData(index) != key_;
    key_ = itemData(index);
    keyText_ = itemText(index);
    // Another entry that shows the same text changes no text, yet the value.
    if (other) touch();
  });
  connect(this, &QComboBox::editTextChanged, this, [this] {
    if (!syncing_) touch();
  });
}

void LookupCombo::touch() {
  touched_ = true;
  if (onChange_) onChange_();
}

void LookupCombo::setList(std::shared_ptr<LookupList> list) {
  list_ = std::move(list);
  reload();
}

void LookupCombo::reload() {
  const QString text = currentText();
  const bool edited = text != keyText_;
  {
    const QSignalBlocker quiet(this);
    syncing_ = true;
    clear();
    if (list_ && list_->source != nullptr)
      for (int r = 0; r < list_->source->recordCount(); ++r)
        addItem(list_->recordText(r), list_->keyOf(r));
    syncing_ = false;
  }
  const bool listed = key_.isNull() || (list_ && list_->recordOf(key_) >= 0);
  if (listed && !edited) {
    showKey();
    return;
  }
  // A text being typed stays as typed; a key the list no longer holds keeps
  // its text shown: it is no entry, and the value stays.
  const QSignalBlocker quiet(this);
  syncing_ = true;
  setCurrentIndex(-1);
  setEditText(text);
  syncing_ = false;
}

void LookupCombo::showKey() {
  const QSignalBlocker quiet(this);
  syncing_ = true;
  const int record = list_ && !key_.isNull() ? list_->recordOf(key_) : -1;
  setCurrentIndex(record);
  keyText_ = record >= 0 ? itemText(record) : QString();
  setEditText(keyText_);
  syncing_ = false;
}

void LookupCombo::setKey(const QVariant& key) {
  key_ = key;
  touched_ = false;
  if (list_ && list_->requery && !key.isNull() && list_->recordOf(key) < 0) {
    list_->requery();
    reload();
  }
  showKey();
}

bool LookupCombo::key(QVariant& out) const {
  const QString text = currentText().trimmed();
  // A key the list lacks shows no text: an empty text is that key only
  // while the operator left the editor alone.
  if (text.isEmpty()) {
    out = touched_ || !keyText_.trimmed().isEmpty() ? QVariant() : key_;
    return true;
  }
  if (text == keyText_.trimmed()) {
    out = key_;
    return true;
  }
  // Typed, not picked: the current entry when it shows the text, else the
  // first that does.
  int at = currentIndex();
  if (at < 0 || itemText(at).compare(text, Qt::CaseInsensitive) != 0)
    at = findText(text, Qt::MatchFixedString);
  if (at < 0) return false;
  out = itemData(at);
  return true;
}

void LookupCombo::keyPressEvent(QKeyEvent* e) {
  const int k = e->key();
  const bool moves =
      k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown;
  if (inGrid_ && moves && !(e->modifiers() & Qt::AltModifier)) return e->ignore();
  // Erasing an editor that shows no text changes no text, yet it empties it.
  if (k == Qt::Key_Backspace || k == Qt::Key_Delete) touch();
  QComboBox::keyPressEvent(e);
}

void LookupCombo::wheelEvent(QWheelEvent* e) {
  if (inGrid_) return e->ignore();
  QComboBox::wheelEvent(e);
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

// Closes an in-place editor through the view that holds it (a delegate
// may serve two views, the fixed columns' among them), its text taken or not.
void endEditor(QWidget* editor, bool accept) {
  QWidget* viewport = editor->parentWidget();
  auto* view = viewport != nullptr ? qobject_cast<QAbstractItemView*>(viewport->parentWidget())
                                   : nullptr;
  if (view == nullptr) return;
  if (accept)
    QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
  QMetaObject::invokeMethod(view, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                            Q_ARG(QAbstractItemDelegate::EndEditHint,
                                  accept ? QAbstractItemDelegate::NoHint
                                         : QAbstractItemDelegate::RevertModelCache));
}

LookupCombo* createLookupEditor(QWidget* parent, const std::shared_ptr<LookupList>& list) {
  if (!list) return nullptr;
  auto* combo = new LookupCombo(parent);
  combo->setObjectName("lookupEditor");
  combo->setInGrid(true);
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
  if (!combo->key(key)) return true;
  // Taken (or nothing to take): the editor holds the record's value again.
  if (key == index.data(Qt::EditRole) || model->setData(index, key, Qt::EditRole))
    combo->setKey(key);
  return true;
}

}  // namespace

QWidget* LookupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex& index) const {
  DataSet* ds = dataSetOf();
  if (ds != nullptr && !ds->mayOpenEditor()) return nullptr;
  QWidget* editor = createLookupEditor(parent, lookupOf(index));
  if (editor == nullptr) {
    const QVariant type = index.data(kFieldTypeRole);
    editor = new FieldEditor(type.isValid() ? type.toInt() : int(QMetaType::QString), parent);
    if (!autoSelect()) keepTextUnselected(editor);
  }
  if (ds == nullptr) return editor;
  QPointer<QWidget> ed(editor);
  QPointer<LookupDelegate> self(const_cast<LookupDelegate*>(this));
  const QPersistentModelIndex at(index);
  auto changed = [self, at] {
    if (!self.isNull()) self->changedByOperator(at);
  };
  if (auto* combo = dynamic_cast<LookupCombo*>(editor))
    combo->setChangeHook(changed);
  else if (auto* field = dynamic_cast<FieldEditor*>(editor))
    connect(field, &QLineEdit::textEdited, editor, changed);
  DataSet::Typing typing;
  typing.take = [self, ed] {
    if (self.isNull() || ed.isNull()) return true;
    bool said = false;
    if (self->refusesTyped(ed, &said)) {
      // Back where it was typed, in whichever window that is, once its box
      // has gone (the editor may have gone with it).
      if (said && !ed.isNull()) {
        ed->activateWindow();
        ed->setFocus();
      }
      return false;
    }
    endEditor(ed, true);
    return true;
  };
  typing.giveUp = [self, ed] {
    if (!self.isNull() && !ed.isNull()) endEditor(ed, false);
  };
  typing.changed = [ed] {
    if (auto* combo = dynamic_cast<LookupCombo*>(ed.data())) return combo->changed();
    auto* field = dynamic_cast<FieldEditor*>(ed.data());
    return field != nullptr && field->changed();
  };
  holds_[editor] = ds->openEditor(std::move(typing));
  return editor;
}

void LookupDelegate::changedByOperator(const QModelIndex& index) const {
  DataSet* ds = dataSetOf();
  if (ds == nullptr || !ds->isBrowse() || !index.isValid() || !editsCurrent(index)) return;
  // A data set that takes no edit (read-only, no record current) says so
  // when the text is taken, as it did before the first key.
  ds->editTyped();
}

void LookupDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  holds_.erase(editor);
  const bool refused = refused_.erase(editor) > 0;
  QStyledItemDelegate::destroyEditor(editor, index);
  // A refused text closed all the same is given up: an edit its first key
  // began goes with it.
  DataSet* ds = dataSetOf();
  if (refused && ds != nullptr) ds->endTypedEdit();
}

void LookupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // A repaint of the record leaves what the operator is typing; a record
  // left takes it first (DataSet::takeTyped).
  if (auto* combo = dynamic_cast<LookupCombo*>(editor); combo != nullptr && combo->changed()) return;
  if (auto* field = dynamic_cast<FieldEditor*>(editor); field != nullptr && field->changed()) return;
  if (setLookupEditorData(editor, index)) return;
  if (auto* field = dynamic_cast<FieldEditor*>(editor)) return field->setValue(index.data(Qt::EditRole));
  QStyledItemDelegate::setEditorData(editor, index);
}

bool LookupDelegate::refusesTyped(QWidget* editor, bool* said) const {
  auto* field = dynamic_cast<FieldEditor*>(editor);
  QVariant value;
  if (field == nullptr || !field->changed() || field->value(value)) return false;
  const bool shown = sayRefused(editor);
  if (said != nullptr) *said = shown;
  return true;
}

bool LookupDelegate::sayRefused(QWidget* editor) const {
  // One box per editor at a time: a focus or a take that comes while it
  // shows says nothing more.
  auto saying = [editor](const QPointer<QWidget>& p) { return !p.isNull() && p == editor; };
  if (std::any_of(saying_.begin(), saying_.end(), saying)) return false;
  saying_.emplace_back(editor);
  reportInvalid(message(Message::InvalidInput));
  std::erase_if(saying_,
                [editor](const QPointer<QWidget>& p) { return p.isNull() || p == editor; });
  return true;
}

bool LookupDelegate::eventFilter(QObject* object, QEvent* e) {
  if (e->type() == QEvent::FocusOut) {
    // Another window taking the activation (a box, a window the operator
    // went to) leaves what is typed open as it was: only the operator's
    // keys, clicks and answers take or give it up.
    if (static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason)
      return QObject::eventFilter(object, e);
    // A refused text stays open, for whatever would take it to refuse.
    auto* field = dynamic_cast<FieldEditor*>(object);
    QVariant value;
    if (field != nullptr && field->changed() && !field->value(value))
      return QObject::eventFilter(object, e);
  }
  if (e->type() == QEvent::KeyPress) {
    const auto* press = static_cast<QKeyEvent*>(e);
    const int key = press->key();
    const bool leaves = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
                        key == Qt::Key_Enter;
    if (leaves && refusesTyped(qobject_cast<QWidget*>(object))) return true;
    // Escape gives the text up through the data set, which ends an edit
    // the text began with it.
    DataSet* ds = dataSetOf();
    const auto held = holds_.find(qobject_cast<QWidget*>(object));
    if (key == Qt::Key_Escape && press->modifiers() == Qt::NoModifier && ds != nullptr &&
        held != holds_.end() && held->second.active()) {
      ds->giveUpTyped();
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, e);
}

void LookupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
  if (setLookupModelData(editor, model, index)) return;
  auto* field = dynamic_cast<FieldEditor*>(editor);
  if (field == nullptr) return QStyledItemDelegate::setModelData(editor, model, index);
  // An editor the operator left alone gives nothing back: passing through
  // a cell changes no value and starts no edit.
  if (!field->changed()) return;
  QVariant value;
  if (!field->value(value)) {
    refused_.insert(editor);
    sayRefused(editor);
    return;
  }
  // Taken: the editor holds the value now, and a repaint may show it anew.
  if (model->setData(index, value, Qt::EditRole)) field->setModified(false);
}

}  // namespace platform::grid
