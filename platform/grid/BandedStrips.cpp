// The banded view's filter row and footer: strips beside the viewport that
// follow the header's sections.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <memory>

#include "grid/BandedView.h"

#include <QApplication>
#include "grid/DataSet.h"
#include "grid/EditorText.h"

namespace platform::grid {

namespace {

// The footer: the summary of each column under its section.
class FooterStrip : public QWidget {
 public:
  explicit FooterStrip(BandedView* view) : QWidget(view), view_(view) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QHeaderView* h = view_->horizontalHeader();
    // The scrolled columns first, the fixed ones over them.
    const int fixed = view_->fixedCount();
    // Counting starts past the fixed sections and wraps round: with five sections and two fixed, s
    // runs 2, 3, 4, 0, 1. An empty header never reaches the modulo.
    for (int k = 0; k < h->count(); ++k) {
      const int s = (k + fixed) % h->count();
      const QRect cell(view_->sectionX(s), 0, h->sectionSize(s), height());
      p.drawRect(cell.adjusted(0, 0, -1, -1));
      p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight,
                 view_->footerText(view_->modelColumn(s)));
    }
  }

  void contextMenuEvent(QContextMenuEvent* e) override {
    const QHeaderView* h = view_->horizontalHeader();
    // Sections are tried from 0 up, so a fixed column answers before a scrolled one that has slid
    // under the same x.
    for (int s = 0; s < h->count(); ++s) {
      const int x = view_->sectionX(s);
      if (h->isSectionHidden(s) || e->pos().x() < x || e->pos().x() >= x + h->sectionSize(s))
        continue;
      // The menu is a child of the view, but the pointer deletes it as soon as exec() returns;
      // otherwise one menu per right click would stay until the view goes.
      std::unique_ptr<QMenu> menu(view_->footerMenu(view_->modelColumn(s)));
      menu->exec(e->globalPos());
      return;
    }
  }

 private:
  BandedView* view_;
};

// The group-by box: takes a column header dropped on it.
class GroupByBox : public QWidget {
 public:
  explicit GroupByBox(BandedView* view) : QWidget(view), view_(view) {
    setAcceptDrops(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Dark);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (e->mimeData()->hasFormat(BandedView::kColumnMime)) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    bool ok = false;
    // The payload is the model column as decimal text, written by BandHeader when a caption is
    // dragged out. Text that is no number leaves the drop unaccepted; groupByColumn() checks the
    // range.
    const int col = e->mimeData()->data(BandedView::kColumnMime).toInt(&ok);
    if (!ok) return;
    e->acceptProposedAction();
    view_->groupByColumn(col);
  }

 private:
  BandedView* view_;
};

}  // namespace

void BandedView::setGroupByBoxVisible(bool on) {
  // The pointer doubles as the visible flag. It has to be set before buildGroupByBox() runs, which
  // returns at once on null.
  if (on == (groupByBox_ != nullptr)) return;
  if (on) {
    groupByBox_ = new GroupByBox(this);
    groupByBox_->setObjectName("groupByBox");
    buildGroupByBox();
    groupByBox_->show();
  } else {
    delete groupByBox_;
    groupByBox_ = nullptr;
  }
  updateGeometries();
}

void BandedView::setGroupByBoxHint(const QString& hint) {
  groupByBoxHint_ = hint;
  buildGroupByBox();
}

void BandedView::groupByColumn(int col) {
  if (model_ == nullptr || col < 0 || col >= model_->columnCount() ||
      !model_->column(col).groupable)
    return;
  std::vector<int> g = model_->groupColumns();
  // A column already grouped keeps its place; a new one goes last, after the existing levels.
  if (std::find(g.begin(), g.end(), col) != g.end()) return;
  g.push_back(col);
  model_->setGroupColumns(g);
}

void BandedView::buildGroupByBox() {
  if (groupByBox_ == nullptr) return;
  auto* row = static_cast<QHBoxLayout*>(groupByBox_->layout());
  while (QLayoutItem* item = row->takeAt(0)) {
    // A button may be the one whose click rebuilds the box.
    if (QWidget* w = item->widget()) {
      // The old button lives on until the event loop deletes it, so it is hidden now and gives up
      // its name; a lookup of "groupBy_3" then finds only the new button.
      w->hide();
      w->setObjectName(QString());
      w->deleteLater();
    }
    // takeAt() hands the item over to the caller, and deleting it does not delete its widget. The
    // trailing stretch has no widget and ends here too.
    delete item;
  }
  const std::vector<int> grouped = model_ ? model_->groupColumns() : std::vector<int>{};
  if (grouped.empty()) row->addWidget(new QLabel(groupByBoxHint_, groupByBox_));
  for (int col : grouped) {
    auto* b = new QPushButton(model_->column(col).caption, groupByBox_);
    b->setObjectName("groupBy_" + QString::number(col));
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, col] {
      // The list is read at the click, not when the button was built, and changed as a copy,
      // because setting it can lead through sync() back to buildGroupByBox().
      std::vector<int> g = model_->groupColumns();
      std::erase(g, col);
      model_->setGroupColumns(g);
    });
    row->addWidget(b);
  }
  row->addStretch();
}

