// A refused text in the requests window, on X with a window manager: each
// operator action that would take it says so once, and Escape gives it up.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "BoxPrompter.h"
#include "ListHand.h"
#include "RefDbWindow.h"
#include "WaitFor.h"
#include "XScreen.h"
#include "grid/BandedView.h"
#include "grid/EditorText.h"
#include "grid/Messages.h"
#include "grid/VerticalGrid.h"
#include "uGlobal.h"
#include "uRequest.h"

namespace pg = platform::grid;

namespace {

// Real boxes, counted; past a bound no more show (a box that brings the
// next would not end otherwise).
class TCountedBoxes : public TPrompter {
 public:
  explicit TCountedBoxes(TScriptedPrompter& script) : script_(script), boxes_(script) {}
  TModalResult message(TMsgKind kind, const QString& text, int buttons) override {
    ++shown;
    maxDepth = std::max(maxDepth, ++depth_);
    const TModalResult r =
        shown > kBound ? script_.message(kind, text, buttons) : boxes_.message(kind, text, buttons);
    --depth_;
    return r;
  }
  bool input(const QString& c, const QString& p, QString& v, const QString& m) override {
    return script_.input(c, p, v, m);
  }
  std::optional<QString> selectFolder(const QString& s) override { return script_.selectFolder(s); }
  bool showing() const { return depth_ > 0; }

  static constexpr int kBound = 6;
  int shown = 0;
  int maxDepth = 0;

 private:
  TScriptedPrompter& script_;
  TBoxPrompter boxes_;
  int depth_ = 0;
};

class RefusedBoxXTest : public TDbWindowTest<RefusedBoxXTest> {
 public:
  static constexpr const char* kDatabase = "refusedboxx";

 protected:
  void registerForms() override { RegisterRequestForm(dm_); }
  void prepare() override {
    dm_.Exec(
        "delete from operator_log; delete from atm_request; delete from fail_atm;"
        "delete from atm_list; update sys_constant set BaseState=1, LastRequest=null;"
        "insert into atm_list (ac_id, terminal_id, name, bind) values"
        " (11, 'T11', 'A', '20000101'), (22, 'T22', 'B', '20000101'),"
        " (33, 'T33', 'C', '20000101')");
    Globals().RequestFolder = "C:\\Requests";
    QDir(QString::fromStdString(root_.path().string())).mkpath("c/Requests");
    setPrompter(&boxes_);
    showMain(1000);
    fMain_->activateWindow();
    ASSERT_TRUE(waitFor([this] { return QApplication::activeWindow() == fMain_.get(); }));
    ref_ = openFromMenu<TfRef>("miRequest", "fRequest");
    ASSERT_NE(ref_, nullptr);
    ASSERT_TRUE(waitFor([this] { return ref_->logic().qRef().isOpen(); }));
    ASSERT_TRUE(waitFor([this] { return ref_->gv()->hasFocus(); }, 3000));
  }
  void TearDown() override {
    dm_.Exec("delete from atm_list");
    TDbWindowTest::TearDown();
  }
  // Events for a while, as the operator's next step comes later.
  void idle(int ms = 1500) {
    waitFor([] { return false; }, ms);
  }
  void clickCell(QAbstractItemView* v, const QModelIndex& at) {
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(at).center());
  }

  TCountedBoxes boxes_{prompter_};
  TfRef* ref_ = nullptr;
};

TEST_F(RefusedBoxXTest, Inspector) {
  TListHand list{ref_};
  ref_->gv()->setFilterRowVisible(true);
  list.clickRow(0);
  list.openInspector();
  pg::VerticalGrid* vg = ref_->vg();
  const int row = rowOfField(vg, "Bind");
  ASSERT_GE(row, 0);
  clickCell(vg, vg->model()->index(row, 0));
  ASSERT_TRUE(waitFor([vg] { return pg::openEditorOf(vg) != nullptr; }));
  auto* line = qobject_cast<QLineEdit*>(pg::openEditorOf(vg));
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(waitFor([line] { return line->hasFocus(); }));
  line->selectAll();
  xscreen::typeToFocus("15.03");
  xscreen::keyToFocus(Qt::Key_Return);
  idle();
  EXPECT_EQ(boxes_.shown, 1);
  fprintf(stderr, "after Enter: %d boxes, focus %s\n", boxes_.shown,
          QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "-");
  ref_->gv()->setFilterRowVisible(false);
  idle();
  fprintf(stderr, "after hide: %d boxes, focus %s\n", boxes_.shown,
          QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "-");
  openFromMenu<TfRef>("miRequest", "fRequest");
  idle(3000);
  fprintf(stderr, "after menu: %d boxes depth %d, focus %s\n", boxes_.shown, boxes_.maxDepth,
          QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "-");
  EXPECT_LE(boxes_.shown, 2);
}


