// The history panel's object columns: the status marks, the row numbers and
// the durations, sorting by duration, the ignore list, the visible columns
// and the settings kept between sessions.
#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QToolButton>

#include "grid/BandedView.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uMessages.h"
#include "uView.h"
#include "uViewSettings.h"
#include "ui18n.h"

namespace pg = platform::grid;

// Paints the form's own columns that need more than plain text. True means the cell is done;
// false, for the remaining fields, goes back through drawCell as not painted here.
bool TfView::drawObjectCell(QPainter* p, const QStyleOptionViewItem& option, int record,
                            int column) {
  const pg::BandedModel& m = logic().gv();
  const QString field = m.column(column).fieldName;
  const QColor base = option.palette.color(QPalette::Base);
  if (field == "id") {
    // The state is found by the row's table id, not by its record number. State gives nullptr for
    // an id past the loaded rows, so RowMark is handed a pointer.
    const TRowMark mark = RowMark(viewLogic_->State(idOf(record)), tbIgnore_->isChecked(),
                                  window_.End, Txt(743));
    // Ignored objects shown, or a row not working: a plain cell.
    if (!mark.Marked) {
      p->fillRect(option.rect, base);
      return true;
    }
    p->fillRect(option.rect, mark.Brush.isValid() ? mark.Brush : base);
    p->setPen(Qt::black);
    p->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                " " + mark.Text);
    return true;
  }
  if (field == "RecID") {
    p->fillRect(option.rect, base);
    p->setPen(option.palette.color(QPalette::Dark));
    // The number follows the row's place in the view, not the record: row 0 shows 1, and a sort
    // renumbers the rows.
    p->drawText(option.rect.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                QString::number(m.rowOfRecord(record) + 1));
    return true;
  }
  if (field == "dd") {
    p->fillRect(option.rect, base);
    p->setPen(Qt::black);
    p->drawText(option.rect.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                m.displayText(record, column));
    return true;
  }
  return false;
}

// The second sort is posted, not run here, so the grid finishes its own sort first. sorting_ drops
// the changes that WMMsgSortCol causes itself, and a negative dd, a missing column, never counts
// as a match.
void TfView::sortChanged() {
  const pg::BandedModel& m = logic().gv();
  const int dd = m.columnIndex("dd");
  if (!sorting_ && m.sortColumn() == dd && dd >= 0) PostWinMessage(this, ViewMsg::kSortByDuration);
}

// Replaces a sort by duration with one by failure begin, then duration. The returns inside the
// lambda leave only the lambda, so sorting_ is still cleared at the end; were it left set, later
// sorts by duration would be ignored.
void TfView::WMMsgSortCol() {
  if (sorting_) return;
  sorting_ = true;
  guarded("TfView.WMMsgSortCol", [this] {
    pg::BandedModel& m = logic().gv();
    const int dd = m.columnIndex("dd");
    // The operator may have chosen another column between the post and this call, so the sort
    // column is checked again.
    if (m.sortColumn() != dd) return;
    // Read before setSort, which replaces the sort this direction belongs to.
    const bool ascending = m.sortAscending();
    // By failure begin first, then by duration, in the operator's direction.
    m.beginUpdate();
    m.setSort(m.columnIndex("bd"), ascending);
    m.setSortThenBy({dd});
    m.endUpdate();
  });
  sorting_ = false;
}

// The ac_id of each selected record, or of the focused one when nothing is selected. With neither
// the list is empty.
std::vector<int> TfView::selectedObjects() {
  const pg::DataSet& q = logic().qRef();
  const int field = q.fieldIndex("ac_id");
  std::vector<int> records = logic().gv().selectedRecords();
  if (records.empty() && logic().gv().focusedRecord() >= 0)
    records.push_back(logic().gv().focusedRecord());
  std::vector<int> ids;
  for (int r : records) ids.push_back(q.value(r, field).toInt());
  return ids;
}

