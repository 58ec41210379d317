#include "uFormBroadcast.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QWidget>

#include "uMessages.h"

int PostToAllForms(int msg, quintptr wParam, qintptr lParam) {
  QList<QWidget*> forms;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // Menus, tool tips and other popups are not forms.
    if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
    forms << w;
    // The forms the main window holds in its MDI area are no top-level
    // widgets, and their frames pass no messages on.
    for (QMdiSubWindow* sub : w->findChildren<QMdiSubWindow*>())
      if (sub->widget() != nullptr) forms << sub->widget();
  }
  for (QWidget* w : forms) PostWinMessage(w, msg, wParam, lParam);
  return int(forms.size());
}
