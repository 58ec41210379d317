#include "grid/BandedView.h"

#include <algorithm>
#include <QAbstractTableModel>
#include <QFont>
#include <QHeaderView>
#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <set>

#include "grid/ClickEdit.h"
#include "grid/DataSet.h"
#include "grid/EditorText.h"
#include "grid/FieldEditor.h"
#include "grid/LookupCombo.h"
#include "grid/Messages.h"

namespace platform::grid {

namespace {

QVariant alignment(Align a) {
  switch (a) {
    case Align::Left:
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Align::Center:
      return int(Qt::AlignHCenter | Qt::AlignVCenter);
    case Align::Right:
      return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
      return {};
  }
}

}  // namespace

// The Qt model the view reads: the banded model's shown columns and rows.
class BandedItemModel : public QAbstractTableModel {
 public:
  explicit BandedItemModel(BandedView* view) : QAbstractTableModel(view), view_(view) {}

  void reset() {
    beginResetModel();
    columns_ = view_->bandedModel() ? view_->bandedModel()->visibleColumns() : std::vector<int>{};
    endResetModel();
  }
  void repaint() {
    if (rowCount() > 0 && columnCount() > 0)
      emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount() - 1));
  }
  const std::vector<int>& columns() const { return columns_; }

  int rowCount(const QModelIndex& parent = {}) const override {
    const BandedModel* m = view_->bandedModel();
    return (parent.isValid() || m == nullptr) ? 0 : m->rowCount();
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(columns_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const BandedModel& m = *view_->bandedModel();
    if (index.row() >= m.rowCount() || size_t(index.column()) >= columns_.size()) return {};
    const BandedModel::Row& row = m.row(index.row());
    if (row.kind == BandedModel::Row::Group) {
      if (role == Qt::DisplayRole && index.column() == 0)
        return QString(row.level * 4, ' ') + (row.expanded ? "- " : "+ ") + m.groupRowText(row);
      if (role == Qt::FontRole) {
        QFont f;
        f.setBold(true);
        return f;
      }
      return {};
    }
    const int col = columns_[size_t(index.column())];
    const Column& c = m.column(col);
    if (role == Qt::TextAlignmentRole) return alignment(c.align);
    if (row.kind == BandedModel::Row::GroupFooter) {
      if (role == Qt::DisplayRole)
        return BandedModel::summaryText(m.groupSummary(index.row(), col));
      if (role == Qt::BackgroundRole) return view_->palette().window();
      return {};
    }
    switch (role) {
      case Qt::DisplayRole:
      case Qt::ToolTipRole:
        return c.editor == EditorKind::Check ? QVariant()
                                             : QVariant(m.displayText(row.record, col));
      case Qt::EditRole:
        if (c.editValue) return m.displayText(row.record, col);
        return m.value(row.record, col);
      case kFieldTypeRole:
        return fieldEditType(view_->dataSet(), c.fieldName, bool(c.editValue),
                             m.value(row.record, col));
      case Qt::CheckStateRole:
        if (c.editor != EditorKind::Check) return {};
        return checkState(m.value(row.record, col));
      case Qt::BackgroundRole:
        // A column's own background (property "Color"); selection paints over it.
        return c.properties.value("Color");
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    const BandedModel* m = view_->bandedModel();
    if (role != Qt::DisplayRole || m == nullptr) return {};
    if (o == Qt::Horizontal)
      return size_t(section) < columns_.size() ? m->column(columns_[size_t(section)]).caption
                                               : QVariant();
    if (section != m->focusedRow()) return QString();
    const DataSet* ds = view_->dataSet();
    if (ds && ds->state() == DataSet::State::Insert) return QString("*");
    if (ds && ds->state() == DataSet::State::Edit) return QString::fromUtf8("\u270E");
    return QString::fromUtf8("\u25B6");
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!editable(index)) return f;
    const Column& c = view_->bandedModel()->column(columns_[size_t(index.column())]);
    return f | (c.editor == EditorKind::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!editable(index)) return false;
    const BandedModel& m = *view_->bandedModel();
    DataSet& ds = *view_->dataSet();
    const Column& c = m.column(columns_[size_t(index.column())]);
    QVariant v = role == Qt::CheckStateRole ? QVariant(value.toInt() == Qt::Checked) : value;
    if (role != Qt::CheckStateRole && c.editValue) v = c.editValue(value.toString());
    // An editor closed on the value its row holds (the focus passing
    // through) changes nothing, moves nothing and starts no edit; a check
    // box is only ever set to the other state.
    const int record = m.row(index.row()).record;
    if (role != Qt::CheckStateRole && ds.isBrowse() &&
        sameValue(ds.value(record, ds.fieldIndex(c.fieldName)), v))
      return true;
    QString error;
    const bool ok = ds.setCurrent(record, &error) && (!ds.isBrowse() || ds.edit(&error)) &&
                    ds.setFieldValue(c.fieldName, v, &error);
    if (!ok && !error.isEmpty()) view_->reportError(error);
    return ok;
  }

 private:
  bool editable(const QModelIndex& index) const {
    const BandedModel* m = view_->bandedModel();
    const DataSet* ds = view_->dataSet();
    if (!m || !ds || !index.isValid() || m->row(index.row()).kind != BandedModel::Row::Data)
      return false;
    const Column& c = m->column(columns_[size_t(index.column())]);
    const DataSet::Field* f = ds->field(c.fieldName);
    return c.editable && f != nullptr && !f->readOnly;
  }

  BandedView* view_;
  std::vector<int> columns_;
};

