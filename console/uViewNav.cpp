// The history panel's drawing of its cells, its moves in time and its
// status bar.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QToolButton>

#include "grid/BandedView.h"
#include "uAppData.h"
#include "uAtmFail.h"
#include "uDateTimeDlg.h"
#include "uDraw.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uMessages.h"
#include "uProc.h"
#include "uView.h"
#include "uView2Logic.h"
#include "uView2Paint.h"
#include "uViewBar.h"
#include "uViewStatus.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

// Six steps of ten pixels: one scroll message moves the grid by up to 60 pixels.
constexpr int kScrollSteps = 6;
constexpr int kScrollPixels = 10;

}  // namespace

// The id column of the panel's table, which indexes the row states and RowObjects. It differs from
// the record number: ids count in ac_id order, while the grid query is ordered by Terminal_Id.
int TfView::idOf(int record) {
  const pg::DataSet& q = logic().qRef();
  return q.value(record, q.fieldIndex("id")).toInt();
}

// Object columns go to drawObjectCell, time columns to draw_. Painting near either end of the time
// columns also asks for more of them, so scrolling extends the view by itself. An exception is
// logged and ends here, and the cell still counts as drawn.
bool TfView::drawCell(QPainter* p, const QStyleOptionViewItem& option, int record, int column) {
  if (column < kFirstTimeColumn) return drawObjectCell(p, option, record, column);
  try {
    const int id = idOf(record);
    const bool focused =
        record == logic().gv().focusedRecord() && column == gv()->focusedColumn();
    draw_->Draw(*p, option.rect, window_.End, window_.Start, option.rect.height(), column, id,
                focused);
    // Posted, because the columns must not move in the middle of a paint. The flag keeps repeated
    // paints from queueing more requests until WMMsgNext clears it.
    if (column == logic().gv().columnCount() - 1 && !nextRequested_) {
      nextRequested_ = true;
      PostWinMessage(this, ViewMsg::kShift, 1);
    } else if (column == kFirstTimeColumn + 1 && !previousRequested_) {
      previousRequested_ = true;
      PostWinMessage(this, ViewMsg::kShift, 0);
    }
  } catch (const std::exception& e) {
    const QString why = dynamic_cast<const EConsoleError*>(&e)
                            ? static_cast<const EConsoleError&>(e).message()
                            : QString::fromUtf8(e.what());
    Glb::WriteLog(FormatText(Txt(190), {"TfView.gvCustomDrawCell", why}), 1);
  }
  return true;
}

// Moves the time columns on or back by the n columns that draw_ reports, then moves focus and
// scroll bar the other way, so that the operator keeps looking at the same times.
void TfView::WMMsgNext(bool forward) {
  guarded("TfView.WMMsgNext", [&] {
    if (!draw_->LaidOut()) return;
    QScrollBar* bar = gv()->horizontalScrollBar();
    // Read before anything moves, since the new position is counted from the old one.
    const int p = bar->value();
    const int width = ViewSettings().COLWIDTH;
    const int last = logic().gv().columnCount() - 1;
    // A shift that adds nothing repaints nothing: a repaint paints the end
    // column again, which asks for the next shift, and an idle panel at an
    // end of its window would loop.
    int n = 0;
    if (forward) {
      n = draw_->ShiftForward(window_.End);
      if (n > 0) {
        captionColumns();
        // The former last column now stands n places further left. With last 61 and n 10 the focus
        // goes to 51, and with a COLWIDTH of 40 the bar goes back by 400.
        gv()->setFocusedColumn(last - n);
        bar->setValue(p - n * width);
      }
      nextRequested_ = false;
    } else {
      n = draw_->ShiftBack(window_.Start);
      if (n > 0) {
        captionColumns();
        // The column whose painting asked for the shift, kFirstTimeColumn + 1, now stands n places
        // further right. On the first shift back after a load the focus goes one column further
        // left, to the former first time column.
        gv()->setFocusedColumn(kFirstTimeColumn + n + 1 - (justLoaded_ ? 1 : 0));
        bar->setValue(p + n * width);
      }
      justLoaded_ = false;
      previousRequested_ = false;
    }
    if (n > 0) gv()->viewport()->update();
  });
}

