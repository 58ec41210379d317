#pragma once
// The console's window messages between its own windows: the codes, and the
// Qt event that carries one (a posted window message of the Windows console
// becomes a posted event). Events are posted on and delivered to objects of
// the GUI thread.

#include <QEvent>
#include <QtGlobal>

class QObject;

namespace WinMsg {
inline constexpr int kUser = 0x400;
inline constexpr int kMsg402 = 0x402;
inline constexpr int kMsg403 = 0x403;  // object list import (wParam <= 0) or removal
inline constexpr int kMsg404 = 0x404;
inline constexpr int kFiltersChanged = 0x40E;
inline constexpr int kOptionsChanged = 0x413;  // windows reread the view settings
inline constexpr int kMsg466 = 0x466;
inline constexpr int kMsg5F5 = 0x5F5;
inline constexpr int kMsg5F6 = 0x5F6;
inline constexpr int kMsg5F7 = 0x5F7;
inline constexpr int kMsgBD0 = 0xBD0;
}  // namespace WinMsg

// One window message: its code and the two pointer-sized arguments.
class TWinMessageEvent : public QEvent {
 public:
  TWinMessageEvent(int msg, quintptr wParam, qintptr lParam)
      : QEvent(eventType()), msg_(msg), wParam_(wParam), lParam_(lParam) {}

  // The registered event type, the same for every message code.
  static QEvent::Type eventType();

  int msg() const { return msg_; }
  quintptr wParam() const { return wParam_; }
  qintptr lParam() const { return lParam_; }

 private:
  int msg_;
  quintptr wParam_;
  qintptr lParam_;
};

// Posts one message to target; Qt owns the event until it is delivered (or
// dropped with a target that is destroyed first).
void PostWinMessage(QObject* target, int msg, quintptr wParam = 0, qintptr lParam = 0);
