// TfRef's registered event sets: keys, double-click, the inspector's
// splitter and button, focus highlight, record count, the record editor
// and the search.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>

#include "grid/BandedView.h"
#include "grid/VerticalGrid.h"
#include "uGridTexts.h"
#include "uProc.h"
#include "uRef.h"
#include "uRefRcd.h"
#include "uVslCol.h"

namespace pg = platform::grid;

void TfRef::AttachStdEvents(pg::BandedView* view, pg::VerticalGrid* inspector, QSplitter* splitter,
                            QToolButton* button, QLabel* title) {
  if (view == nullptr && inspector == nullptr && splitter == nullptr) return;
  for (const TStdEventSet& s : StdEventSets)
    if (s.View == view && s.Inspector == inspector) return;  // once per set
  StdEventSets.push_back(TStdEventSet{view, inspector, splitter, button, title});
  if (view != nullptr) {
    view->setFilterBoxTexts(GridText(TGridText::FilterBoxAll),
                            GridText(TGridText::FilterBoxCustom));
    // Min and max have no text of their own; they keep the library's.
    for (auto [kind, text] : {std::pair{pg::SummaryKind::None, TGridText::SummaryNone},
                              {pg::SummaryKind::Sum, TGridText::SummarySum},
                              {pg::SummaryKind::Count, TGridText::SummaryCount},
                              {pg::SummaryKind::Average, TGridText::SummaryAverage}})
      view->setSummaryText(kind, GridText(text));
    view->setFilterValuesHook([this, view](int column, QStringList& list) {
      StdEventColumnGetFilterValues(view, column, list);
    });
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    view->horizontalHeader()->viewport()->installEventFilter(this);
  }
  if (inspector != nullptr && title != nullptr) inspector->installEventFilter(this);
  if (splitter != nullptr)
    connect(splitter, &QSplitter::splitterMoved, this,
            [this, splitter] { StdEventSplitterMoved(splitter); });
  if (button != nullptr)
    connect(button, &QToolButton::clicked, this, [this, button] { StdEventViewBtnClick(button); });
}

const TStdEventSet* TfRef::setOf(const QObject* component) const {
  for (const TStdEventSet& s : StdEventSets)
    if (component == s.View || component == s.Inspector || component == s.Splitter ||
        component == s.Button ||
        (s.View &&
         (component == s.View->viewport() || component == s.View->horizontalHeader()->viewport())))
      return &s;
  return nullptr;
}

bool TfRef::eventFilter(QObject* watched, QEvent* e) {
  // A right press left of the inspector's row headers' edge opens its menu.
  if (watched == vgRowHeaders_ && e->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
    popUpMenu(InspectorMenu(), static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
    return true;
  }
  const TStdEventSet* set = setOf(watched);
  if (set == nullptr) return QWidget::eventFilter(watched, e);
  if (e->type() == QEvent::KeyPress && watched == set->View) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (StdEventViewKeyDown(set->View, key->key(), key->modifiers())) return true;
  }
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
    const bool in = e->type() == QEvent::FocusIn;
    if (watched == set->View)
      in ? StdEventGridEnter(set->View) : StdEventGridExit(set->View);
    else if (watched == set->Inspector && set->Title)
      set->Title->setEnabled(in);
  }
  if (e->type() == QEvent::ContextMenu && set->View &&
      watched == set->View->horizontalHeader()->viewport()) {
    auto* menuEvent = static_cast<QContextMenuEvent*>(e);
    QHeaderView* header = set->View->horizontalHeader();
    const int column = set->View->modelColumn(header->logicalIndexAt(menuEvent->pos()));
    if (column < 0) return true;
    set->View->setFocusedColumn(column);
    popUpMenu(HeaderMenu(set->View, column), menuEvent->globalPos());
    return true;
  }
  if (e->type() == QEvent::MouseButtonRelease && set->View &&
      static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
    StdEventViewMouseUp(set->View, watched, static_cast<QMouseEvent*>(e)->position().toPoint());
  return QWidget::eventFilter(watched, e);
}

void TfRef::StdEventViewMouseUp(pg::BandedView* view, QObject* where, const QPoint& at) {
  // On a header the column becomes the focused one, so that the header
  // menu acts on it; on a cell the focused cell's editor opens.
  if (where == view->horizontalHeader()->viewport()) {
    view->setFocusedColumn(view->modelColumn(view->horizontalHeader()->logicalIndexAt(at)));
    return;
  }
  const QModelIndex cell = view->indexAt(at);
  if (cell.isValid()) {
    view->setCurrentIndex(cell);
    view->edit(cell);
  }
}

void TfRef::StdEventColumnGetFilterValues(pg::BandedView* view, int column, QStringList& list) {
  const pg::BandedModel* m = view->bandedModel();
  const int record = m->focusedRecord();
  if (record < 0 || column < 0) return;
  const QString text = m->displayText(record, column);
  constexpr int kFixedEntries = 2;
  const qsizetype at = list.indexOf(text, kFixedEntries);
  if (at >= 0) list.removeAt(at);
  list.insert(std::min<qsizetype>(kFixedEntries, list.size()), text);
}

bool TfRef::StdEventViewKeyDown(pg::BandedView* view, int key, Qt::KeyboardModifiers mods) {
  const TStdEventSet* set = setOf(view);
  if (set == nullptr) return false;
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods & Qt::AltModifier)) {
    if (!isModal()) openRecordEditor(*set);
    return true;
  }
  if (key == Qt::Key_I && (mods & Qt::ControlModifier)) {
    // The key does what the inspector's button does; a window that offers
    // no inspector keeps it hidden.
    const bool offered = set->Button == nullptr || !set->Button->isHidden();
    if (set->Splitter && offered) setSplitterOpen(set->Splitter, !InspectorOpen());
    return true;
  }
  if (key == Qt::Key_Delete && !view->editing()) {
    DeleteRecords(view);
    return true;
  }
  return false;
}

