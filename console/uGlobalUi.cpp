// The MDI-child and screen helpers of Glb and CPr, which need widgets and
// so live in console_ui rather than console_core.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "uGlobal.h"
#include "uProc.h"

namespace {

// The main window's MDI area: the first top-level QMainWindow whose central
// widget is one; nullptr before the main window exists.
QMdiArea* mainMdiArea() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<QMainWindow*>(w);
    if (window == nullptr) continue;
    if (auto* area = qobject_cast<QMdiArea*>(window->centralWidget())) return area;
  }
  return nullptr;
}

QMdiSubWindow* subWindowOf(QWidget* form) {
  return qobject_cast<QMdiSubWindow*>(form->parentWidget());
}

void showAsChild(QWidget* form) {
  QMdiArea* area = mainMdiArea();
  QMdiSubWindow* sub = subWindowOf(form);
  if (area != nullptr && sub == nullptr) sub = area->addSubWindow(form);
  QWidget* frame = sub != nullptr ? static_cast<QWidget*>(sub) : form;
  if (frame->isMinimized()) frame->showNormal();
  form->show();
  frame->show();
  // Shown also means in front: a window open behind another active one is
  // activated, as its menu item promises. With none active (the main window
  // in the background) raising it is enough; activating it before its area
  // is active would keep a maximised child's caption out of the main
  // window's title.
  QMdiArea* owner = sub != nullptr ? sub->mdiArea() : nullptr;
  if (owner != nullptr && owner->activeSubWindow() != nullptr && owner->activeSubWindow() != sub)
    owner->setActiveSubWindow(sub);
  else
    frame->raise();
}

// The window a top-level window belongs to, if any.
const QWidget* ownerOf(const QWidget* window) {
  return window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
}

const QScreen* screenOf(const QWidget* window) {
  const QWidget* owner = ownerOf(window);
  return owner != nullptr ? owner->screen() : window->screen();
}

// The window's frame pushed inside its screen's available area; its
// contents smaller when the frame is larger than the area.
void keepInsideScreen(QWidget* window, QRect frame) {
  const QScreen* screen = screenOf(window);
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize size = frame.size().boundedTo(area.size());
  if (size != frame.size()) window->resize(window->size() - (frame.size() - size));
  frame.setSize(size);
  frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - size.width() + 1));
  frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - size.height() + 1));
  // Moved, the place is the window's own: the toolkit centres it no more.
  if (frame.topLeft() != window->frameGeometry().topLeft() || !window->testAttribute(Qt::WA_Moved))
    window->move(frame.topLeft());
}

// The frame is known once the window is on the screen: its place is
// checked again then.
class TFrameCheck : public QObject {
 public:
  TFrameCheck(QWidget* window, QWindow* handle) : QObject(handle), window_(window) {
    handle->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Expose && window_ != nullptr && window_->isVisible()) {
      deleteLater();
      keepInsideScreen(window_, window_->frameGeometry());
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
};

}  // namespace

void Glb::ShowOnScreen(QWidget* window) {
  if (window == nullptr) return;
  // A maximised window has the screen's own place.
  if (!window->isWindow() || window->isMaximized() || window->isFullScreen()) {
    window->show();
    return;
  }
  QRect frame = window->frameGeometry();
  if (!window->testAttribute(Qt::WA_Moved)) {
    // Where it would open: over the middle of its owner, or of the screen.
    if (const QWidget* owner = ownerOf(window))
      frame.moveCenter(owner->frameGeometry().center());
    else if (const QScreen* screen = screenOf(window))
      frame.moveCenter(screen->availableGeometry().center());
  }
  keepInsideScreen(window, frame);
  const bool shown = window->isVisible();
  window->show();
  if (!shown && window->windowHandle() != nullptr) new TFrameCheck(window, window->windowHandle());
}

void Glb::ShowAsMDIChild(QWidget* form) {
  if (form != nullptr) showAsChild(form);
}

void CPr::ShowAsMDIChild(QWidget* form) {
  if (form == nullptr || form->isModal()) return;
  showAsChild(form);
  QMdiArea* area = mainMdiArea();
  if (area == nullptr) return;
  // The area may show a child whose form was hidden; hide it again.
  for (QMdiSubWindow* sub : area->subWindowList())
    if (sub->widget() != nullptr && sub->widget()->isHidden()) sub->hide();
}
