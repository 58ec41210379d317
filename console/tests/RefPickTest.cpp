// The modal pick of list windows where the operator uses it: another window
// asks a reference window for a pick (as the control panel does), the
// operator ends it with a button or by closing it, and the window goes back
// into the main window; a lookup editor with an editor form picks its value
// through that window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "RefDbWindow.h"
#include "grid/BandedView.h"
#include "grid/LookupCombo.h"
#include "uCmd.h"
#include "uGlobal.h"
#include "uRef.h"
#include "WaitFor.h"

namespace pg = platform::grid;

namespace {

void click(TfRef* ref, const char* button) { ref->findChild<QPushButton*>(button)->click(); }

class RefPickTest : public TRefDbWindowTest {
 protected:
  // What the operator does once the pick window is up; the window and what
  // it showed are kept for the test.
  void whilePicking(TfRef* ref, std::function<void(TfRef*)> act) {
    QTimer::singleShot(0, ref, [this, ref, act] {
      pickWasModal_ = ref->isWindow() && ref->isModal();
      buttonsShown_ = ref->findChild<QPushButton*>("btOk")->isVisible();
      focusedOnKey_ = ref->logic().gv().focusedRecord() >= 0
                          ? ref->logic().qRef().value(ref->logic().gv().focusedRecord(), 0)
                          : QVariant();
      act(ref);
    });
  }