namespace {

// Column captions, with the band captions above them when shown.
class BandHeader : public QHeaderView {
 public:
  static QRect arrowRect(const QRect& cell) { return BandedView::filterMarkRect(cell); }
  explicit BandHeader(BandedView* view) : QHeaderView(Qt::Horizontal, view), view_(view) {
    setSectionsClickable(true);
    setHighlightSections(true);
  }
  // The caption's cell of a section: its lower half under band captions.
  QRect cellRect(int logical) const {
    const QRect rect(sectionViewportPosition(logical), 0, sectionSize(logical), height());
    return view_->bandHeadersVisible() ? rect.adjusted(0, rect.height() / 2, 0, 0) : rect;
  }
  BandedView::HeaderCell layout(const QRect& cell, int logical) const {
    const BandedModel* m = view_->bandedModel();
    const int col = view_->modelColumn(logical);
    if (m == nullptr || col < 0) return {};
    return BandedView::layoutHeaderCell(cell, m->column(col).caption, m->column(col).filtering,
                                        fontMetrics(),
                                        style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this),
                                        isSortIndicatorShown() && sortIndicatorSection() == logical);
  }

 protected:
  QSize sizeHint() const override {
    QSize s = QHeaderView::sizeHint();
    if (view_->bandHeadersVisible()) s.setHeight(s.height() * 2);
    return s;
  }
  // The section's frame from the style; the caption in its own place, clear
  // of the filter and sort marks and cut at its end when it does not fit.
  void paintSection(QPainter* p, const QRect& rect, int logical) const override {
    const QRect cell =
        view_->bandHeadersVisible() ? rect.adjusted(0, rect.height() / 2, 0, 0) : rect;
    p->save();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logical);
    opt.rect = cell;
    opt.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, p, this);
    const BandedView::HeaderCell shown = layout(cell, logical);
    p->setFont(font());
    p->setPen(palette().color(QPalette::ButtonText));
    const Qt::Alignment align =
        shown.text == shown.caption ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
    p->drawText(shown.captionRect, int(align), shown.text);
    const QColor ink = palette().color(QPalette::ButtonText);
    if (!shown.sortRect.isEmpty())
      BandedView::paintSortMark(*p, shown.sortRect, sortIndicatorOrder() == Qt::AscendingOrder,
                                ink);
    const BandedModel* m = view_->bandedModel();
    const int col = view_->modelColumn(logical);
    if (!shown.markRect.isEmpty())
      BandedView::paintFilterMark(*p, shown.markRect, m->valueFilter(col).has_value(), ink);
    p->restore();
  }
  // Room for the caption whole beside its marks: the header's best fit.
  QSize sectionSizeFromContents(int logical) const override {
    QSize size = QHeaderView::sectionSizeFromContents(logical);
    const BandedModel* m = view_->bandedModel();
    const int col = view_->modelColumn(logical);
    if (m == nullptr || col < 0) return size;
    size.setWidth(
        BandedView::headerCellWidth(m->column(col).caption, m->column(col).filtering, fontMetrics(),
                                    style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this),
                                    isSortIndicatorShown() && sortIndicatorSection() == logical));
    return size;
  }
  void mousePressEvent(QMouseEvent* e) override {
    const int logical = logicalIndexAt(e->position().toPoint());
    const QRect cell = cellRect(logical);
    if (logical >= 0 && e->button() == Qt::LeftButton &&
        arrowRect(cell).contains(e->position().toPoint())) {
      view_->showFilterDropDown(logical, e->globalPosition().toPoint());
      return;
    }
    pressed_ = e->button() == Qt::LeftButton ? logical : -1;
    pressAt_ = e->position().toPoint();
    QHeaderView::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Dragged upwards, out of the header, into the group-by box: a move
    // along the header stays the header's (resizing).
    const QPoint d = e->position().toPoint() - pressAt_;
    const BandedModel* m = view_->bandedModel();
    const int dragged = view_->modelColumn(pressed_);
    if (m != nullptr && dragged >= 0 && m->column(dragged).groupable &&
        view_->groupByBoxVisible() && (e->buttons() & Qt::LeftButton) &&
        -d.y() > QApplication::startDragDistance() && std::abs(d.x()) < -d.y()) {
      const int col = view_->modelColumn(pressed_);
      pressed_ = -1;
      if (col < 0) return;
      auto* drag = new QDrag(this);
      auto* mime = new QMimeData;
      mime->setData(BandedView::kColumnMime, QByteArray::number(col));
      drag->setMimeData(mime);
      drag->exec(Qt::MoveAction);
      return;
    }
    QHeaderView::mouseMoveEvent(e);
  }
  void paintEvent(QPaintEvent* e) override {
    QHeaderView::paintEvent(e);
    const BandedModel* m = view_->bandedModel();
    if (!view_->bandHeadersVisible() || m == nullptr) return;
    QPainter p(viewport());
    const int h = height() / 2;
    int section = 0;
    while (section < count()) {
      if (isSectionHidden(section)) {
        ++section;
        continue;
      }
      const int bandId = m->column(view_->modelColumn(section)).band;
      int last = section;
      while (last + 1 < count() && !isSectionHidden(last + 1) &&
             m->column(view_->modelColumn(last + 1)).band == bandId)
        ++last;
      const int x = sectionViewportPosition(section);
      const int w = sectionViewportPosition(last) + sectionSize(last) - x;
      if (w <= 0 || h <= 0) {
        section = last + 1;
        continue;
      }
      QStyleOptionHeader opt;
      initStyleOption(&opt);
      opt.rect = QRect(x, 0, w, h);
      opt.text = m->band(bandId) ? m->band(bandId)->caption : QString();
      opt.textAlignment = Qt::AlignCenter;
      style()->drawControl(QStyle::CE_Header, &opt, &p, this);
      section = last + 1;
    }
  }

 private:
  BandedView* view_;
  int pressed_ = -1;
  QPoint pressAt_;
};

