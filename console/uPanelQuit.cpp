#include "uPanelQuit.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

TQuitWatch::TQuitWatch(QObject* parent) : QObject(parent) {
  QCoreApplication::instance()->installEventFilter(this);
}

bool TQuitWatch::eventFilter(QObject* watched, QEvent* e) {
  if (watched == QCoreApplication::instance() && e->type() == QEvent::Quit) {
    quitting_ = true;
    QTimer::singleShot(0, this, [this] { quitting_ = false; });
  }
  return QObject::eventFilter(watched, e);
}

void RestoreMinimizedWindows() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isMinimized()) w->showNormal();
}
