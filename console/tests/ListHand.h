#pragma once
// Test helper: the operator's hand on a list window, offscreen: clicks on
// its rows, keys to its grid, its navigator's buttons, the filter row, and
// typing into the cells of its inspector or of the record editor, sent
// where they would arrive.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QToolButton>

#include "grid/BandedView.h"
#include "grid/EditorText.h"
#include "grid/Navigator.h"
#include "grid/VerticalGrid.h"
#include "uRef.h"
#include "uRefRcd.h"

struct TListHand {
  TfRef* ref;

  platform::grid::BandedModel& model() const { return ref->logic().gv(); }
  platform::grid::DataSet& data() const { return ref->logic().qRef(); }
  int column(const char* field) const { return model().columnIndex(field); }

  void clickRow(int row, Qt::KeyboardModifiers mods = {}) const {
    const QRect cell = ref->gv()->visualRect(ref->gv()->model()->index(row, 0));
    QTest::mouseClick(ref->gv()->viewport(), Qt::LeftButton, mods, cell.center());
  }
  // A click on the row whose key holds id; false when it is not in sight.
  bool click(const QVariant& id, Qt::KeyboardModifiers mods = {}) const {
    const int row = model().rowOfRecord(data().locate({id}));
    if (row < 0) return false;
    clickRow(row, mods);
    return true;
  }
  void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) const {
    QKeyEvent press(QEvent::KeyPress, k, mods);
    QCoreApplication::sendEvent(ref->gv(), &press);
  }
  // A click on a navigator button (nothing while it is disabled).
  void press(platform::grid::Navigator::Button b) const {
    ref->nvRef()->button(b)->click();
    QCoreApplication::processEvents();
  }
  // The filter row's box of a column, its text replaced.
  void filter(const char* field, const QString& text) const {
    ref->gv()->setFilterRowVisible(true);
    QLineEdit* edit = ref->gv()->filterEdit(column(field));
    ASSERT_NE(edit, nullptr) << field;
    edit->selectAll();
    if (text.isEmpty())
      QTest::keyClick(edit, Qt::Key_Delete);
    else
      QTest::keyClicks(edit, text);
  }
  void openInspector() const {
    if (!ref->InspectorOpen()) key(Qt::Key_I, Qt::ControlModifier);
  }
  // Alt+Enter: the record editor on the focused row.
  TfRefRcd* openRecordEditor() const {
    key(Qt::Key_Return, Qt::AltModifier);
    QCoreApplication::processEvents();
    TfRefRcd* editor = RecordEditorIfMade();
    EXPECT_TRUE(editor != nullptr && editor->isVisible());
    return editor;
  }
};

// The view row of a vertical grid that shows field; -1.
inline int rowOfField(platform::grid::VerticalGrid* vg, const QString& field) {
  for (int v = 0; v < vg->model()->rowCount(); ++v) {
    const int r = vg->modelRow(v);
    if (r >= 0 && vg->gridModel()->row(r).fieldName.compare(field, Qt::CaseInsensitive) == 0)
      return v;
  }
  return -1;
}

// Types text into the cell of field (its old text replaced), then presses
// end there (Qt::Key_unknown: none, the editor left open).
inline void typeCell(platform::grid::VerticalGrid* vg, const QString& field, const QString& text,
                     Qt::Key end = Qt::Key_unknown) {
  const int v = rowOfField(vg, field);
  ASSERT_GE(v, 0) << field.toStdString();
  vg->setFocus();
  const QModelIndex at = vg->model()->index(v, 0);
  if (vg->currentIndex() != at) vg->setCurrentIndex(at);
  QCoreApplication::processEvents();
  if (platform::grid::openEditorOf(vg) == nullptr) vg->edit(at);
  QWidget* cell = platform::grid::openEditorOf(vg);
  ASSERT_NE(cell, nullptr) << field.toStdString();
  auto* line = qobject_cast<QLineEdit*>(cell);
  if (line == nullptr) line = cell->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr) << field.toStdString();
  line->setFocus();
  line->selectAll();
  QTest::keyClicks(line, text);
  if (end != Qt::Key_unknown) QTest::keyClick(line, end);
  QCoreApplication::processEvents();
}

// Types text into field of the record whose key holds id and leaves it
// open: in the inspector, or in the grid's cell (a click on the cell, not
// yet selected so no editor opens, and the keys to the grid, as the
// operator types over a focused cell). The editor the keys went to.
inline QLineEdit* typeLeftOpen(const TListHand& list, const QVariant& id, const char* field,
                               const QString& text, bool inspector) {
  if (inspector) {
    EXPECT_TRUE(list.click(id));
    list.openInspector();
    typeCell(list.ref->vg(), field, text);
    return qobject_cast<QLineEdit*>(platform::grid::openEditorOf(list.ref->vg()));
  }
  platform::grid::BandedView* gv = list.ref->gv();
  const QModelIndex cell = gv->model()->index(list.model().rowOfRecord(list.data().locate({id})),
                                              gv->viewColumn(list.column(field)));
  QTest::mouseClick(gv->viewport(), Qt::LeftButton, {}, gv->visualRect(cell).center());
  if (text.isEmpty()) return nullptr;
  QTest::keyClicks(gv, text.left(1));
  auto* line = qobject_cast<QLineEdit*>(platform::grid::openEditorOf(gv));
  if (line != nullptr) QTest::keyClicks(line, text.mid(1));
  return line;
}

// The rows of a table as "a/b/c" texts (nulls as "-"), in the order given.
inline QStringList tableRows(const QSqlDatabase& db, const QString& select) {
  QSqlQuery q(db);
  EXPECT_TRUE(q.exec(select)) << select.toStdString();
  QStringList out;
  while (q.next()) {
    QStringList fields;
    for (int f = 0; f < q.record().count(); ++f)
      fields << (q.value(f).isNull() ? QString("-") : q.value(f).toString());
    out << fields.join("/");
  }
  return out;
}