// Follows the focus: the cell's time goes to the status bar and, if the failure window is showing,
// the cell's object and failures go there.
void TfView::FocusFail() {
  guarded("TfView.FocusFail", [this] {
    const int column = gv()->focusedColumn();
    const int record = logic().gv().focusedRecord();
    if (column < kFirstTimeColumn || record < 0 || !draw_->LaidOut()) return;
    const int id = idOf(record);
    // The same cell again changes nothing. The pair is stored only at the end, so a run that
    // throws is repeated at the next call.
    if (column == lastFocusColumn_ && id == lastFocusId_) return;
    SetCurCellTime(draw_->GetColDate(column));
    if (failWindowShowing()) {
      const std::vector<int>& objects = viewLogic_->RowObjects();
      // An id outside the row list gives object 0 instead of reading past the vector.
      const int acId = id >= 0 && size_t(id) < objects.size() ? objects[size_t(id)] : 0;
      failWindow_->SetData(FailObjectName, acId, false, this, *cellPrm_, window_.End, scaleMs_,
                           draw_->GetFocusedColBegin(), draw_->GetFocusedFails());
      PostWinMessage(this, ViewMsg::kFocusGrid);
    }
    lastFocusColumn_ = column;
    lastFocusId_ = id;
  });
}

void TfView::SetCurCellTime(const QDateTime& t) {
  curCellTime_ = t;
  // The first 16 characters are the date with hours and minutes; the seconds are cut off. An
  // invalid time gives an empty text.
  statusBar_->SetText(1, t.toString("dd.MM.yyyy hh:mm:ss").left(16));
}

void TfView::WMMsgViewHScroll(bool left) {
  try {
    QScrollBar* bar = gv()->horizontalScrollBar();
    for (int i = 0; i < kScrollSteps; ++i) bar->setValue(bar->value() + (left ? -1 : 1) * kScrollPixels);
  } catch (const std::exception&) {
    // The loop simply stops.
  }
}

// Only the single steps of the bar post extra scrolling, 1 for a step back and 0 for a step on;
// page steps and dragging stay as they are.
void TfView::ScrollEvent(int action) {
  if (action == QAbstractSlider::SliderSingleStepSub) PostWinMessage(this, ViewMsg::kScroll, 1);
  if (action == QAbstractSlider::SliderSingleStepAdd) PostWinMessage(this, ViewMsg::kScroll, 0);
}

void TfView::cbScaleChange() {
  guarded("TfView.cbScaleChange", [this] {
    // Set before Start, so that the load already works with the new step.
    scaleMs_ = view::Scale(cbScale_->currentIndex()).ms;
    Start(autoReview(), false);
    PostWinMessage(this, ViewMsg::kFocusGrid);
  });
}

// Goes to a time, asking for it in the dialog when t is invalid. The time is first brought between
// the window start and the last load; then the focus moves if the time is on view, otherwise the
// panel loads again from there.
void TfView::Go2Date(QDateTime t) {
  guarded("TfView.Go2Date", [&] {
    if (!t.isValid()) {
      // Made at first use and kept for later calls; the panel is its parent and deletes it.
      if (dateTime_ == nullptr) dateTime_ = new TfDateTime(this);
      dateTime_->Prepare(Txt(208), Txt(207), curCellTime_);
      if (dateTime_->exec() != QDialog::Accepted || !dateTime_->Value()) return;
      t = *dateTime_->Value();
    }
    if (t < window_.Start) {
      CPr::ShowInfo(Txt(209));
      t = window_.Start;
    } else if (viewLogic_->LoadTime().isValid() && t > viewLogic_->LoadTime()) {
      CPr::ShowInfo(Txt(210));
      t = viewLogic_->LoadTime();
    }
    const int first = kFirstTimeColumn;
    const int last = logic().gv().columnCount() - 1;
    // The begin of the last column is the exclusive limit, so a time inside that column leads to a
    // new load.
    if (draw_->LaidOut() && last > first && draw_->GetColDate(first) <= t &&
        t < draw_->GetColDate(last)) {
      // Finds the last column that begins at or before t: with begins at 10:00, 10:15 and 10:30, a
      // t of 10:20 gives the one at 10:15.
      int column = first;
      while (column < last && draw_->GetColDate(column + 1) <= t) ++column;
      gv()->setFocusedColumn(column);
      const QModelIndex current = gv()->currentIndex();
      if (const int vc = gv()->viewColumn(column); vc >= 0 && current.isValid())
        gv()->scrollTo(gv()->model()->index(current.row(), vc));
      PostWinMessage(this, ViewMsg::kFocusGrid);
      return;
    }
    // The view has to begin on the grid: with a 15 minute step 10:20 becomes 10:15.
    viewStart_ = view::GridPoint(t, scaleMs_);
    Start(false, true);
    PostWinMessage(this, ViewMsg::kFocusGrid);
  });
}

// Goes to the begin of the first focused failure that is not an edge. Without one the invalid time
// makes Go2Date open its dialog.
void TfView::tbGo2StartClick() {
  for (const TFailAtm& f : draw_->GetFocusedFails())
    if (!f.IsEdge()) {
      Go2Date(f.Begin);
      return;
    }
  Go2Date(QDateTime());
}