void BandedView::setFilterRowVisible(bool on) {
  if (on == (filterRow_ != nullptr)) return;
  if (on) {
    filterRow_ = new QWidget(this);
    filterRow_->setObjectName("filterRow");
    buildFilterRow();
    filterRow_->show();
  } else {
    // The keys held by one of its boxes stay in the grid the row is part of.
    const bool heldKeys = filterRow_->isAncestorOf(QApplication::focusWidget());
    delete filterRow_;
    filterRow_ = nullptr;
    // filterRow_ is already null here, so a sync() set off by the change finds no row to rebuild
    // or place.
    if (model_) model_->clearFilters();
    if (heldKeys) setFocus(Qt::OtherFocusReason);
  }
  updateGeometries();
}

void BandedView::setFooterVisible(bool on) {
  if (on == (footer_ != nullptr)) return;
  if (on) {
    footer_ = new FooterStrip(this);
    footer_->setObjectName("footer");
    footer_->show();
  } else {
    delete footer_;
    footer_ = nullptr;
  }
  updateGeometries();
}

QLineEdit* BandedView::filterEdit(int modelColumn) const {
  if (filterRow_ == nullptr) return nullptr;
  // Boxes are found by the name buildFilterRow() gave them, which holds the model column and not
  // the position on screen. A column that is not shown has no box and gives null.
  return filterRow_->findChild<QLineEdit*>("filter_" + QString::number(modelColumn));
}

QMenu* BandedView::footerMenu(int modelColumn) {
  auto* menu = new QMenu(this);
  const struct {
    const char* name;
    SummaryKind kind;
  } kinds[] = {{"footerNone", SummaryKind::None},   {"footerSum", SummaryKind::Sum},
               {"footerMin", SummaryKind::Min},     {"footerMax", SummaryKind::Max},
               {"footerCount", SummaryKind::Count}, {"footerAverage", SummaryKind::Average}};
  // A column out of range gives an empty menu, not null, so a caller can run the result unchecked.
  if (!model_ || modelColumn < 0 || modelColumn >= model_->columnCount()) return menu;
  for (const auto& k : kinds) {
    // The kind's numeric value is the index, so summaryTexts_ must follow the order of
    // SummaryKind.
    QAction* a = menu->addAction(summaryTexts_[int(k.kind)]);
    a->setObjectName(k.name);
    a->setCheckable(true);
    a->setChecked(model_->column(modelColumn).footer == k.kind);
    // Copied for the lambda, since the table it comes from is gone once this method returns.
    const SummaryKind kind = k.kind;
    connect(a, &QAction::triggered, this, [this, modelColumn, kind] {
      if (model_ && modelColumn < model_->columnCount()) model_->setFooterSummary(modelColumn, kind);
      if (footer_) footer_->update();
    });
  }
  return menu;
}

QString BandedView::footerText(int modelColumn) const {
  return (model_ && modelColumn >= 0) ? BandedModel::summaryText(model_->summary(modelColumn)) : QString();
}

void BandedView::buildFilterRow() {
  if (filterRow_ == nullptr) return;
  // findChildren() returns a list of its own, so deleting while walking it is fine. The boxes go
  // at once, so that filterEdit() cannot find an old one under a name used again below.
  for (QLineEdit* e : filterRow_->findChildren<QLineEdit*>()) delete e;
  for (int s = 0; model_ && s < horizontalHeader()->count(); ++s) {
    const int col = modelColumn(s);
    auto* edit = new QLineEdit(filterRow_);
    edit->setObjectName("filter_" + QString::number(col));
    edit->setText(model_->filterText(col));
    edit->setEnabled(model_->column(col).filtering);
    // textEdited fires for typing only, so the setText() above does not set the filter again.
    connect(edit, &QLineEdit::textEdited, this,
            [this, col](const QString& text) { model_->setFilterText(col, text); });
    edit->show();
  }
  placeStrips();
}

void BandedView::updateGeometries() {
  // Placing the header and strips moves the viewport, which asks again.
  if (placing_) return;
  placing_ = true;
  QTableView::updateGeometries();
  const int line = fontMetrics().height() + 8;
  const int newRowH = newItemRow_ ? line : 0;
  const int filterH = (filterRow_ ? line : 0) + newRowH;
  const int footerH = footer_ ? line : 0;
  const int boxH = groupByBox_ ? line + 4 : 0;
  // With no strips the base layout stands as it is, but the fixed columns and the cell button
  // still have to follow it.
  if (filterH == 0 && footerH == 0 && boxH == 0) {
    placeFrozen(0, 0);
    placeCellButton();
    placing_ = false;
    return;
  }
  // The base call has just set the margins back to the headers' own sizes, so the strip heights
  // added next do not pile up from call to call.
  const QMargins m = viewportMargins();
  setViewportMargins(m.left(), m.top() + filterH + boxH, m.right(), footerH);
  // Read only after the margins have moved the viewport; everything below is placed from it, the
  // headers again too, as the base call put them where no strips were counted.
  const QRect vg = viewport()->geometry();
  verticalHeader()->setGeometry(vg.left() - m.left(), vg.top(), m.left(), vg.height());
  horizontalHeader()->setGeometry(vg.left(), vg.top() - filterH - m.top(), vg.width(), m.top());
  if (groupByBox_)
    groupByBox_->setGeometry(vg.left() - m.left(), vg.top() - filterH - m.top() - boxH,
                             vg.width() + m.left(), boxH);
  if (filterRow_)
    filterRow_->setGeometry(vg.left(), vg.top() - filterH, vg.width(), filterH - newRowH);
  if (newItemRow_) newItemRow_->setGeometry(vg.left(), vg.top() - newRowH, vg.width(), newRowH);
  // QRect::bottom() is the last row of pixels inside the viewport, hence the one added.
  if (footer_) footer_->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), footerH);
  placeFrozen(filterH, footerH);
  // Comes after the filter row has its geometry, because the boxes take their height from it.
  placeStrips();
  placeCellButton();
  placing_ = false;
}