// The cell painter: the window's hook first, the standard look otherwise.
class HookDelegate : public LookupDelegate {
 public:
  explicit HookDelegate(BandedView* view) : LookupDelegate(view), view_(view) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const BandedModel* m = view_->bandedModel();
    if (view_->drawHook() && m && m->row(index.row()).kind == BandedModel::Row::Data &&
        view_->drawHook()(p, option, m->row(index.row()).record,
                          view_->modelColumn(index.column())))
      return;
    QStyledItemDelegate::paint(p, option, index);
  }

 protected:
  std::shared_ptr<LookupList> lookupOf(const QModelIndex& index) const override {
    const BandedModel* m = view_->bandedModel();
    const int col = view_->modelColumn(index.column());
    return (m != nullptr && col >= 0) ? m->column(col).lookup : nullptr;
  }
  bool autoSelect() const override { return view_->autoSelect(); }
  void reportInvalid(const QString& text) const override { view_->reportError(text); }
  DataSet* dataSetOf() const override { return view_->dataSet(); }
  bool editsCurrent(const QModelIndex& index) const override {
    const BandedModel* m = view_->bandedModel();
    const DataSet* ds = view_->dataSet();
    return m != nullptr && ds != nullptr && index.row() < m->rowCount() &&
           m->row(index.row()).kind == BandedModel::Row::Data &&
           m->row(index.row()).record == ds->current();
  }

 private:
  BandedView* view_;
};

}  // namespace