// Keeps the reference time and its display together. Go2Date takes this time as its upper limit.
void TfView::SetLastLoadTime(const QDateTime& t) {
  viewLogic_->SetLoadTime(t);
  statusBar_->SetText(3, t.isValid() ? t.toString("dd.MM.yyyy hh:mm:ss") : QString());
}

void TfView::SetLoadIndicator(bool on) { statusBar_->SetIndicator(on); }

// Shows window_.End as it is at the call, so it has to run again whenever the window changes.
void TfView::showWindowEnd() {
  const QString text = FormatText(Txt(197), {window_.End.toString("dd.MM.yyyy hh:mm:ss")});
  imCurTimeView_->setPixmap(
      QPixmap::fromImage(TView2Logic::DrawTimePicture(cleanTimePicture_, text)));
}

// Counts the data set's records that pass qRefFilterRecord, whereas SetStatus takes FilteredRows
// from the grid's own filter.
int TfView::shownRecords() const {
  auto& self = const_cast<TfView&>(*this);
  int n = 0;
  for (int r = 0; r < self.logic().qRef().recordCount(); ++r)
    if (qRefFilterRecord(r)) ++n;
  return n;
}

std::vector<int> TfView::filteredObjects() {
  std::vector<int> ids;
  const pg::DataSet& q = logic().qRef();
  const int field = q.fieldIndex("ac_id");
  for (int r : logic().gv().filteredRecords()) ids.push_back(q.value(r, field).toInt());
  return ids;
}

// Counts the objects per cause, over the filtered rows only while btFlt_ is ticked. The size of
// causeCounts_ is the number of causes and has to be set beforehand.
void TfView::SetCausesFailCount() {
  guarded(
      "TfView.SetCausesFailCount",
      [this] {
        // Zeroed first, so a closed query or a failing count leaves zeros, not the figures of the
        // previous load.
        causeCounts_.assign(causeCounts_.size(), 0);
        failingFiltered_ = 0;
        if (!logic().qRef().isOpen()) return;
        if (btFlt_->isChecked()) {
          const std::vector<int> ids = filteredObjects();
          causeCounts_ = viewLogic_->CauseCounts(int(causeCounts_.size()), &ids, &failingFiltered_);
        } else {
          causeCounts_ = viewLogic_->CauseCounts(int(causeCounts_.size()), nullptr, nullptr);
        }
      },
      false);
}

// Only displays: the cause counts and failingFiltered_ are used as SetCausesFailCount left them.
void TfView::SetStatus() {
  TStatusInput in;
  in.IgnoredShown = tbIgnore_->isChecked();
  in.FilterScope = btFlt_->isChecked();
  in.Objects = viewLogic_->Counts().Objects;
  in.Working = viewLogic_->Counts().Working;
  in.FailingNow = viewLogic_->Counts().FailingNow;
  in.Shown = logic().qRef().isOpen() ? shownRecords() : 0;
  in.FilteredRows = logic().gv().filteredCount();
  in.FailingFiltered = failingFiltered_;
  const TStatusFigures f = StatusFigures(in);
  statusBar_->SetText(6, f.Objects);
  statusBar_->SetText(8, f.Failing);
  statusBar_->SetText(10, f.Function);
  std::vector<TViewStatusBar::TCauseBox> boxes;
  QString text;
  for (int c : causeOrder_) {
    const int count = c >= 0 && size_t(c) < causeCounts_.size() ? causeCounts_[size_t(c)] : 0;
    // Causes without objects are left out: counts 3, 0 and 5 give the text " 3 5". The boxes are
    // filled only while the ignored objects are not shown.
    if (count == 0) continue;
    text += " " + QString::number(count);
    if (!in.IgnoredShown) boxes.push_back({CauseShare(count, f.Base), WinColor(cellPrm_->Color(c))});
  }
  statusBar_->SetText(12, text);
  statusBar_->SetCauseBoxes(std::move(boxes));
  statusBar_->repaint();
}

void TfView::btFltClick() {
  // Counted first, because SetStatus reads the results.
  SetCausesFailCount();
  SetStatus();
}

void TfView::buildStatusBar() {
  // Has to run before the methods that write to the bar, and the panel needs its layout by then.
  statusBar_ = new TViewStatusBar(this);
  layout()->addWidget(statusBar_);
}

void TfView::LocalizeStatusBar() {
  // Pairs of panel and text number. The panels between them, 1, 3, 6, 8, 10 and 12, hold values
  // and are written by the other methods.
  const int captions[][2] = {{0, 358}, {2, 359}, {5, 360}, {7, 361}, {9, 362}, {11, 363}};
  for (const auto& [panel, text] : captions) statusBar_->SetText(panel, Txt(text));
  statusBar_->setToolTip(Txt(364));
}

TfDateTime* TfView::DateTimeDialog() const { return dateTime_; }