void BandedView::placeStrips() {
  if (filterRow_ != nullptr)
    for (int s = 0; s < horizontalHeader()->count(); ++s)
      if (QLineEdit* e = filterEdit(modelColumn(s))) {
        e->setGeometry(sectionX(s), 0, horizontalHeader()->sectionSize(s), filterRow_->height());
        // Scrolled boxes slide under the fixed columns, so the fixed ones are kept on top.
        if (s < fixedCount()) e->raise();
      }
  if (footer_ != nullptr) footer_->update();
}

void BandedView::setFilterBoxTexts(const QString& all, const QString& custom) {
  filterAll_ = all;
  filterCustom_ = custom;
}

QStringList BandedView::filterDropDown(int modelColumn) const {
  // The positions are a contract with pickFilterEntry() and showFilterDropDown(): 0 lifts the
  // filter, 1 is the custom entry, and values begin at 2.
  QStringList list{filterAll_, filterCustom_};
  if (model_ == nullptr || modelColumn < 0) return list;
  list << model_->filterValues(modelColumn);
  if (filterValuesHook_) filterValuesHook_(modelColumn, list);
  return list;
}

void BandedView::pickFilterEntry(int modelColumn, const QStringList& list, int entry) {
  if (model_ == nullptr || entry < 0 || entry >= list.size() || entry == 1) return;
  // With the values Oslo and Rome in the list, entry 3 filters on Rome and entry 0 passes no
  // value. Entry 1 has already returned above.
  model_->setValueFilter(modelColumn,
                         entry == 0 ? std::nullopt : std::optional<QString>(list[entry]));
}

void BandedView::showFilterDropDown(int viewColumn, const QPoint& globalPos) {
  const int col = modelColumn(viewColumn);
  if (col < 0 || !model_->column(col).filtering) return;
  const QStringList list = filterDropDown(col);
  QMenu menu(this);
  for (int i = 0; i < list.size(); ++i) {
    QAction* a = menu.addAction(list[i]);
    // The choice travels as a position, so a value that reads the same as one of the first two
    // texts is still told apart.
    a->setData(i);
    a->setEnabled(i != 1);
    a->setCheckable(i >= 2);
    a->setChecked(i >= 2 && model_->valueFilter(col) &&
                  model_->valueFilter(col)->compare(list[i], Qt::CaseInsensitive) == 0);
  }
  // The list shown is the one picked from, so the position still fits if the model's values change
  // while the menu is open. A dismissed menu returns null and changes nothing.
  if (QAction* picked = menu.exec(globalPos)) pickFilterEntry(col, list, picked->data().toInt());
}

void BandedView::closeOpenEditor(bool accept) {
  // The fixed columns are a view of their own with their own editor, so both views are asked.
  if (frozen_ != nullptr) frozenCloseOpen(accept);
  QWidget* editor = openEditorOf(this);
  if (editor == nullptr) return;
  // The value has to be committed while the editor still exists; closing gives it up.
  if (accept) commitData(editor);
  closeEditor(editor,
              accept ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
}

}  // namespace platform::grid

namespace platform::grid {

void BandedView::setNewItemRowVisible(bool on, const QString& text) {
  if (on == (newItemRow_ != nullptr)) return;
  if (on) {
    auto* row = new QPushButton(text, this);
    row->setObjectName("newItemRow");
    row->setFlat(true);
    row->setFocusPolicy(Qt::NoFocus);
    connect(row, &QPushButton::clicked, this, [this] {
      QString error;
      // A failed insert without a text is passed over silently; either way the keys go back to the
      // grid.
      if (dataSet_ != nullptr && !dataSet_->insert(&error) && !error.isEmpty())
        reportError(error);
      setFocus();
    });
    row->show();
    newItemRow_ = row;
  } else {
    delete newItemRow_;
    newItemRow_ = nullptr;
  }
  // newItemRow_ must be set or cleared by now, since the layout reads it to reserve or release the
  // line above the first row.
  updateGeometries();
}

}  // namespace platform::grid