// The fixed columns over the left of the view: the same rows, selection and
// editors, its viewport kept level with the main one.
class FrozenView : public QTableView {
 public:
  explicit FrozenView(BandedView* view) : QTableView(view) {
    setObjectName("fixedBand");
    clickEdit_ = new ClickEdit(
        this, [view](const QModelIndex& at) { return view->clickStamp(at); },
        [view] { return view->dataSet(); });
    setHorizontalHeader(new BandHeader(view));
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::NoFrame);
  }
  bool editing() const { return state() == QAbstractItemView::EditingState; }
  void closeOpen(bool accept) {
    QWidget* editor = openEditorOf(this);
    if (editor == nullptr) return;
    if (accept) commitData(editor);
    closeEditor(editor,
                accept ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
  }
  void focusInEvent(QFocusEvent* e) override {
    static_cast<BandedView*>(parentWidget())->focusArrives([&] { QTableView::focusInEvent(e); });
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (keepsTyping(dataSet(), currentIndex(), indexAt(e->position().toPoint())))
      return e->accept();
    QTableView::mousePressEvent(e);
  }
  QModelIndex moveCursor(CursorAction a, Qt::KeyboardModifiers m) override {
    if (static_cast<BandedView*>(parentWidget())->focusArriving()) return {};
    return movedTo(dataSet(), currentIndex(), QTableView::moveCursor(a, m));
  }
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
    if (trigger != SelectedClicked) return QTableView::edit(index, trigger, event);
    return QTableView::edit(index, NoEditTriggers, event) || clickEdit_->arm(index);
  }
  DataSet* dataSet() const { return static_cast<BandedView*>(parentWidget())->dataSet(); }
  void setExtra(int top, int bottom) {
    top_ = top;
    bottom_ = bottom;
    updateGeometries();
  }

 protected:
  void updateGeometries() override {
    QTableView::updateGeometries();
    const int header = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
    setViewportMargins(0, header + top_, 0, bottom_);
    horizontalHeader()->setGeometry(0, 0, viewport()->width(), header);
  }

 private:
  ClickEdit* clickEdit_ = nullptr;  // child QObject
  int top_ = 0;
  int bottom_ = 0;
};

BandedView::BandedView(QWidget* parent) : QTableView(parent) {
  items_ = new BandedItemModel(this);
  setHorizontalHeader(new BandHeader(this));
  setItemDelegate(new HookDelegate(this));
  setModel(items_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  clickEdit_ = new ClickEdit(
      this, [this](const QModelIndex& at) { return clickStamp(at); }, [this] { return dataSet_; });
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int section) { sortFromHeader(modelColumn(section)); });
  connect(horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int section, int, int size) {
            if (model_ != nullptr && !syncing_ && !fitting_ && modelColumn(section) >= 0) {
              // The operator's width (a drag, best fit) is the column's own.
              model_->column(modelColumn(section)).width = size;
              model_->column(modelColumn(section)).autoWidth = false;
            }
            if (frozen_ != nullptr && section < fixedCount()) {
              frozen_->setColumnWidth(section, size);
              updateGeometries();
            }
            placeStrips();
          });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    placeStrips();
    placeCellButton();
  });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeCellButton(); });
  connect(this, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { toggleGroup(index.row()); });
}

void BandedView::sortFromHeader(int col) {
  if (model_ == nullptr) return;
  if (col >= 0 && col < model_->columnCount() && model_->column(col).sortable)
    model_->sortAlone(col, model_->sortedBy(col) ? !model_->sortAscending() : true);
  // The header flips its own mark on a click; the sort says what it shows.
  showSortMark();
}

void BandedView::bestFit(int col) {
  if (model_ == nullptr) return;
  for (int v = 0; v < items_->columnCount(); ++v)
    if ((col < 0 || modelColumn(v) == col) && model_->column(modelColumn(v)).resizable)
      resizeColumnToContents(v);
}

void BandedView::toggleGroup(int r) {
  if (model_ == nullptr || r < 0 || r >= model_->rowCount()) return;
  const BandedModel::Row& row = model_->row(r);
  if (row.kind == BandedModel::Row::Group) model_->setGroupExpanded(r, !row.expanded);
}

void BandedView::mousePressEvent(QMouseEvent* e) {
  // A refused text in the inspector stays open when the focus leaves it.
  if (keepsTyping(dataSet_, currentIndex(), indexAt(e->position().toPoint()))) return e->accept();
  QTableView::mousePressEvent(e);
}

bool BandedView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (trigger != SelectedClicked) return QTableView::edit(index, trigger, event);
  // The cell's own answer to the click (a check box) first.
  return QTableView::edit(index, NoEditTriggers, event) || clickEdit_->arm(index);
}

