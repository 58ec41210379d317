// The MDI-child helpers of Glb and CPr, which need widgets and so live in
// console_ui rather than console_core.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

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

}  // namespace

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
