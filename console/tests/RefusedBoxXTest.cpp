// A refused text in the requests window's inspector, on X with a window
// manager, where every box takes the activation and gives it back, and the
// window puts its focus back where it belongs: each operator action that
// would take the text says so once, and Escape gives it up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

#include "BoxPrompter.h"
#include "ListHand.h"
#include "RefDbWindow.h"
#include "WaitFor.h"
#include "XScreen.h"
#include "grid/BandedView.h"
#include "grid/EditorText.h"
#include "grid/VerticalGrid.h"
#include "uGlobal.h"
#include "uRequest.h"

namespace pg = platform::grid;

namespace {

// Real boxes, counted with how deep they nest; past a bound they are only
// counted, not shown, so that a box that brings the next one still ends.
class TCountedBoxes : public TPrompter {
 public:
  explicit TCountedBoxes(TScriptedPrompter& script) : script_(script), boxes_(script) {}
  TModalResult message(TMsgKind kind, const QString& text, int buttons) override {
    ++shown;
    deepest = std::max(deepest, ++depth_);
    const TModalResult r = shown > kBound ? script_.message(kind, text, buttons)
                                          : boxes_.message(kind, text, buttons);
    --depth_;
    return r;
  }
  bool input(const QString& c, const QString& p, QString& v, const QString& m) override {
    return script_.input(c, p, v, m);
  }
  std::optional<QString> selectFolder(const QString& s) override { return script_.selectFolder(s); }
  bool showing() const { return depth_ > 0; }

  static constexpr int kBound = 8;
  int shown = 0;
  int deepest = 0;

 private:
  TScriptedPrompter& script_;
  TBoxPrompter boxes_;
  int depth_ = 0;
};

struct TRefusedCase {
  const char* name;
  bool pick;  // the window shown as a pick window of its own, else in the main window
};

void PrintTo(const TRefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedBoxXTest : public TDbWindowTest<RefusedBoxXTest>,
                        public ::testing::WithParamInterface<TRefusedCase> {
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
  }
  void TearDown() override {
    dm_.Exec("delete from atm_list");
    TDbWindowTest::TearDown();
  }
  // The window settled after a step: its focus where it goes, no box up.
  // A box that follows another would show within the wait's tail.
  void settle() {
    waitFor([this] { return !boxes_.showing() && ref_->isActiveWindow(); }, 3000);
    waitFor([this] { return boxes_.showing(); }, 700);
    waitFor([this] { return !boxes_.showing(); }, 3000);
  }
  static void clickAt(QAbstractItemView* v, const QModelIndex& at) {
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(at).center());
  }
  void steps();

  TCountedBoxes boxes_{prompter_};
  TfRef* ref_ = nullptr;
};

void RefusedBoxXTest::steps() {
  const TListHand list{ref_};
  pg::DataSet& ds = list.data();
  ASSERT_TRUE(waitFor([this] { return ref_->gv()->hasFocus(); }, 3000));
  ref_->gv()->setFilterRowVisible(true);
  list.clickRow(0);
  list.openInspector();
  settle();
  pg::VerticalGrid* vg = ref_->vg();
  const int bind = rowOfField(vg, "Bind");
  ASSERT_GE(bind, 0);
  clickAt(vg, vg->model()->index(bind, 0));
  ASSERT_TRUE(waitFor([vg] { return pg::openEditorOf(vg) != nullptr; }));
  auto* line = qobject_cast<QLineEdit*>(pg::openEditorOf(vg));
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(waitFor([line] { return line->hasFocus(); }));
  line->selectAll();
  ASSERT_TRUE(xscreen::typeToFocus("15.03"));
  xscreen::keyToFocus(Qt::Key_Return);
  settle();
  ASSERT_EQ(boxes_.shown, 1) << "Enter";
  ASSERT_EQ(pg::openEditorOf(vg), line) << "a refused text keeps its editor";

  // A filter hides the record: the grid has no current cell.
  QLineEdit* filter = ref_->gv()->filterEdit(list.column("Terminal_id"));
  ASSERT_NE(filter, nullptr);
  QTest::mouseClick(filter, Qt::LeftButton, {}, filter->rect().center());
  ASSERT_TRUE(waitFor([filter] { return filter->hasFocus(); }));
  ASSERT_TRUE(xscreen::typeToFocus("T22"));
  settle();
  ASSERT_FALSE(ref_->gv()->currentIndex().isValid());
  const struct {
    const char* action;
    std::function<void()> act;
    int boxes;  // the box the action says, if any
  } actions[] = {
      {"a click on a row of the grid", [&] { list.clickRow(0); }, 1},
      {"the filter row hidden", [&] { ref_->gv()->setFilterRowVisible(false); }, 0},
      {"the window brought up again",
       [&] {
         if (GetParam().pick)
           ref_->activateWindow();
         else
           openFromMenu<TfRef>("miRequest", "fRequest");
       },
       0},
      {"a click on another row", [&] { list.clickRow(1); }, 1},
  };
  int boxes = boxes_.shown;
  for (const auto& a : actions) {
    SCOPED_TRACE(a.action);
    a.act();
    settle();
    boxes += a.boxes;
    ASSERT_EQ(boxes_.shown, boxes) << "one box per action";
    ASSERT_EQ(boxes_.deepest, 1) << "a box opened inside another";
    EXPECT_EQ(pg::openEditorOf(vg), line) << "a refused text keeps its editor";
    EXPECT_TRUE(ds.typing());
  }
  // Escape where the keys are gives the text up, saying nothing.
  xscreen::keyToFocus(Qt::Key_Escape);
  settle();
  EXPECT_FALSE(ds.typing()) << "Escape did not give the text up";
  EXPECT_EQ(pg::openEditorOf(vg), nullptr);
  EXPECT_EQ(boxes_.shown, boxes);
}

TEST_P(RefusedBoxXTest, EachActionSaysItOnceAndEscapeGivesTheTextUp) {
  if (!GetParam().pick) return steps();
  // The pick runs its own loop: the steps run in it, and end it.
  bool ran = false;
  QTimer::singleShot(0, ref_, [&] {
    if (waitFor([this] { return ref_->isActiveWindow(); }, 3000)) steps();
    ran = true;
    ref_->EndPick(kMrCancel);
  });
  ref_->CmdModalLookUp(QVariant());
  EXPECT_TRUE(ran);
}

const TRefusedCase kRefusedCases[] = {
    {"InTheMainWindow", false},
    {"AsAPickWindow", true},
};

INSTANTIATE_TEST_SUITE_P(Refused, RefusedBoxXTest, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<TRefusedCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