std::vector<int> BandedView::clickStamp(const QModelIndex& at) const {
  const bool onData = model_ != nullptr && at.row() >= 0 && at.row() < model_->rowCount() &&
                    model_->row(at.row()).kind == BandedModel::Row::Data;
  const int record = onData ? model_->row(at.row()).record : -1;
  if (dataSet_ == nullptr) return {record};
  return {record, dataSet_->current(), dataSet_->generation(), dataSet_->posts()};
}

QModelIndex BandedView::moveCursor(CursorAction a, Qt::KeyboardModifiers m) {
  // Qt's focus-in asks for the first cell where none is current: the focus
  // arriving is no move of the operator's.
  if (arriving_) return {};
  return movedTo(dataSet_, currentIndex(), QTableView::moveCursor(a, m));
}

void BandedView::keyPressEvent(QKeyEvent* e) {
  if (!editing() && cancelsRecord(e, dataSet_)) return e->accept();
  const int r = currentIndex().row();
  if (model_ != nullptr && r >= 0 && r < model_->rowCount() &&
      model_->row(r).kind == BandedModel::Row::Group) {
    const bool open = model_->row(r).expanded;
    const bool opens = e->key() == Qt::Key_Plus || e->key() == Qt::Key_Right;
    const bool shuts = e->key() == Qt::Key_Minus || e->key() == Qt::Key_Left;
    if ((opens && !open) || (shuts && open)) {
      model_->setGroupExpanded(r, opens);
      return;
    }
  }
  QTableView::keyPressEvent(e);
}

BandedView::~BandedView() {
  // Their headers and painters ask this view; they go while it still is one.
  delete frozen_;
  delete footer_;
  delete filterRow_;
  delete newItemRow_;
}

void BandedView::setModels(BandedModel* model, DataSet* dataSet) {
  model_ = model;
  dataSet_ = dataSet;
  QPointer<BandedView> self(this);
  // A cell being typed goes into its record before the rows move under it.
  model_->setBeforeRows([self] {
    if (!self.isNull()) self->beforeRowsPlaced();
  });
  model_->addObserver([self](BandedModel::Change c) {
    if (self.isNull() || self->syncing_) return;
    if (c == BandedModel::Change::Focus) {
      // Focus moved by the model (a search, the navigator): the data set
      // follows, unless its open edit cannot be posted.
      self->syncing_ = true;
      self->followFocus();
      self->showFocus(self->currentIndex().column());
      self->syncing_ = false;
      self->viewport()->update();
    } else {
      self->sync();
    }
  });
  // A hold of its own, dropped with the view or when it shows another data
  // set; a cell's editor holds the data set while it is open (the delegate).
  dataSub_.reset();
  followWaits_ = false;
  rowsRead_.reset();
  if (dataSet_ != nullptr) {
    auto generation = std::make_shared<int>(-1);
    // Rows of a set already open are taken now: the next change of the
    // set (an edit its first key begins) reads no rows anew under an
    // editor.
    if (model_->source() == dataSet_ && dataSet_->isOpen()) {
      model_->reload();
      *generation = dataSet_->generation();
    }
    rowsRead_ = generation;
    dataSub_ = dataSet_->subscribe([self, generation]() {
      if (self.isNull() || self->syncing_) return;
      self->followDataSet(*generation);
    });
  }
  followed();
  placedPosts_ = seenPosts_;
  sync();
}

void BandedView::followed() {
  seenGeneration_ = dataSet_ != nullptr ? dataSet_->generation() : -1;
  seenCurrent_ = dataSet_ != nullptr ? dataSet_->current() : -1;
  seenPosts_ = dataSet_ != nullptr ? dataSet_->posts() : 0;
}

void BandedView::placeDropped() {
  if (model_ == nullptr || dataSet_ == nullptr || !rowsRead_ ||
      *rowsRead_ == dataSet_->generation())
    return;
  *rowsRead_ = dataSet_->generation();
  placedPosts_ = dataSet_->posts();
  model_->placeAnew();
}

void BandedView::placePosted() {
  if (model_ == nullptr || dataSet_ == nullptr || dataSet_->posts() == placedPosts_) return;
  placedPosts_ = dataSet_->posts();
  model_->placeAnew();
}

