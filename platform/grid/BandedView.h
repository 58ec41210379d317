#pragma once
// The banded grid's widget: a table view over a BandedModel, data-aware
// when given the data set the model shows (the focused row is the data
// set's current record, in-place editors write into its edit buffer). Band
// captions form an upper header level when shown; group rows span the row.
// Everything it decides is the model's. GUI thread.

#include <QPointer>
#include <QRect>
#include <QTableView>
#include <functional>
#include <optional>
#include <vector>

#include "grid/BandedModel.h"
#include "grid/DataSet.h"

class QColor;
class QFontMetrics;

namespace platform::grid {

class DataSet;
class BandedItemModel;

class BandedView : public QTableView {
 public:
  using DrawHook =
      std::function<bool(QPainter*, const QStyleOptionViewItem&, int record, int column)>;

  explicit BandedView(QWidget* parent = nullptr);
  ~BandedView() override;
  using QTableView::edit;

  // Both borrowed; the data set may be null (a plain list).
  void setModels(BandedModel* model, DataSet* dataSet);
  BandedModel* bandedModel() const { return model_; }
  DataSet* dataSet() const { return dataSet_; }

  void setBandHeadersVisible(bool on);
  // The filter row under the header (a text box per column) and the footer
  // with each column's summary.
  void setFilterRowVisible(bool on);
  bool filterRowVisible() const { return filterRow_ != nullptr; }
  void setFooterVisible(bool on);
  bool footerVisible() const { return footer_ != nullptr; }
  // The filter box of a model column, nullptr without the filter row.
  class QLineEdit* filterEdit(int modelColumn) const;
  // The footer's text under a model column.
  QString footerText(int modelColumn) const;
  // The footer's menu for a model column (a right click on the footer pops
  // it up): none, sum, min, max, count, average, the column's kind ticked;
  // the caller owns it.
  class QMenu* footerMenu(int modelColumn);
  // The menu's text for a summary kind (the library's English ones until set).
  void setSummaryText(SummaryKind kind, const QString& text) { summaryTexts_[int(kind)] = text; }
  // The filter drop-down of a column (the arrow at its header's right):
  // the fixed entries, then the column's values, which the window may
  // rearrange; a pick of the first entry clears the column's filter, of a
  // value filters by it (the second entry, the custom filter, is offered
  // disabled).
  void setFilterBoxTexts(const QString& all, const QString& custom);
  void setFilterValuesHook(std::function<void(int column, QStringList& list)> hook) {
    filterValuesHook_ = std::move(hook);
  }
  QStringList filterDropDown(int modelColumn) const;
  void pickFilterEntry(int modelColumn, const QStringList& list, int entry);
  void showFilterDropDown(int viewColumn, const QPoint& globalPos);
  // Shown columns of fixed bands, which stay at the left edge while the
  // rest scrolls (drawn by an overlay view over the same rows).
  int fixedCount() const;
  QTableView* fixedView() const;
  // Where a view column starts in the viewport, fixed columns included.
  int sectionX(int viewColumn) const;
  bool bandHeadersVisible() const { return bandHeaders_; }
  // The new-item row above the rows: a click on it inserts a record.
  void setNewItemRowVisible(bool on, const QString& text = QString());
  bool newItemRowVisible() const { return newItemRow_ != nullptr; }
  // The group-by box above the header: a button per grouped column (a
  // click takes the column out of the grouping), the hint while none is;
  // a column header dragged up into it groups by that column.
  static constexpr const char* kColumnMime = "application/x-banded-column";  // a model column
  void setGroupByBoxVisible(bool on);
  bool groupByBoxVisible() const { return groupByBox_ != nullptr; }
  void setGroupByBoxHint(const QString& hint);
  QWidget* groupByBox() const { return groupByBox_; }
  // Groups the rows by a column as well (the box's drop); not by a column
  // that may not be grouped by.
  void groupByColumn(int modelColumn);
  // The operator's sort from the header: by the column alone, the other
  // way round when it already orders the rows (also as a then-by column);
  // nothing for a column that is not sortable.
  void sortFromHeader(int modelColumn);
  // Fits a column (-1: every column) to its contents; a column of fixed
  // width keeps it.
  void bestFit(int modelColumn = -1);
  // Gives the columns of no width of their own (Column::autoWidth) their
  // share of the grid's width: each as wide as its caption and cells need
  // (a long text up to half the grid), the room left spread over them; when
  // the room does not last, the widest give way down to their captions, and
  // when even the captions do not fit, the grid scrolls sideways. Done
  // again as rows come and the grid is resized.
  void fitColumns();
  // How a header cell shows its caption: clear of the filter mark at the
  // cell's right and of the sort mark before it, whole or cut at its end
  // with an ellipsis.
  struct HeaderCell {
    QString caption;   // the column's
    QString text;      // what is drawn
    QRect captionRect;
    QRect markRect;    // empty without a filter mark
    QRect sortRect;    // empty unless the rows are sorted by the column
  };
  static QRect filterMarkRect(const QRect& cell);
  static HeaderCell layoutHeaderCell(const QRect& cell, const QString& caption, bool filterMark,
                                     const QFontMetrics& fm, int margin, bool sortMark = false);
  // The least width of a header cell that shows its caption whole beside
  // its marks.
  static int headerCellWidth(const QString& caption, bool filterMark, const QFontMetrics& fm,
                             int margin, bool sortMark);
  // The header's marks, which are never taken for each other: the sort a
  // triangle pointing up for an ascending sort and down for a descending
  // one, the filter button a funnel, filled while the column is filtered.
  static void paintSortMark(QPainter& p, const QRect& rect, bool ascending, const QColor& ink);
  static void paintFilterMark(QPainter& p, const QRect& rect, bool filtered, const QColor& ink);
  // A shown view column's header cell, in the header's coordinates.
  HeaderCell headerCell(int viewColumn) const;
  // Opens or shuts a group row (a click on it, +/- or the arrow keys).
  void toggleGroup(int row);
  // Paints a cell itself when it returns true.
  void setDrawHook(DrawHook hook) { drawHook_ = std::move(hook); }
  const DrawHook& drawHook() const { return drawHook_; }
  // Whether an in-place editor opens with its whole text selected.
  void setAutoSelect(bool on) { autoSelect_ = on; }
  bool autoSelect() const { return autoSelect_; }
  // Told when an edit through the view fails (the server's text).
  void setErrorHandler(std::function<void(const QString&)> h) { onError_ = std::move(h); }
  void reportError(const QString& text) const;

