#include "grid/EditorText.h"

#include <QAbstractSpinBox>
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

}  // namespace platform::grid