// One button works both ways: while the ignored objects are shown it takes the selected ones out
// of the list, otherwise it puts them in. The selection is read before LoadObj fetches the rows
// again.
void TfView::tbCutIgnoreClick() {
  guarded("TfView.tbCutIgnoreClick", [this] {
    const bool shown = tbIgnore_->isChecked();
    if (!Glb::Confirm(FormatText(Txt(187), {Txt(shown ? 189 : 188)}))) return;
    QString error;
    const std::vector<int> changed = viewLogic_->SetIgnored(selectedObjects(), !shown, &error);
    for (int id : changed)
      if (OnIgnoreChanged) OnIgnoreChanged(id, shown);
    // The control panel reloads once for all of them.
    if (!changed.empty() && LinkedRefresh) LinkedRefresh();
    logic().gv().setRecordFilter(nullptr);
    LoadObj(autoReview(), false);
    // Thrown last on purpose: SetIgnored may have changed some objects before the failing
    // statement, and those must be announced and reloaded first.
    if (!error.isEmpty()) throw EConsoleError(error);
  });
}

// The captions offered in the chooser, in column order. They are also the keys by which visibility
// is matched and stored, so a changed caption loses its stored tick.
QStringList TfView::FieldCaptions() const {
  QStringList captions;
  const pg::BandedModel& m = const_cast<TfView&>(*this).logic().gv();
  for (int i = 0; i < kFirstTimeColumn && i < m.columnCount(); ++i)
    if (m.column(i).inChooser) captions << m.column(i).caption;
  return captions;
}

void TfView::SetVisibleFields(const QStringList& ticked) {
  // The last ticked field stays ticked.
  if (ticked.isEmpty()) return;
  visibleFields_ = ticked;
  for (QAction* a : cbVslFlds_->actions()) a->setChecked(visibleFields_.contains(a->text()));
  ShowCols();
}

// Takes the ticks from visibleFields_, which therefore has to be set before the menu is rebuilt.
void TfView::fillVisibleFields() {
  cbVslFlds_->clear();
  for (const QString& caption : FieldCaptions()) {
    QAction* item = cbVslFlds_->addAction(caption);
    item->setCheckable(true);
    item->setChecked(visibleFields_.contains(caption));
  }
}

// The item has already changed its tick when this runs. An empty list thus means that it was the
// last one ticked, and it is ticked again.
void TfView::cbVslFldsClickCheck(QAction* item) {
  QStringList ticked;
  for (QAction* a : cbVslFlds_->actions())
    if (a->isChecked()) ticked << a->text();
  // The last ticked field stays ticked.
  if (ticked.isEmpty()) {
    item->setChecked(true);
    return;
  }
  SetVisibleFields(ticked);
}

// Columns outside the chooser keep their visibility; the others are shown exactly when
// visibleFields_ holds their caption.
void TfView::ShowCols() {
  pg::BandedModel& m = logic().gv();
  m.beginUpdate();
  for (int i = 0; i < kFirstTimeColumn && i < m.columnCount(); ++i)
    if (m.column(i).inChooser) m.setColumnVisible(i, visibleFields_.contains(m.column(i).caption));
  m.endUpdate();
}

// Visibility first, then widths. Without stored ticks a default is taken, so the panel does not
// start with every chooser column hidden.
void TfView::LoadColumnSettings() {
  const QStringList captions = FieldCaptions();
  visibleFields_ = viewreg::LoadVisible(objectName(), captions);
  if (visibleFields_.isEmpty()) {
    if (captions.size() > 6) {
      // Skips the first two captions and takes up to six: of ten captions those at 2 to 7, of
      // seven only the five at 2 to 6.
      visibleFields_ = captions.mid(2, 6);
    } else {
      for (int i = 0; i < kFirstTimeColumn; ++i)
        if (logic().gv().column(i).inChooser && logic().gv().column(i).visible)
          visibleFields_ << logic().gv().column(i).caption;
    }
  }
  ShowCols();
  fillVisibleFields();
  QStringList names;
  pg::BandedModel& m = logic().gv();
  for (int i = 0; i < kFirstTimeColumn; ++i) names << m.column(i).properties.value("name").toString();
  const std::map<QString, int> widths = viewreg::LoadWidths(objectName(), names);
  m.beginUpdate();
  for (int i = 0; i < kFirstTimeColumn; ++i)
    if (auto w = widths.find(names[i]); w != widths.end()) {
      // A stored width ends automatic fitting for that column. Columns without one keep their
      // setting.
      m.column(i).width = w->second;
      m.column(i).autoWidth = false;
    }
  m.endUpdate();
  // Set only at the end: until then SaveSettings does nothing and cannot overwrite stored settings
  // with unloaded ones.
  settingsLoaded_ = true;
}

