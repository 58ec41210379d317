#pragma once
// Test helpers for the tests on a real X display with a window manager:
// what the X server says about the console's windows, read over the
// tests' own connection (never from Qt, whose view is what is tested), and
// keys given as X gives them, to the window that has the X focus. GUI
// thread.

#include <QString>
#include <Qt>
#include <cstdint>
#include <vector>

class QWidget;

namespace xscreen {

// A window manager runs on the display (_NET_SUPPORTING_WM_CHECK).
bool windowManagerRunning();
// The managed windows from bottom to top (_NET_CLIENT_LIST_STACKING).
std::vector<std::uint32_t> stacking();
// The place of widget's top-level window in the stacking; -1 while the
// window manager does not list it.
int stackPlace(const QWidget* widget);
// The window manager has made widget's top-level window the active one
// (_NET_ACTIVE_WINDOW), and so stacked it as it stacks the active window.
bool activeWindowIs(const QWidget* widget);
// Key presses and releases to the window that has the keyboard
// (QGuiApplication::focusWindow, which follows X's FocusIn), as Qt routes
// X's keys there; false when no window has it and the keys went nowhere.
bool keyToFocus(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);
bool typeToFocus(const QString& latin1Text);

}  // namespace xscreen
