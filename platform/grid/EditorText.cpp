#include "grid/EditorText.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "grid/DataSet.h"

namespace platform::grid {

void keepTextUnselected(QWidget* editor) {
  QLineEdit* line = qobject_cast<QLineEdit*>(editor);
  if (line == nullptr)
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) line = spin->findChild<QLineEdit*>();
  if (line == nullptr) return;
  // After the view's own select-all on opening; a key that opened the
  // editor has been typed by then and stays where it went.
  QTimer::singleShot(0, line, [line] {
    if (line->isModified()) return;
    line->deselect();
    // A masked editor's end lies past its blanks, where nothing is typed.
    if (line->inputMask().isEmpty())
      line->end(false);
    else
      line->home(false);
  });
}

QWidget* openEditorOf(const QAbstractItemView* view) {
  const QRect cell = view->visualRect(view->currentIndex());
  for (QWidget* w : view->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w->isVisible() && (w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()) ||
                           w->geometry().intersects(cell)))
      return w;
  return nullptr;
}

bool keepsTyping(DataSet* ds, const QModelIndex& current, const QModelIndex& to) {
  if (ds == nullptr || !ds->typing() || (to.isValid() && to == current)) return false;
  return !ds->takeTyped();
}

QModelIndex movedTo(DataSet* ds, const QModelIndex& current, const QModelIndex& to) {
  if (!to.isValid() || to == current || keepsTyping(ds, current, to)) return current;
  return to;
}

bool cancelsRecord(const QKeyEvent* e, DataSet* ds) {
  if (e->key() != Qt::Key_Escape || e->modifiers() != Qt::NoModifier) return false;
  if (ds == nullptr) return false;
  if (ds->isBrowse()) {
    // An editor left open in another view (a refused text keeps its own
    // when the focus leaves) is given up, as Escape in it would.
    if (!ds->typing()) return false;
    ds->giveUpTyped();
    return true;
  }
  ds->cancel();
  return true;
}

}  // namespace platform::grid
