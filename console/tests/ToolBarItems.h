#pragma once
// Test helpers: what a panel's bars and grids show is whole. A toolbar
// shows every shown item whole, inside the bar, none over another, and no
// symbol the fonts lack; a grid's header captions keep clear of their filter
// marks and show whole (or cut at their end when the grid has no room); the
// history panel's status panes fit their texts and the bar.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QToolButton>
#include <QWidget>
#include <vector>

#include "grid/BandedModel.h"
#include "grid/BandedView.h"
#include "uViewBar.h"

// The bar's shown direct children; the failure names each item that leaves
// the bar, each pair that overlaps and each button whose text has a symbol
// no font here draws (it would show as an empty box).
inline ::testing::AssertionResult ToolBarItemsApart(const QWidget& bar) {
  std::vector<const QWidget*> shown;
  for (const QWidget* w : bar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisible()) shown.push_back(w);
  std::string faults;
  for (size_t i = 0; i < shown.size(); ++i) {
    const std::string name = shown[i]->objectName().toStdString();
    if (!bar.rect().contains(shown[i]->geometry())) faults += " " + name + " leaves the bar;";
    for (size_t j = i + 1; j < shown.size(); ++j)
      if (shown[i]->geometry().intersects(shown[j]->geometry()))
        faults += " " + name + " and " + shown[j]->objectName().toStdString() + " overlap;";
  }
  for (const QToolButton* b : bar.findChildren<QToolButton*>()) {
    if (!b->isVisible()) continue;
    const QFontMetrics fm(b->font());
    for (const char32_t c : b->text().toUcs4())
      if (!fm.inFontUcs4(c))
        faults += " " + b->objectName().toStdString() + " shows a symbol no font has;";
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "toolbar " << bar.objectName().toStdString() << ":"
                                       << faults;
}

// Each shown column's caption: inside its cell, clear of the filter mark,
// whole or cut at its end with an ellipsis; whole while the columns leave
// room in the grid, and then no fitted column narrower than its cells.
// fixedWhole: the fixed columns, which stay in sight while the others
// scroll, show whole also when the grid has no room.
inline ::testing::AssertionResult HeaderCaptionsWhole(platform::grid::BandedView& view,
                                                      bool fixedWhole = false) {
  namespace pg = platform::grid;
  const QHeaderView* header = view.horizontalHeader();
  int used = 0;
  for (int v = 0; v < header->count(); ++v)
    if (!header->isSectionHidden(v)) used += header->sectionSize(v);
  const bool room = used < view.viewport()->width();
  std::string faults;
  for (int v = 0; v < header->count(); ++v) {
    if (header->isSectionHidden(v) || header->sectionSize(v) == 0) continue;
    const pg::BandedView::HeaderCell cell = view.headerCell(v);
    const std::string name = cell.caption.toStdString();
    const QRect section(header->sectionViewportPosition(v), 0, header->sectionSize(v),
                        header->height());
    if (!section.contains(cell.captionRect) && cell.captionRect.width() > 0)
      faults += " \"" + name + "\" leaves its cell;";
    if (!cell.markRect.isEmpty() && cell.captionRect.intersects(cell.markRect))
      faults += " \"" + name + "\" lies under its filter mark;";
    const bool whole = cell.text == cell.caption;
    // A cell too narrow even for the ellipsis shows nothing.
    const bool cutAtEnd =
        (cell.text.endsWith(QChar(0x2026)) && cell.caption.startsWith(cell.text.chopped(1))) ||
        (cell.text.isEmpty() &&
         header->fontMetrics().horizontalAdvance(QChar(0x2026)) > cell.captionRect.width());
    if (!whole && !cutAtEnd) faults += " \"" + name + "\" is shown as \"" +
                                       cell.text.toStdString() + "\";";
    const pg::Column& c = view.bandedModel()->column(view.modelColumn(v));
    if (!whole && room)
      faults += " \"" + name + "\" is cut while the grid has room (" +
                (c.autoWidth ? "fitted" : "width given") + ");";
    else if (!whole && fixedWhole && v < view.fixedCount())
      faults += " \"" + name + "\" is cut in the fixed columns (" +
                (c.autoWidth ? "fitted" : "width given") + ");";
    const QAbstractItemView& items = view;
    if (room && c.autoWidth && header->sectionSize(v) < items.sizeHintForColumn(v))
      faults += " the cells of \"" + name + "\" are cut while the grid has room;";
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "grid " << view.objectName().toStdString() << ":"
                                       << faults;
}

// The status bar's panes: inside the bar, none over another, each as wide
// as its text.
inline ::testing::AssertionResult StatusPanesWhole(const TViewStatusBar& bar) {
  const TViewStatusBar::TPlaces places = bar.Places(bar.width());
  const QFontMetrics fm(bar.font());
  std::string faults;
  for (size_t i = 0; i < places.rects.size(); ++i) {
    const QRect& r = places.rects[i];
    const std::string name = "pane " + std::to_string(i) + " \"" +
                             bar.PlaceText(i).toStdString() + "\"";
    if (!bar.rect().contains(r)) faults += " " + name + " leaves the bar;";
    if (fm.horizontalAdvance(bar.PlaceText(i)) > r.width()) faults += " " + name + " is cut;";
    for (size_t j = i + 1; j < places.rects.size(); ++j)
      if (r.intersects(places.rects[j]))
        faults += " " + name + " and pane " + std::to_string(j) + " overlap;";
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "status bar:" << faults;
}
