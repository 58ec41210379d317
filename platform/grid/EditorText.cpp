#include "grid/EditorText.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

namespace platform::grid {

void keepTextUnselected(QWidget* editor) {
  QLineEdit* line = qobject_cast<QLineEdit*>(editor);
  if (line == nullptr)
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) line = spin->findChild<QLineEdit*>();
  if (line == nullptr) return;
  // After the view's own select-all on opening.
  QTimer::singleShot(0, line, [line] {
    line->deselect();
    line->end(false);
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

}  // namespace platform::grid