  // The model's column shown at a view column, and back (-1).
  int modelColumn(int viewColumn) const;
  int viewColumn(int modelColumn) const;
  // The model's focused column (what the header menu and search act on).
  int focusedColumn() const;
  void setFocusedColumn(int modelColumn);
  // An in-place editor is open.
  bool editing() const { return state() == QAbstractItemView::EditingState; }
  // Closes the open editor, its value taken or dropped.
  void closeOpenEditor(bool accept);
  // Takes the model's rows and focus after a change outside the view.
  void sync();
  // The ellipsis button at the right of the focused cell of a column with
  // a button hook; nullptr while none is shown.
  class QToolButton* cellButton() const;
  // Runs a view's own focus-in (this one's or its fixed columns') so that
  // the focus arriving makes no row current where none is, and takes no
  // text typed elsewhere (it comes back after every box).
  void focusArrives(const std::function<void()>& base);
  bool focusArriving() const { return arriving_; }
  // What a cell clicked to edit stands for: the editor opens after the
  // wait only while it is the same (ClickEdit).
  std::vector<int> clickStamp(const QModelIndex& at) const;

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void updateGeometries() override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void focusInEvent(QFocusEvent* event) override;
  // A click on the focused row's cell waits for a second click with its
  // editor (ClickEdit), never with Qt's own timer.
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

 private:
  void applyWidths();
  // What a view column needs to show its caption and cells whole, and its
  // caption alone.
  struct ColumnNeed {
    int whole = 0;
    int caption = 0;
  };
  ColumnNeed neededWidth(int viewColumn) const;
  void applySpans();
  // The model's selection into the view's.
  void mirrorSelection();
  // The data set onto the model's focused record, none where no data row is
  // focused; where its open edit cannot be posted, the focus back onto it.
  void followFocus();
  // The grid onto the data set after it changed (generation: the rows as
  // the grid last took them), or the data set onto the grid where it
  // stands on a row not in sight.
  void followDataSet(int& generation);
  // The view's current cell on the model's focused row (none when no row
  // is focused), and its selection.
  void showFocus(int column);
  // The grid has taken the data set's rows and current record as they are.
  void followed();
  // A refused text open over the data set keeps it where the grid's focus
  // is not: once that text is mended or given up, the data set follows the
  // grid after all.
  void followWhenSettled();
  // No row focused while the data set stands on one out of sight (a text
  // that held it there given up): the first row in sight, as after a filter.
  void focusRowInSight();
  // The rows placed anew over what was posted since they last were.
  void placePosted();
  // The same after a move that dropped an insert with nothing changed:
  // its row goes.
  void placeDropped();
  void buildFilterRow();
  void buildGroupByBox();
  void placeStrips();
  void updateFrozen();
  void placeFrozen(int topExtra, int bottomExtra);
  void frozenCloseOpen(bool accept);
  void placeCellButton();
  // What is typed over rows about to be placed anew: taken, or kept while
  // refused and opened again over its cell afterwards.
  void beforeRowsPlaced();
  void reopenKept();
  // The headers mark the sort column and its direction (none unsorted).
  void showSortMark();

  BandedModel* model_ = nullptr;
  DataSet* dataSet_ = nullptr;
  Subscription dataSub_;
  std::shared_ptr<int> rowsRead_;     // the data set's generation the rows were read at
  BandedItemModel* items_ = nullptr;  // child QObject
  bool bandHeaders_ = false;
  QWidget* filterRow_ = nullptr;  // child widgets, when shown
  QWidget* footer_ = nullptr;
  QWidget* newItemRow_ = nullptr;
  QWidget* groupByBox_ = nullptr;
  QString groupByBoxHint_ = "Drag a column header here to group by that column";
  class FrozenView* frozen_ = nullptr;  // child widget, when fixed columns show
  class QToolButton* cellButton_ = nullptr;  // child of the viewport, made on first use
  class ClickEdit* clickEdit_ = nullptr;     // child QObject
  bool syncing_ = false;
  bool arriving_ = false;  // focusArrives is under way
  int seenGeneration_ = -1;  // the data set as the grid last followed it
  int seenCurrent_ = -1;
  int seenPosts_ = 0;
  int placedPosts_ = 0;  // the posts the rows have been placed after
  bool followWaits_ = false;  // followWhenSettled is waiting
  bool fitting_ = false;
  std::vector<ColumnNeed> needs_;  // of the view columns, taken at the last sync
  bool placing_ = false;
  struct Kept {
    int record = -1;
    int column = -1;  // model column
    QString text;
    int cursor = 0;
  };
  std::optional<Kept> kept_;
  bool autoSelect_ = true;
  DrawHook drawHook_;
  std::function<void(const QString&)> onError_;
  std::function<void(int, QStringList&)> filterValuesHook_;
  QString filterAll_ = "(All)";
  QString filterCustom_ = "(Custom...)";
  QString summaryTexts_[6] = {"None", "Count", "Sum", "Min", "Max", "Average"};
};

}  // namespace platform::grid