void BandedView::followDataSet(int& generation) {
  DataSet* ds = dataSet_;
  // The data set moved itself: the grid follows it, not the other way
  // (followFocus() holds back until it has).
  const bool reread = ds->generation() != generation;
  if (reread) {
    generation = ds->generation();
    placedPosts_ = ds->posts();
    model_->reload();
  } else {
    // A record posted goes where a re-read would show it.
    placePosted();
  }
  const int record = ds->current();
  if (record >= 0 && model_->rowOfRecord(record) < 0 && ds->isBrowse()) {
    // It stands on a row the grid does not show (rows read anew, a delete
    // or a post in a filtered list): it takes the row the grid shows
    // focused instead, after a re-read the first, as after a filter. An
    // insert or edit keeps its record until it is posted or cancelled.
    syncing_ = true;
    if (reread)
      model_->setFocusedRow(model_->rowCount() > 0 ? 0 : -1);
    else
      focusRowInSight();
    followed();
    followFocus();
    showFocus(currentIndex().column());
    syncing_ = false;
    items_->repaint();
  } else if (reread || model_->focusedRecord() != record) {
    model_->focusRecord(record);
  } else {
    items_->repaint();
  }
  followed();
}

void BandedView::showFocus(int column) {
  const int r = model_->focusedRow();
  if (r >= 0 && items_->columnCount() > 0)
    setCurrentIndex(items_->index(r, std::clamp(column, 0, items_->columnCount() - 1)));
  else
    // No row focused: a click on any row focuses it anew.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  mirrorSelection();
}

void BandedView::focusInEvent(QFocusEvent* e) {
  focusArrives([&] { QTableView::focusInEvent(e); });
}

void BandedView::focusArrives(const std::function<void()>& base) {
  // Qt makes the first row current when a view without a current cell
  // gains the focus: the focus arriving moves neither the grid's focus nor
  // the data set.
  const bool none = !selectionModel()->currentIndex().isValid();
  const bool was = syncing_;
  const bool wasArriving = arriving_;
  syncing_ = true;
  arriving_ = true;
  base();
  if (none) selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  arriving_ = wasArriving;
  syncing_ = was;
}

void BandedView::followFocus() {
  if (dataSet_ == nullptr || !dataSet_->isOpen()) return;
  // A data set that changed since the grid last followed it leads; the
  // grid's focus is not yet over its rows.
  if (dataSet_->generation() != seenGeneration_ || dataSet_->current() != seenCurrent_ ||
      dataSet_->posts() != seenPosts_)
    return;
  const int record = model_->focusedRecord();
  if (record == dataSet_->current()) return;
  // An insert or edit stays the operator's current record, shown or not,
  // until it is posted or cancelled: no row in sight leaves it open.
  if (record < 0 && !dataSet_->isBrowse() && model_->rowOfRecord(dataSet_->current()) < 0)
    return;
  // No data row focused (a group row, or no row at all): no current record,
  // so that nothing acts on a row the operator cannot see.
  QString error;
  const int posts = dataSet_->posts();
  const int generation = dataSet_->generation();
  const bool moved =
      record >= 0 ? dataSet_->setCurrent(record, &error) : dataSet_->clearCurrent(&error);
  followed();
  // The move posted the edit (a click on another row), or dropped an
  // insert with nothing changed: the rows are placed anew once the click
  // is over, the row it focused still focused; not under the click, whose
  // row is taken from where it pressed.
  if (moved && dataSet_->generation() != generation)
    QMetaObject::invokeMethod(this, [this] { placeDropped(); }, Qt::QueuedConnection);
  else if (moved && dataSet_->posts() != posts)
    QMetaObject::invokeMethod(this, [this] { placePosted(); }, Qt::QueuedConnection);
  if (moved) return;
  // The edit could not be posted: the focus stays on the row being edited.
  model_->focusRecord(dataSet_->current());
  if (!error.isEmpty()) reportError(error);
  if (error.isEmpty() && dataSet_->typing()) followWhenSettled();
}

void BandedView::followWhenSettled() {
  if (followWaits_) return;
  followWaits_ = true;
  QPointer<BandedView> self(this);
  DataSet* ds = dataSet_;
  ds->whenSettled([self, ds] {
    if (self.isNull()) return;
    // Queued: whatever gave the text up (another window's step, a reopen)
    // ends first, over the record it began on.
    QMetaObject::invokeMethod(
        self.data(),
        [self, ds] {
          if (self.isNull() || self->dataSet_ != ds) return;
          self->followWaits_ = false;
          // A sync under way (a box it shows) follows the data set itself.
          if (self->syncing_) return;
          if (!ds->settled()) return self->followWhenSettled();
          self->syncing_ = true;
          self->focusRowInSight();
          self->followFocus();
          self->showFocus(self->currentIndex().column());
          self->syncing_ = false;
          self->items_->repaint();
        },
        Qt::QueuedConnection);
  });
}

