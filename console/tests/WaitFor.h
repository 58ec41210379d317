#pragma once
// Test helper: runs the GUI thread's events until a condition holds or a
// time-out passes, for what arrives through the event loop.

#include <QCoreApplication>
#include <QElapsedTimer>

// False on time-out.
template <typename F>
bool waitFor(F done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}
