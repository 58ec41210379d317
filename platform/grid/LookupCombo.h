#pragma once
// The lookup editor of the grids and free-standing lookup boxes: a combo box
// over a lookup list that shows the list's text and holds the key. The key
// given stays the editor's value until the operator picks or types another
// entry (texts need not be unique; a key the list lacks is kept). Typing
// finds a list entry but only list entries are taken. When the list has a
// drop-down hook that answers the pick itself, its list stays shut; its
// close-up hook is told once the list has shut and the pick is taken. GUI
// thread.

#include <QComboBox>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "grid/Band.h"
#include "grid/DataSet.h"

namespace platform::grid {

class LookupCombo : public QComboBox {
 public:
  explicit LookupCombo(QWidget* parent = nullptr);

  // Borrows nothing: the list is shared with its column or row.
  void setList(std::shared_ptr<LookupList> list);
  const std::shared_ptr<LookupList>& list() const { return list_; }
  // Takes the list's records anew (after its source was read again).
  void reload();

  // A key the list lacks asks the list to be read again; still missing,
  // it is kept with an empty text.
  void setKey(const QVariant& key);
  // The key held: the one given while the operator left the editor alone,
  // or the entry the operator picked or typed; null when the operator
  // emptied the text, whether or not the list has the key given. False
  // when the typed text is not an entry of the list.
  bool key(QVariant& out) const;
  // The operator changed the text or the pick since setKey.
  bool changed() const { return touched_; }
  // Told each time the operator changes the text or the pick.
  void setChangeHook(std::function<void()> hook) { onChange_ = std::move(hook); }
  // An in-place editor of a grid: the moving keys and the wheel are the
  // grid's.
  void setInGrid(bool on) { inGrid_ = on; }
  // Set by the one who picked a value through the hook.
  void setReadOnly(bool on) { readOnly_ = on; }
  bool readOnly() const { return readOnly_; }

  void showPopup() override;
  void hidePopup() override;

 protected:
  // In a grid, Up, Down, PgUp and PgDn move through its rows and the wheel
  // scrolls it; neither steps the entry. The list opens by Alt+Down, F4 or
  // its button, and only a pick changes the value.
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void showKey();
  void touch();

  std::shared_ptr<LookupList> list_;
  bool readOnly_ = false;
  bool inGrid_ = false;
  QVariant key_;       // the value held
  QString keyText_;    // the text shown for it
  bool syncing_ = false;  // the entries or the key are being set, not picked
  bool touched_ = false;  // the operator changed or erased the text since setKey
  std::function<void()> onChange_;
};

// The grids' item delegate: a lookup box for a cell or row with a lookup
// list (only list entries are taken; another text leaves the cell as it
// was), a field editor of the cell's type otherwise (kFieldTypeRole), its
// text left unselected unless the grid selects it whole. An editor the
// operator did not change writes nothing when it closes. An editor over a
// data set is the data set's one open editor while it is open
// (DataSet::openEditor): one opened elsewhere takes its text first, and
// while that text is refused, nothing else opens. The first key that
// changes its text puts its record in edit; Escape gives the text up, and
// with it an edit that key began when nothing else has changed.
class LookupDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 protected:
  // Tab and Enter over a typed text that is no value say so and leave the
  // editor open, for the operator to mend or give up with Escape; the focus
  // leaving it leaves it open too. Any editor stays open, its text and
  // caret as they were, while another window has the activation.
  bool eventFilter(QObject* object, QEvent* e) override;
  // True when the editor holds such a text; said is set when the box was
  // shown for it now (never while the box for that text shows: whatever
  // asks under it, the focus coming back among others, is not the
  // operator's next step).
  bool refusesTyped(QWidget* editor, bool* said = nullptr) const;
  // The data set the cells or rows edit; nullptr for a plain list.
  virtual DataSet* dataSetOf() const = 0;
  // The list of the cell's column or row; nullptr without one.
  virtual std::shared_ptr<LookupList> lookupOf(const QModelIndex& index) const = 0;
  virtual bool autoSelect() const = 0;
  // A typed text that is no value of its field: the grid's error box.
  virtual void reportInvalid(const QString& text) const = 0;
  // Whether the cell or row edits the data set's current record (a cell
  // of another row takes its record when its text is taken).
  virtual bool editsCurrent(const QModelIndex&) const { return true; }

 private:
  // The operator changed an editor's text: its record goes into edit.
  void changedByOperator(const QModelIndex& index) const;

  mutable std::map<const QWidget*, Subscription> holds_;  // the open editors' holds
  mutable std::set<const QWidget*> refused_;  // editors whose text was refused as it closed
  mutable std::vector<QPointer<QWidget>> saying_;  // editors whose box shows
  bool sayRefused(QWidget* editor) const;
};

}  // namespace platform::grid
