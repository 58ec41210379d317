/*
 * Checks how window messages travel and how forms become MDI children. The message tests post to
 * probes, flush Qt's event queue by hand and then read what arrived. The MDI tests run both
 * ShowAsMDIChild helpers, from Glb and CPr, against a main window that the fixture builds anew for
 * each test. A last test stands outside that fixture, so that no main window is there to take the
 * form.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>
#include <memory>
#include <vector>

#include "MessageProbe.h"
#include "uFormBroadcast.h"
#include "uGlobal.h"
#include "uMessages.h"
#include "uProc.h"

namespace {

TEST(WinMessages, APostedMessageArrivesWithItsArguments) {
  TMessageProbe probe;
  PostWinMessage(&probe, WinMsg::kMsg403, 17, -5);
  EXPECT_TRUE(probe.received.empty()) << "posted, not sent";
  // No event loop runs in the test, so the queue is flushed by hand; before this call the probe
  // must still be empty.
  QCoreApplication::sendPostedEvents(&probe);
  ASSERT_EQ(probe.received.size(), 1u);
  // The literal pins the number behind kMsg403, as 0x40E does for kFiltersChanged in the next
  // test, so renumbering either constant fails here.
  EXPECT_EQ(probe.received[0].msg, 0x403);
  EXPECT_EQ(probe.received[0].wParam, 17u);
  EXPECT_EQ(probe.received[0].lParam, -5);
}

TEST(WinMessages, PostToAllFormsReachesEveryTopLevelWidgetAndMdiForm) {
  TMessageProbe shown;
  TMessageProbe hidden;
  QWidget child(&shown);  // not a form of its own
  shown.show();
  QMainWindow main;
  auto* area = new QMdiArea(&main);
  main.setCentralWidget(area);
  auto* inArea = new TMessageProbe;
  auto* hiddenInArea = new TMessageProbe;
  area->addSubWindow(inArea)->show();
  area->addSubWindow(hiddenInArea)->hide();
  main.show();
  const int posted = PostToAllForms(WinMsg::kFiltersChanged, 2, 3);
  QCoreApplication::sendPostedEvents();
  // The five are the two top-level probes, the main window and the two forms in the area. The
  // bound is a minimum because other top-level widgets may exist in the process.
  EXPECT_GE(posted, 5);
  for (TMessageProbe* p : {&shown, &hidden, inArea, hiddenInArea}) {
    ASSERT_EQ(p->count(0x40E), 1);
    EXPECT_EQ(p->received[0].wParam, 2u);
    EXPECT_EQ(p->received[0].lParam, 3);
  }
}

class MdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_.setCentralWidget(area_);
    main_.show();
  }
  QMainWindow main_;
  // Must stay declared after main_, whose address the initialiser passes as parent; main_ then
  // owns the area and deletes it.
  QMdiArea* area_ = new QMdiArea(&main_);
};

TEST_F(MdiTest, GlbMakesTheFormAChildAndShowsItNormal) {
  auto* form = new QWidget;
  QMdiSubWindow* sub = area_->addSubWindow(form);
  sub->showMinimized();
  Glb::ShowAsMDIChild(form);
  EXPECT_FALSE(sub->isMinimized());
  EXPECT_TRUE(form->isVisible());

  auto* loose = new QWidget;
  Glb::ShowAsMDIChild(loose);
  ASSERT_NE(qobject_cast<QMdiSubWindow*>(loose->parentWidget()), nullptr);
  EXPECT_EQ(area_->subWindowList().size(), 2);
  EXPECT_TRUE(loose->isVisible());
}

// A window already open behind another comes to the front, maximised or
// not, through either helper.
TEST_F(MdiTest, ShowingAChildOpenBehindAnotherBringsItToTheFront) {
  for (const bool maximized : {false, true}) {
    for (void (*showAsChild)(QWidget*) : {&Glb::ShowAsMDIChild, &CPr::ShowAsMDIChild}) {
      SCOPED_TRACE(maximized ? "maximised" : "normal");
      auto* behind = new QWidget;
      auto* front = new QWidget;
      showAsChild(behind);
      showAsChild(front);
      QMdiSubWindow* behindSub = qobject_cast<QMdiSubWindow*>(behind->parentWidget());
      ASSERT_NE(behindSub, nullptr);
      if (maximized) behindSub->showMaximized();
      // Makes sure the subwindow under test is not active already; otherwise the checks after the
      // second showAsChild call would pass even if it did nothing.
      area_->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(front->parentWidget()));
      ASSERT_NE(area_->activeSubWindow(), behindSub);

      showAsChild(behind);
      EXPECT_EQ(area_->activeSubWindow(), behindSub);
      EXPECT_EQ(area_->subWindowList(QMdiArea::StackingOrder).last(), behindSub);
      // A subwindow owns the form inside it, so deleting the two subwindows frees both forms and
      // leaves the area empty for the next pass.
      delete behindSub;
      delete front->parentWidget();
    }
  }
}

TEST_F(MdiTest, CPrHidesChildrenWhoseFormIsHiddenAndSkipsModalForms) {
  auto* hiddenForm = new QWidget;
  QMdiSubWindow* hiddenSub = area_->addSubWindow(hiddenForm);
  hiddenSub->show();
  hiddenForm->hide();
  auto* form = new QWidget;
  CPr::ShowAsMDIChild(form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(hiddenSub->isVisible());

  auto* modal = new QWidget;
  modal->setWindowModality(Qt::ApplicationModal);
  CPr::ShowAsMDIChild(modal);
  EXPECT_EQ(modal->parentWidget(), nullptr);
  EXPECT_FALSE(modal->isVisible());
  // The skipped form was given no parent, so the test still owns it.
  delete modal;
}

TEST(MdiWithoutMainWindow, TheFormIsShownOnItsOwn) {
  QWidget form;
  Glb::ShowAsMDIChild(&form);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.isWindow());
}

}  // namespace