// The state is filled from the controls first, because viewreg::Load changes only the values it
// finds; whatever is not stored keeps its present setting.
void TfView::LoadSettings(const QVariant& firstLoad, const QVariant& lastLoad) {
  TViewState s;
  s.DurationItem = cbDd_->currentIndex() < 0 ? 0 : cbDd_->currentIndex();
  s.ScaleItem = cbScale_->currentIndex();
  s.AutoReview = btAutoReview_->isChecked();
  s.FilterScope = btFlt_->isChecked();
  s.ViewStart = viewStart_;
  viewreg::Load(objectName(), s, firstLoad.isNull() ? QDateTime() : firstLoad.toDateTime(),
                lastLoad.isNull() ? QDateTime() : lastLoad.toDateTime());
  // The stored item is checked against the box's present count, and one outside it leaves the
  // selection alone.
  if (s.DurationItem >= 0 && s.DurationItem < cbDd_->count()) cbDd_->setCurrentIndex(s.DurationItem);
  cbScale_->setCurrentIndex(s.ScaleItem);
  scaleMs_ = view::Scale(s.ScaleItem).ms;
  {
    // Restoring the tick must not act like a click, so the button's signals are held back in this
    // block.
    const QSignalBlocker block(btAutoReview_);
    btAutoReview_->setChecked(s.AutoReview);
  }
  btFlt_->setChecked(s.FilterScope);
  viewStart_ = s.ViewStart;
}

TViewState TfView::CurrentSettings() const {
  TViewState s;
  s.DurationItem = std::max(0, cbDd_->currentIndex());
  s.ScaleItem = cbScale_->currentIndex();
  s.AutoReview = btAutoReview_->isChecked();
  s.FilterScope = btFlt_->isChecked();
  // The focused cell's time, or the view start as it stands without one.
  const bool onCell = gv()->focusedColumn() >= kFirstTimeColumn &&
                      const_cast<TfView&>(*this).logic().gv().focusedRecord() >= 0;
  s.ViewStart = onCell && curCellTime_.isValid() ? curCellTime_ : viewStart_;
  return s;
}

// Does nothing before the column settings are loaded or while InitPending holds. A failed save of
// the state is only logged, and the columns are still stored.
void TfView::SaveSettings() {
  if (!settingsLoaded_ || InitPending()) return;
  QString error;
  if (!viewreg::Save(objectName(), CurrentSettings(), &error)) Glb::WriteLog(error, 1);
  viewreg::SaveVisible(objectName(), FieldCaptions(), visibleFields_);
  std::map<QString, int> widths;
  const pg::BandedModel& m = logic().gv();
  for (int i = 0; i < kFirstTimeColumn && i < m.columnCount(); ++i) {
    // Without a view column (vc below 0) the model's width is stored. A fitted column passes 0,
    // for which SaveWidths removes the stored value.
    const int vc = gv()->viewColumn(i);
    // A fitted column is fitted again at the next start.
    widths[m.column(i).properties.value("name").toString()] =
        m.column(i).autoWidth ? 0 : (vc >= 0 ? gv()->columnWidth(vc) : m.column(i).width);
  }
  viewreg::SaveWidths(objectName(), widths);
}
