#include "grid/VerticalGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyledItemDelegate>

#include "grid/DataSet.h"
#include "grid/EditorText.h"
#include "grid/FieldEditor.h"
#include "grid/LookupCombo.h"

namespace platform::grid {

// The Qt model the inspector reads: one row per shown field, one column.
class VerticalItemModel : public QAbstractTableModel {
 public:
  explicit VerticalItemModel(VerticalGrid* view) : QAbstractTableModel(view), view_(view) {}

  void reset() {
    beginResetModel();
    rows_ = view_->gridModel() ? view_->gridModel()->visibleRows() : std::vector<int>{};
    endResetModel();
  }
  void repaint() {
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
  }
  int modelRow(int r) const { return (r >= 0 && size_t(r) < rows_.size()) ? rows_[size_t(r)] : -1; }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : 1;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const int r = modelRow(index.row());
    if (r < 0) return {};
    const VerticalGridModel& m = *view_->gridModel();
    const InspectorRow& row = m.row(r);
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
      return row.editor == EditorKind::Check ? QVariant() : QVariant(m.displayText(r));
    // A row edits as its column does: a converting one shows its text.
    if (role == Qt::EditRole) return row.editValue ? QVariant(m.displayText(r)) : m.value(r);
    if (role == kFieldTypeRole)
      return fieldEditType(m.dataSet(), row.fieldName, bool(row.editValue), m.value(r));
    if (role == Qt::CheckStateRole && row.editor == EditorKind::Check)
      return checkState(m.value(r));
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole || o != Qt::Vertical) return {};
    const int r = modelRow(section);
    return r < 0 ? QVariant() : QVariant(view_->gridModel()->row(r).caption);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int r = modelRow(index.row());
    if (r < 0 || !editable(r)) return f;
    return f | (view_->gridModel()->row(r).editor == EditorKind::Check ? Qt::ItemIsUserCheckable
                                                                       : Qt::ItemIsEditable);
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    const int r = modelRow(index.row());
    if (r < 0 || !editable(r)) return false;
    const InspectorRow& row = view_->gridModel()->row(r);
    QVariant v = role == Qt::CheckStateRole ? QVariant(value.toInt() == Qt::Checked) : value;
    if (role != Qt::CheckStateRole && row.editValue) v = row.editValue(value.toString());
    QString error;
    const bool ok = view_->gridModel()->setValue(r, v, &error);
    if (!ok && !error.isEmpty()) view_->reportError(error);
    return ok;
  }

 private:
  bool editable(int r) const {
    const VerticalGridModel& m = *view_->gridModel();
    const DataSet* ds = m.dataSet();
    const DataSet::Field* f = ds ? ds->field(m.row(r).fieldName) : nullptr;
    return m.row(r).editable && f != nullptr && !f->readOnly && ds->isOpen();
  }

  VerticalGrid* view_;
  std::vector<int> rows_;
};

namespace {

// Enter in an editor takes its value and goes on to the next row's editor.
class EnterDelegate : public LookupDelegate {
 public:
  explicit EnterDelegate(VerticalGrid* grid) : LookupDelegate(grid), grid_(grid) {}

 protected:
  bool eventFilter(QObject* object, QEvent* e) override {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor != nullptr && e->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(e);
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          !(key->modifiers() & Qt::AltModifier)) {
        if (refusesTyped(editor)) return true;
        emit commitData(editor);
        const bool taken = grid_->enterHook() && grid_->enterHook()(key->modifiers());
        emit closeEditor(editor, taken ? NoHint : EditNextItem);
        return true;
      }
    }
    return LookupDelegate::eventFilter(object, e);
  }

  std::shared_ptr<LookupList> lookupOf(const QModelIndex& index) const override {
    const int r = grid_->modelRow(index.row());
    return (r >= 0 && grid_->gridModel() != nullptr) ? grid_->gridModel()->row(r).lookup : nullptr;
  }
  bool autoSelect() const override { return grid_->autoSelect(); }
  void reportInvalid(const QString& text) const override { grid_->reportError(text); }
  DataSet* dataSetOf() const override {
    return grid_->gridModel() != nullptr ? grid_->gridModel()->dataSet() : nullptr;
  }

 private:
  VerticalGrid* grid_;
};

}  // namespace

