/*
 * Registers one Qt event type on first use and posts window messages as events of that type,
 * ignoring a null target.
 */
#include "uMessages.h"

#include <QCoreApplication>
#include <QObject>

QEvent::Type TWinMessageEvent::eventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void PostWinMessage(QObject* target, int msg, quintptr wParam, qintptr lParam) {
  if (target == nullptr) return;
  QCoreApplication::postEvent(target, new TWinMessageEvent(msg, wParam, lParam));
}
