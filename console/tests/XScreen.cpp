#include "XScreen.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace xscreen {
namespace {

xcb_connection_t* connection() {
  static xcb_connection_t* c = [] {
    xcb_connection_t* made = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(made) != 0) {
      xcb_disconnect(made);
      return static_cast<xcb_connection_t*>(nullptr);
    }
    return made;
  }();
  return c;
}

xcb_window_t root() {
  return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

xcb_atom_t atom(const char* name) {
  auto* reply = xcb_intern_atom_reply(
      connection(), xcb_intern_atom(connection(), 0, uint16_t(strlen(name)), name), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t a = reply->atom;
  free(reply);
  return a;
}

std::vector<std::uint32_t> windowList(xcb_window_t w, const char* property) {
  std::vector<std::uint32_t> out;
  if (connection() == nullptr) return out;
  auto* reply = xcb_get_property_reply(
      connection(),
      xcb_get_property(connection(), 0, w, atom(property), XCB_ATOM_WINDOW, 0, 4096), nullptr);
  if (reply == nullptr) return out;
  if (reply->format == 32) {
    const auto* ids = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    out.assign(ids, ids + xcb_get_property_value_length(reply) / 4);
  }
  free(reply);
  return out;
}

}  // namespace

bool windowManagerRunning() {
  if (connection() == nullptr) return false;
  const std::vector<std::uint32_t> check = windowList(root(), "_NET_SUPPORTING_WM_CHECK");
  // The window manager names its check window on that window itself.
  return !check.empty() && windowList(check.front(), "_NET_SUPPORTING_WM_CHECK") == check;
}

std::vector<std::uint32_t> stacking() {
  if (connection() == nullptr) return {};
  return windowList(root(), "_NET_CLIENT_LIST_STACKING");
}

int stackPlace(const QWidget* widget) {
  const QWidget* top = widget->window();
  if (top->windowHandle() == nullptr) return -1;
  const auto id = std::uint32_t(top->windowHandle()->winId());
  const std::vector<std::uint32_t> order = stacking();
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == id) return int(i);
  return -1;
}

bool activeWindowIs(const QWidget* widget) {
  const QWidget* top = widget->window();
  if (connection() == nullptr || top->windowHandle() == nullptr) return false;
  const std::vector<std::uint32_t> active = windowList(root(), "_NET_ACTIVE_WINDOW");
  return !active.empty() && active.front() == std::uint32_t(top->windowHandle()->winId());
}

bool keyToFocus(Qt::Key key, Qt::KeyboardModifiers mods) {
  QWindow* window = QGuiApplication::focusWindow();
  if (window == nullptr) return false;
  QTest::keyClick(window, key, mods);
  return true;
}

bool typeToFocus(const QString& latin1Text) {
  for (const QChar c : latin1Text) {
    QWindow* window = QGuiApplication::focusWindow();
    if (window == nullptr) return false;
    QTest::keyClick(window, c.toLatin1());
  }
  return true;
}

}  // namespace xscreen