void BandedView::focusRowInSight() {
  if (model_->focusedRow() < 0 && model_->rowCount() > 0 &&
      model_->rowOfRecord(dataSet_->current()) < 0)
    model_->setFocusedRow(0);
}

void BandedView::reportError(const QString& text) const {
  if (onError_) onError_(text);
}

void BandedView::setBandHeadersVisible(bool on) {
  bandHeaders_ = on;
  horizontalHeader()->updateGeometry();
  horizontalHeader()->viewport()->update();
}

int BandedView::modelColumn(int viewColumn) const {
  const auto& cols = items_->columns();
  return (viewColumn >= 0 && size_t(viewColumn) < cols.size()) ? cols[size_t(viewColumn)] : -1;
}

int BandedView::viewColumn(int modelColumn) const {
  const auto& cols = items_->columns();
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i] == modelColumn) return int(i);
  return -1;
}

int BandedView::focusedColumn() const { return modelColumn(currentIndex().column()); }

void BandedView::setFocusedColumn(int col) {
  const int v = viewColumn(col);
  if (v < 0) return;
  syncing_ = true;
  setCurrentIndex(items_->index(std::max(0, currentIndex().row()), v));
  syncing_ = false;
}

void BandedView::mirrorSelection() {
  QItemSelection selection;
  for (int record : model_->selectedRecords()) {
    const int r = model_->rowOfRecord(record);
    if (r >= 0 && items_->columnCount() > 0)
      selection.select(items_->index(r, 0), items_->index(r, items_->columnCount() - 1));
  }
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QTableView* BandedView::fixedView() const { return frozen_; }

int BandedView::fixedCount() const {
  int n = 0;
  if (model_ == nullptr) return 0;
  for (int c : items_->columns()) {
    const Band* b = model_->band(model_->column(c).band);
    if (b == nullptr || !b->fixedLeft) break;
    ++n;
  }
  return n;
}

int BandedView::sectionX(int viewColumn) const {
  if (viewColumn >= fixedCount()) return horizontalHeader()->sectionViewportPosition(viewColumn);
  int x = 0;
  for (int v = 0; v < viewColumn; ++v) x += columnWidth(v);
  return x;
}

void BandedView::updateFrozen() {
  const int n = fixedCount();
  if (n == 0) {
    if (frozen_ != nullptr) frozen_->hide();
    return;
  }
  if (frozen_ == nullptr) {
    frozen_ = new FrozenView(this);
    frozen_->setModel(items_);
    frozen_->setSelectionModel(selectionModel());
    frozen_->setItemDelegate(itemDelegate());
    frozen_->setSelectionBehavior(selectionBehavior());
    frozen_->setSelectionMode(selectionMode());
    frozen_->setEditTriggers(editTriggers());
    connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(frozen_, &QAbstractItemView::doubleClicked, this, &QAbstractItemView::doubleClicked);
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { sortFromHeader(modelColumn(section)); });
    connect(frozen_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { toggleGroup(index.row()); });
  }
  frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
  for (int v = 0; v < items_->columnCount(); ++v) {
    frozen_->setColumnHidden(v, v >= n);
    if (v >= n) continue;
    frozen_->horizontalHeader()->setSectionResizeMode(v, horizontalHeader()->sectionResizeMode(v));
    frozen_->setColumnWidth(v, columnWidth(v));
  }
  frozen_->show();
  frozen_->raise();
  if (filterRow_ != nullptr) filterRow_->raise();
  if (footer_ != nullptr) footer_->raise();
  updateGeometries();
}

void BandedView::frozenCloseOpen(bool accept) { frozen_->closeOpen(accept); }

