#include "uPanelQuit.h"

#include <QApplication>
#include <QWidget>

void RestoreMinimizedWindows() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isMinimized()) w->showNormal();
}