void TfRef::StdEventViewDblClick(pg::BandedView* view) {
  if (const TStdEventSet* set = setOf(view)) openRecordEditor(*set);
}

TfRefRcd* TfRef::GetRecordForm() { return &RecordEditor(this); }

void TfRef::openRecordEditor(const TStdEventSet& set) {
  TfRefRcd* editor = GetRecordForm();
  if (set.Inspector != nullptr) {
    set.Inspector->closeOpenEditor(true);
    editor->ShowFor(*set.Inspector->gridModel(), this);
    return;
  }
  pg::VerticalGridModel rows;
  rows.setDataSet(set.View->dataSet());
  TRefLogic::BuildInspector(*set.View->bandedModel(), rows, true);
  editor->ShowFor(rows, this);
}

bool TfRef::InspectorOpen() const { return vg_->isEnabled() && !vg_->isHidden(); }

void TfRef::setSplitterOpen(QSplitter* splitter, bool open) {
  if (splitter != spInspector_) return;
  // Hiding the inspector takes what is typed there: a refused text keeps it
  // open (the box said why, the focus back in its editor), where Escape
  // can give it up.
  if (!open && InspectorOpen() && !vg_->takeOpenEditor()) open = true;
  vg_->setVisible(open);
  if (open) {
    StdEventSplitterAfterOpen(splitter);
  } else {
    StdEventSplitterAfterClose(splitter);
  }
}

void TfRef::StdEventSplitterAfterClose(QSplitter* splitter) {
  const TStdEventSet* set = setOf(splitter);
  if (set == nullptr) return;
  if (set->Inspector) set->Inspector->setEnabled(false);
  if (set->Button) set->Button->setChecked(false);
}

void TfRef::StdEventSplitterAfterOpen(QSplitter* splitter) {
  const TStdEventSet* set = setOf(splitter);
  if (set == nullptr) return;
  if (set->Inspector) set->Inspector->setEnabled(true);
  QList<int> sizes = splitter->sizes();
  if (inspectorWidth_ > 0 && sizes.size() == 2 && sizes[0] != inspectorWidth_) {
    // The grid keeps a part of a narrow window.
    const int total = sizes[0] + sizes[1];
    const int width = total > 0 ? std::min(inspectorWidth_, total * 2 / 3) : inspectorWidth_;
    splitter->setSizes({width, std::max(0, total - width)});
  }
  if (set->Button) set->Button->setChecked(true);
}

void TfRef::StdEventSplitterMoved(QSplitter* splitter) {
  const TStdEventSet* set = setOf(splitter);
  if (set == nullptr || set->Inspector == nullptr) return;
  const int width = splitter->sizes().value(0);
  if (width == 0 && InspectorOpen()) {
    setSplitterOpen(splitter, false);
    return;
  }
  if (set->Inspector->isEnabled() && width > splitter->handleWidth()) inspectorWidth_ = width;
}

void TfRef::StdEventViewBtnClick(QToolButton* button) {
  const TStdEventSet* set = setOf(button);
  if (set != nullptr && set->Splitter) setSplitterOpen(set->Splitter, button->isChecked());
}

void TfRef::StdEventGridEnter(pg::BandedView* view) {
  const TStdEventSet* set = setOf(view);
  if (set && set->Title) set->Title->setEnabled(true);
}

void TfRef::StdEventGridExit(pg::BandedView* view) {
  const TStdEventSet* set = setOf(view);
  if (set && set->Title) set->Title->setEnabled(false);
}

void TfRef::updateRecordCount() {
  const int count = logic_->gv().filteredCount();
  if (count == recordCount_) return;
  recordCount_ = count;
  plTopLeft_->setText(QString::number(count) + " ");
}

pg::BandedView* TfRef::currentView() const {
  for (const TStdEventSet& s : StdEventSets)
    if (s.View && s.View->hasFocus()) return s.View;
  // Any other grid of the window that holds the focus (a side list).
  if (auto* focused = dynamic_cast<pg::BandedView*>(focusWidget()); focused && isAncestorOf(focused))
    return focused;
  return searchView_ ? searchView_.data() : gv_;
}

void TfRef::keyReleaseEvent(QKeyEvent* e) {
  keyCommand(e->key(), e->modifiers());
  QWidget::keyReleaseEvent(e);
}

void TfRef::keyCommand(int key, Qt::KeyboardModifiers mods) {
  if (key == Qt::Key_1 && (mods & Qt::AltModifier)) {
    gv_->setFocus();
  } else if (key == Qt::Key_F1) {
    ShowHelp();
  } else if (key == Qt::Key_F5) {
    VslColDialog(this).ShowFor(*currentView()->bandedModel());
  } else if (key == Qt::Key_F3 || (key == Qt::Key_F && (mods & Qt::ControlModifier))) {
    pg::BandedView* view = currentView();
    const bool ask = key != Qt::Key_F3 || view != searchView_ || !logic_->LastFindOK;
    searchView_ = view;
    logic_->LastFindOK = logic_->Search(*view->bandedModel(), view->focusedColumn(), ask);
  }
}

bool TfRef::FindSubString(pg::BandedView* view) {
  searchView_ = view ? view : gv_;
  logic_->LastFindOK =
      logic_->Search(*searchView_->bandedModel(), searchView_->focusedColumn(), true);
  return logic_->LastFindOK;
}
