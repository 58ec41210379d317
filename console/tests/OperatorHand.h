#pragma once
// Test helper: the operator's hand on a grid's column header and cells and
// on a date edit with a calendar pop-up, offscreen: the clicks, keys and
// wheel turns the operator makes, sent where they would arrive.

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include "WaitFor.h"
#include "grid/BandedView.h"
#include "uRef.h"
#include "uRefLogic.h"

// A click on a column's header: on the fixed columns' own header where
// they stand at the left.
inline void clickHeader(platform::grid::BandedView& gv, int modelColumn) {
  const int column = gv.viewColumn(modelColumn);
  ASSERT_GE(column, 0);
  QHeaderView* h = column < gv.fixedCount() ? gv.fixedView()->horizontalHeader()
                                             : gv.horizontalHeader();
  const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2,
                  h->height() * 3 / 4);
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

// The splitter's first handle dragged all the way to the left, which shuts
// the pane after it.
inline void dragSplitterShut(QSplitter* splitter) {
  QSplitterHandle* handle = splitter->handle(1);
  const QPoint from = handle->rect().center();
  const QPoint to = handle->mapFrom(splitter, QPoint(0, handle->y() + from.y()));
  QTest::mousePress(handle, Qt::LeftButton, {}, from);
  QTest::mouseMove(handle, to);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
}

// A left click on the cell of a field in the row of a record (by its key)
// in a list window's grid.
inline void clickCell(TfRef& ref, const QVariant& key, const QString& field) {
  platform::grid::BandedView* gv = ref.gv();
  const int row = ref.logic().gv().rowOfRecord(ref.logic().qRef().locate({key}));
  const int column = gv->viewColumn(ref.logic().gv().columnIndex(field));
  ASSERT_GE(row, 0);
  ASSERT_GE(column, 0);
  const QRect cell = gv->visualRect(gv->model()->index(row, column));
  QTest::mouseClick(gv->viewport(), Qt::LeftButton, {}, cell.center());
}

// Opens the edit's calendar with a click on its arrow; false when it does
// not show.
inline bool openCalendar(QDateTimeEdit* edit) {
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 5, edit->height() / 2));
  return waitFor([&] { return edit->calendarWidget()->isVisible(); });
}

// Clicks a day of the open calendar's month; a day from 15 to 28 is shown
// once. False when the calendar shows no such day.
inline bool clickDay(QDateTimeEdit* edit, int day) {
  auto* days = edit->calendarWidget()->findChild<QTableView*>("qt_calendar_calendarview");
  if (days == nullptr) return false;
  QAbstractItemModel* m = days->model();
  for (int r = 1; r < m->rowCount(); ++r)
    for (int c = 0; c < m->columnCount(); ++c)
      if (m->index(r, c).data().toInt() == day) {
        QTest::mouseClick(days->viewport(), Qt::LeftButton, {},
                          days->visualRect(m->index(r, c)).center());
        return true;
      }
  return false;
}

// Everything but the calendar that would change a date edit: typed digits,
// the arrow, page and delete keys, and a turn of the wheel.
inline void tryToChangeWithoutCalendar(QDateTimeEdit* edit) {
  QTest::keyClicks(edit, "01012020");
  for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_Backspace, Qt::Key_Delete})
    QTest::keyClick(edit, key);
  const QPointF at(5, 5);
  QWheelEvent wheel(at, edit->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(edit, &wheel);
}