void report(const char* at, const TCountedBoxes& b, TfRef* ref) {
  QWidget* f = QApplication::focusWidget();
  fprintf(stderr, "%s: %d boxes depth %d, focus %s %s, gv current %d\n", at, b.shown, b.maxDepth,
          f ? f->metaObject()->className() : "-", f ? qPrintable(f->objectName()) : "",
          ref->gv()->currentIndex().row());
}

TEST_F(RefusedBoxXTest, InspectorUnderFilter) {
  TListHand list{ref_};
  ref_->gv()->setFilterRowVisible(true);
  list.clickRow(0);
  list.openInspector();
  pg::VerticalGrid* vg = ref_->vg();
  const int row = rowOfField(vg, "Bind");
  ASSERT_GE(row, 0);
  clickCell(vg, vg->model()->index(row, 0));
  ASSERT_TRUE(waitFor([vg] { return pg::openEditorOf(vg) != nullptr; }));
  auto* line = qobject_cast<QLineEdit*>(pg::openEditorOf(vg));
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(waitFor([line] { return line->hasFocus(); }));
  line->selectAll();
  xscreen::typeToFocus("15.03");
  xscreen::keyToFocus(Qt::Key_Return);
  idle();
  report("after Enter", boxes_, ref_);
  QLineEdit* box = ref_->gv()->filterEdit(list.column("Terminal_id"));
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
  idle(500);
  report("after filter click", boxes_, ref_);
  xscreen::typeToFocus("T22");
  idle();
  report("after filter typed", boxes_, ref_);
  if (qEnvironmentVariableIsSet("CLICKROW")) {
    list.clickRow(0);
    idle(3000);
    report("after click row", boxes_, ref_);
  }
  ref_->gv()->setFilterRowVisible(false);
  idle();
  report("after hide", boxes_, ref_);
  openFromMenu<TfRef>("miRequest", "fRequest");
  idle(3000);
  report("after menu", boxes_, ref_);
  EXPECT_LE(boxes_.shown, 3);
}


TEST_F(RefusedBoxXTest, PickUnderFilter) {
  bool done = false;
  QTimer::singleShot(0, ref_, [&] {
    ASSERT_TRUE(waitFor([this] { return ref_->isActiveWindow(); }, 3000));
    TListHand list{ref_};
    ref_->gv()->setFilterRowVisible(true);
    list.clickRow(0);
    list.openInspector();
    idle(1000);
    pg::VerticalGrid* vg = ref_->vg();
    const int row = rowOfField(vg, "Bind");
    ASSERT_GE(row, 0);
    clickCell(vg, vg->model()->index(row, 0));
    ASSERT_TRUE(waitFor([vg] { return pg::openEditorOf(vg) != nullptr; }));
    auto* line = qobject_cast<QLineEdit*>(pg::openEditorOf(vg));
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(waitFor([line] { return line->hasFocus(); }));
    idle(1000);
    report("before typing", boxes_, ref_);
    line->selectAll();
    xscreen::typeToFocus("15.03");
    xscreen::keyToFocus(Qt::Key_Return);
    idle();
    report("after Enter", boxes_, ref_);
    QLineEdit* box = ref_->gv()->filterEdit(list.column("Terminal_id"));
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    idle(500);
    report("after filter click", boxes_, ref_);
    xscreen::typeToFocus("T22");
    idle();
    report("after filter typed", boxes_, ref_);
    if (qEnvironmentVariableIsSet("CLICKROW")) {
      list.clickRow(0);
      idle(3000);
      report("after click row", boxes_, ref_);
    }
    ref_->gv()->setFilterRowVisible(false);
    idle();
    report("after hide", boxes_, ref_);
    ref_->activateWindow();
    idle(3000);
    report("after activate", boxes_, ref_);
    done = true;
    ref_->EndPick(kMrCancel);
  });
  ref_->CmdModalLookUp(QVariant());
  EXPECT_TRUE(done);
  EXPECT_LE(boxes_.shown, 3);
}

}  // namespace
