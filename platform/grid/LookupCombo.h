#pragma once
// The lookup editor of the grids and free-standing lookup boxes: a combo box
// over a lookup list that shows the list's text and holds the key. Typing
// finds a list entry but only list entries are taken. When the list has a
// drop-down hook that answers the pick itself, its list stays shut; its
// close-up hook is told once the list has shut and the pick is taken. GUI
// thread.

#include <QComboBox>
#include <memory>

#include "grid/Band.h"

namespace platform::grid {

class LookupCombo : public QComboBox {
 public:
  explicit LookupCombo(QWidget* parent = nullptr);

  // Borrows nothing: the list is shared with its column or row.
  void setList(std::shared_ptr<LookupList> list);
  const std::shared_ptr<LookupList>& list() const { return list_; }
  // Takes the list's records anew (after its source was read again).
  void reload();

  void setKey(const QVariant& key);
  // The key of the entry shown; null for an empty text. False when the
  // text is not an entry of the list.
  bool key(QVariant& out) const;
  // Set by the one who picked a value through the hook.
  void setReadOnly(bool on) { readOnly_ = on; }
  bool readOnly() const { return readOnly_; }

  void showPopup() override;
  void hidePopup() override;

 private:
  std::shared_ptr<LookupList> list_;
  bool readOnly_ = false;
};

// The editor for a cell or row with a lookup list; nullptr without a list.
LookupCombo* createLookupEditor(QWidget* parent, const std::shared_ptr<LookupList>& list);
// The item delegates' steps for a lookup editor: false when editor is not one.
bool setLookupEditorData(QWidget* editor, const QModelIndex& index);
// Only list entries are taken; another text leaves the cell as it was.
bool setLookupModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index);

}  // namespace platform::grid