void BandedView::placeFrozen(int topExtra, int bottomExtra) {
  if (frozen_ == nullptr || frozen_->isHidden()) return;
  int width = 0;
  for (int v = 0; v < fixedCount(); ++v) width += columnWidth(v);
  const QRect vg = viewport()->geometry();
  const int header = horizontalHeader()->height();
  frozen_->setGeometry(vg.left(), vg.top() - topExtra - header, width,
                       vg.height() + header + topExtra + bottomExtra);
  frozen_->setExtra(topExtra, bottomExtra);
  frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void BandedView::applyWidths() {
  for (int v = 0; v < items_->columnCount(); ++v) {
    const Column& c = model_->column(modelColumn(v));
    horizontalHeader()->setSectionResizeMode(
        v, c.resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    setColumnWidth(v, c.width);
  }
}

void BandedView::applySpans() {
  clearSpans();
  if (items_->columnCount() < 2) return;
  for (int r = 0; r < model_->rowCount(); ++r)
    if (model_->row(r).kind == BandedModel::Row::Group) setSpan(r, 0, 1, items_->columnCount());
}

void BandedView::sync() {
  if (model_ == nullptr) return;
  syncing_ = true;
  const int col = std::max(0, currentIndex().column());
  const bool columnsChanged = items_->columns() != model_->visibleColumns();
  items_->reset();
  applyWidths();
  needs_.clear();
  fitColumns();
  applySpans();
  updateFrozen();
  showSortMark();
  if (columnsChanged) buildFilterRow();
  buildGroupByBox();
  placeStrips();
  // The rows changed under the focus (a filter, a sort, a shut group): the
  // data set stands on the row shown focused; an insert or edit stays
  // current, in sight or not, until it is posted or cancelled.
  if (dataSet_ == nullptr || dataSet_->isBrowse())
    followFocus();
  else
    model_->setFocusedRow(model_->rowOfRecord(dataSet_->current()));  // the edit, or none
  showFocus(col);
  syncing_ = false;
  placeCellButton();
  reopenKept();
}

void BandedView::beforeRowsPlaced() {
  QAbstractItemView* host = editing() ? static_cast<QAbstractItemView*>(this)
                            : (frozen_ != nullptr && frozen_->editing()) ? frozen_
                                                                         : nullptr;
  if (host == nullptr) return;
  // A text the record cannot take is kept and opened again over the same
  // cell once the rows are placed (a refused text ends only by the
  // operator's mending or Escape); any other goes into the record.
  auto* field = dynamic_cast<FieldEditor*>(openEditorOf(host));
  QVariant value;
  if (field != nullptr && field->changed() && !field->value(value)) {
    // A masked text with its blanks, so that it goes back digit by digit.
    const QString text = field->inputMask().isEmpty() ? field->text() : field->displayText();
    kept_ = Kept{model_->focusedRecord(), focusedColumn(), text, field->cursorPosition()};
    closeOpenEditor(false);
    return;
  }
  closeOpenEditor(true);
}

void BandedView::reopenKept() {
  if (!kept_) return;
  const Kept k = *kept_;
  kept_.reset();
  const int row = model_->rowOfRecord(k.record);
  const int col = viewColumn(k.column);
  if (row < 0 || col < 0) {
    // Out of sight now: the text cannot be mended where it was typed. The
    // edit its first key began goes with it when nothing else changed.
    reportError(message(Message::InvalidInput));
    if (dataSet_ != nullptr) dataSet_->endTypedEdit();
    return;
  }
  QAbstractItemView* host = frozen_ != nullptr && col < fixedCount()
                                ? static_cast<QAbstractItemView*>(frozen_)
                                : static_cast<QAbstractItemView*>(this);
  const QModelIndex at = items_->index(row, col);
  setCurrentIndex(at);
  host->edit(at);
  if (auto* field = dynamic_cast<FieldEditor*>(openEditorOf(host))) {
    field->setText(k.text);
    field->setModified(true);
    field->setCursorPosition(k.cursor);
    field->setFocus();
  }
}

void BandedView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  placeCellButton();
  if (syncing_ || model_ == nullptr || !current.isValid() || current.row() == previous.row())
    return;
  syncing_ = true;
  model_->setFocusedRow(current.row());
  followFocus();
  // The edit could not be posted: stay on the row being edited.
  if (model_->focusedRow() != current.row())
    setCurrentIndex(items_->index(std::max(0, model_->focusedRow()), current.column()));
  syncing_ = false;
  items_->repaint();
}

void BandedView::selectionChanged(const QItemSelection& selected,
                                  const QItemSelection& deselected) {
  QTableView::selectionChanged(selected, deselected);
  if (model_ == nullptr || syncing_) return;
  syncing_ = true;
  std::set<int> off, on;
  for (const QModelIndex& i : deselected.indexes()) off.insert(i.row());
  for (const QModelIndex& i : selected.indexes()) on.insert(i.row());
  for (int r : off)
    if (r < model_->rowCount() && model_->row(r).kind == BandedModel::Row::Data &&
        !selectionModel()->isRowSelected(r, {}))
      model_->select(model_->row(r).record, false);
  for (int r : on)
    if (r < model_->rowCount() && model_->row(r).kind == BandedModel::Row::Data)
      model_->select(model_->row(r).record, true);
  syncing_ = false;
}

}  // namespace platform::grid
