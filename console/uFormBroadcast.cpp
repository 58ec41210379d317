#include "uFormBroadcast.h"

#include <QApplication>
#include <QWidget>

#include "uMessages.h"

int PostToAllForms(int msg, quintptr wParam, qintptr lParam) {
  int posted = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // Menus, tool tips and other popups are not forms.
    if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
    PostWinMessage(w, msg, wParam, lParam);
    ++posted;
  }
  return posted;
}