VerticalGrid::VerticalGrid(QWidget* parent) : QTableView(parent) {
  items_ = new VerticalItemModel(this);
  setItemDelegate(new EnterDelegate(this));
  setModel(items_);
  horizontalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::AnyKeyPressed);
}

VerticalGrid::~VerticalGrid() = default;

void VerticalGrid::setGridModel(VerticalGridModel* model) {
  // Whoever shows other rows takes what is typed first (closeOpenEditor);
  // an editor still open would write into them, and the hold on the data
  // set shown before goes with it.
  closeOpenEditor(false);
  model_ = model;
  repaints_.reset();
  if (DataSet* ds = model_ != nullptr ? model_->dataSet() : nullptr) {
    QPointer<VerticalGrid> self(this);
    repaints_ = ds->subscribe([self]() {
      if (!self.isNull()) self->items_->repaint();
    });
  }
  rebuild();
}

bool VerticalGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // A row made current opens its editor, but never over another view's:
  // only the operator's own key or click ends what is typed there.
  DataSet* ds = model_ != nullptr ? model_->dataSet() : nullptr;
  if (trigger == CurrentChanged && ds != nullptr && ds->typing() && state() != EditingState)
    return false;
  return QTableView::edit(index, trigger, event);
}

void VerticalGrid::mousePressEvent(QMouseEvent* e) {
  DataSet* ds = model_ != nullptr ? model_->dataSet() : nullptr;
  if (keepsTyping(ds, currentIndex(), indexAt(e->position().toPoint()))) return e->accept();
  QTableView::mousePressEvent(e);
}

QModelIndex VerticalGrid::moveCursor(CursorAction a, Qt::KeyboardModifiers m) {
  // Qt's focus-in makes the first row current where none is; no editor
  // opens over what is typed elsewhere (edit), and nothing is taken.
  if (arriving_) return QTableView::moveCursor(a, m);
  DataSet* ds = model_ != nullptr ? model_->dataSet() : nullptr;
  return movedTo(ds, currentIndex(), QTableView::moveCursor(a, m));
}

void VerticalGrid::focusInEvent(QFocusEvent* e) {
  const bool was = arriving_;
  arriving_ = true;
  QTableView::focusInEvent(e);
  arriving_ = was;
}

bool VerticalGrid::takeOpenEditor() {
  if (state() != EditingState) return true;
  DataSet* ds = model_ != nullptr ? model_->dataSet() : nullptr;
  if (ds != nullptr) return ds->takeTyped();
  closeOpenEditor(true);
  return true;
}

void VerticalGrid::rebuild() {
  items_->reset();
  if (model_ != nullptr && model_->focusedRow() >= 0)
    for (int v = 0; v < items_->rowCount(); ++v)
      if (items_->modelRow(v) == model_->focusedRow()) setCurrentIndex(items_->index(v, 0));
}

void VerticalGrid::setRowHeaderWidth(int width) { verticalHeader()->setFixedWidth(width); }

int VerticalGrid::modelRow(int viewRow) const { return items_->modelRow(viewRow); }

void VerticalGrid::reportError(const QString& text) const {
  if (onError_) onError_(text);
}

void VerticalGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (model_ != nullptr) model_->setFocusedRow(items_->modelRow(current.row()));
}

void VerticalGrid::keyPressEvent(QKeyEvent* e) {
  DataSet* ds = model_ != nullptr ? model_->dataSet() : nullptr;
  if (state() != EditingState && cancelsRecord(e, ds)) return e->accept();
  QTableView::keyPressEvent(e);
}

void VerticalGrid::closeOpenEditor(bool accept) {
  QWidget* editor = openEditorOf(this);
  if (editor == nullptr) return;
  if (accept) commitData(editor);
  closeEditor(editor,
              accept ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
}

}  // namespace platform::grid