  bool pickWasModal_ = false;
  bool buttonsShown_ = false;
  QVariant focusedOnKey_;
};

struct PickAction {
  const char* name;
  QVariant key;
  std::function<void(TfRef*)> act;
  int modalResult;
  QVariantList keys;
};

class RefPickActions : public RefPickTest, public ::testing::WithParamInterface<PickAction> {};

TEST_P(RefPickActions, ThePickEndsAsTheOperatorSaysAndTheWindowGoesBack) {
  const PickAction& c = GetParam();
  TfRef* ref = models();
  ASSERT_NE(ref, nullptr);
  auto* sub = qobject_cast<QMdiSubWindow*>(ref->parentWidget());
  ASSERT_NE(sub, nullptr);
  whilePicking(ref, c.act);
  TCmdModalLookUp cmd(fMain_.get(), c.key);
  ref->CmdExec(cmd);
  EXPECT_TRUE(cmd.Result) << cmd.ErrorText.toStdString();
  EXPECT_TRUE(pickWasModal_);
  EXPECT_TRUE(buttonsShown_) << "the operator confirms a pick with the buttons";
  if (c.key.toInt() != 0) {
    EXPECT_EQ(focusedOnKey_, c.key) << "the pick stands on the key";
  }
  EXPECT_EQ(cmd.ModalResult, c.modalResult);
  EXPECT_EQ(cmd.Keys, c.keys);
  // Back in the main window as it was, its buttons hidden again.
  EXPECT_EQ(ref->parentWidget(), sub);
  EXPECT_FALSE(ref->isModal());
  EXPECT_TRUE(ref->findChild<QWidget*>("plBtm")->isHidden());
}

INSTANTIATE_TEST_SUITE_P(
    Actions, RefPickActions,
    ::testing::Values(
        PickAction{"OkOnTheKey", 3, [](TfRef* r) { click(r, "btOk"); }, kMrOk, {3}},
        PickAction{"OkOnAnotherRow", 3,
                   [](TfRef* r) {
                     r->logic().gv().clearSelection();
                     r->logic().gv().focusRecord(r->logic().qRef().locate({1}));
                     click(r, "btOk");
                   },
                   kMrOk, {1}},
        // The control panel asks with key 0: a plain pick list.
        PickAction{"KeyZeroPicksTheFocusedRow", 0,
                   [](TfRef* r) { click(r, "btOk"); }, kMrOk, {1}},
        PickAction{"Cancel", 2, [](TfRef* r) { click(r, "btCancel"); }, kMrCancel,
                   {}},
        PickAction{"LeaveShown", 2, [](TfRef* r) { click(r, "btLeaveShow"); },
                   kMrCancel, {}},
        PickAction{"ClosedByTheFrame", 2, [](TfRef* r) { r->close(); }, kMrCancel, {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RefPickTest, ThePickByFieldReturnsTheAskedValues) {
  TfRef* ref = models();
  ASSERT_NE(ref, nullptr);
  whilePicking(ref, [](TfRef* r) { click(r, "btOk"); });
  TCmdModalLookUpExt cmd(fMain_.get(), "beta", "Name", {"Name", "", "nosuch"});
  ref->CmdExec(cmd);
  ASSERT_TRUE(cmd.Result) << cmd.ErrorText.toStdString();
  EXPECT_EQ(cmd.ModalResult, kMrOk);
  ASSERT_EQ(cmd.Values.size(), 1);
  EXPECT_EQ(cmd.Values[0].value(0).toString(), "Beta");
  EXPECT_EQ(cmd.Values[0].value(1).toInt(), 2);
  EXPECT_FALSE(cmd.Values[0].value(2).isValid());
}

TEST_F(RefPickTest, TheLeaveButtonKeepsTheListOnScreen) {
  TfRef* ref = models();
  ASSERT_NE(ref, nullptr);
  ref->close();
  auto* sub = qobject_cast<QMdiSubWindow*>(ref->parentWidget());
  ASSERT_TRUE(sub->isHidden());
  whilePicking(ref, [](TfRef* r) { click(r, "btLeaveShow"); });
  TCmdModalLookUp cmd(fMain_.get(), 1);
  ref->CmdExec(cmd);
  EXPECT_EQ(cmd.ModalResult, kMrCancel);
  ASSERT_TRUE(waitFor([&] { return sub->isVisible(); })) << "the hidden list comes on screen";
  EXPECT_FALSE(sub->isMaximized());
}

// An object list whose model column picks through the model window.
TEST_F(RefPickTest, ALookUpWithAnEditorFormPicksThroughThatWindow) {
  auto* objects = new TfRef(dm_, "objects", "Objects", "select ac_id, name, am_id from atm_list",
                            "", "order by ac_id",
                            {"ac_id,Id,0", "name,Name", "am_id,Model,1,1,lpModel,name"},
                            {"lpModel~select am_id, name from atm_model~atm_model"}, false);
  std::unique_ptr<TfRef> owner(objects);
  Glb::ShowAsMDIChild(objects);
  QCoreApplication::processEvents();
  ASSERT_FALSE(objects->InitPending());
  const int col = objects->logic().gv().columnIndex("am_id");
  EXPECT_EQ(objects->logic().gv().displayText(0, col), "Beta");
  TfRef* modelsWindow = models();
  ASSERT_NE(modelsWindow, nullptr);
  pg::BandedView* gv = objects->gv();
  gv->setFocus();
  const QModelIndex cell = gv->model()->index(0, gv->viewColumn(col));
  gv->setCurrentIndex(cell);
  gv->edit(cell);
  auto* combo = gv->viewport()->findChild<pg::LookupCombo*>();
  ASSERT_NE(combo, nullptr);
  whilePicking(modelsWindow, [](TfRef* r) {
    r->logic().gv().clearSelection();
    r->logic().gv().focusRecord(r->logic().qRef().locate({3}));
    click(r, "btOk");
  });
  combo->showPopup();
  EXPECT_TRUE(pickWasModal_);
  EXPECT_EQ(focusedOnKey_.toInt(), 2) << "the pick starts on the cell's value";
  EXPECT_EQ(objects->logic().qRef().fieldValue("am_id").toInt(), 3);
  EXPECT_EQ(objects->logic().gv().displayText(0, col), "Gamma");
  EXPECT_TRUE(prompter_.messageTexts().isEmpty()) << prompter_.messageTexts().join("|").toStdString();
}

}  // namespace
