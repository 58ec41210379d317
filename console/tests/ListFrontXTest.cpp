// How a list window comes to the front, on X with a window manager, where
// the activation and the focus are the display's: the widget that has the
// keyboard afterwards and where the keys typed then land.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionComplex>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <functional>
#include <vector>

#include "BoxPrompter.h"
#include "ListHand.h"
#include "RefDbWindow.h"
#include "WaitFor.h"
#include "XScreen.h"
#include "grid/BandedView.h"
#include "grid/Navigator.h"
#include "grid/VerticalGrid.h"
#include "uGlobal.h"
#include "uRef.h"
#include "uRequest.h"

namespace pg = platform::grid;

namespace {

class ListFrontXTest;

struct TFrontCase {
  const char* name;
  // Brings a window to the front as the operator does; the widget that
  // should have the keyboard then (nullptr: none of a list window).
  std::function<QWidget*(ListFrontXTest& t)> bring;
};

void PrintTo(const TFrontCase& c, std::ostream* os) { *os << c.name; }

class ListFrontXTest : public TDbWindowTest<ListFrontXTest>,
                       public ::testing::WithParamInterface<TFrontCase> {
 public:
  static constexpr const char* kDatabase = "listfrontx";

  TfRef* open(const char* item, const char* form) {
    auto* ref = openFromMenu<TfRef>(item, form);
    EXPECT_NE(ref, nullptr) << item;
    if (ref != nullptr) {
      EXPECT_TRUE(waitFor([ref] { return ref->logic().qRef().isOpen(); })) << item;
      opened_.push_back(ref);
    }
    return ref;
  }
  TfRef* owners() { return open("miAtmOwner", "atm_owner"); }
  TfRef* models() { return open("miAtmModel", "atm_model"); }
  TfRef* objects(const char* item = "miRequest") { return open(item, "fRequest"); }
  // The list window in front, settled, its grid as the keyboard's place.
  static QWidget* gridOf(TfRef* ref) { return ref != nullptr ? ref->gv() : nullptr; }

  // A click on the close button of the window's frame: in the main
  // window's menu bar while the window is maximised, else on its title bar.
  static void clickFrameClose(TfRef* ref) {
    auto* sub = qobject_cast<QMdiSubWindow*>(ref->parentWidget());
    ASSERT_NE(sub, nullptr);
    auto* main = qobject_cast<QMainWindow*>(sub->window());
    QMenuBar* bar = main != nullptr ? main->menuBar() : nullptr;
    QWidget* controls = bar != nullptr ? bar->cornerWidget(Qt::TopRightCorner) : nullptr;
    if (sub->isMaximized() && controls != nullptr && controls->isVisible()) {
      QStyleOptionComplex opt;
      opt.initFrom(controls);
      opt.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton |
                        QStyle::SC_MdiCloseButton;
      const QRect r = controls->style()->subControlRect(QStyle::CC_MdiControls, &opt,
                                                        QStyle::SC_MdiCloseButton, controls);
      QTest::mouseClick(controls, Qt::LeftButton, {}, r.center());
    } else {
      QStyleOptionTitleBar opt;
      opt.initFrom(sub);
      opt.subControls = QStyle::SC_TitleBarCloseButton;
      opt.titleBarFlags = sub->windowFlags();
      opt.rect = QRect(0, 0, sub->width(),
                       sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub));
      const QRect r = sub->style()->subControlRect(QStyle::CC_TitleBar, &opt,
                                                   QStyle::SC_TitleBarCloseButton, sub);
      QTest::mouseClick(sub, Qt::LeftButton, {}, r.center());
    }
    ASSERT_TRUE(waitFor([sub] { return !sub->isVisible(); })) << "the frame's close hides it";
  }
  // Ctrl+Tab as the operator types it: Ctrl held over the Tab.
  static void ctrlTab() {
    QWindow* w = QGuiApplication::focusWindow();
    ASSERT_NE(w, nullptr);
    QTest::keyPress(w, Qt::Key_Control);
    QTest::keyClick(w, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(w, Qt::Key_Control);
  }

  TScriptedPrompter& script() { return prompter_; }

  std::vector<TfRef*> opened_;
  TBoxPrompter boxes_{prompter_};

 protected:
  void registerForms() override {
    RegisterReferenceForms(dm_);
    RegisterRequestForm(dm_);
  }
  void prepare() override {
    dm_.Exec(
        "delete from operator_log; delete from atm_request; delete from fail_atm;"
        "delete from atm_list; delete from atm_model; delete from atm_owner;"
        "update sys_constant set BaseState=1, LastRequest=null;"
        "insert into atm_model (am_id, name) values (1, 'Alpha'), (2, 'Beta'), (3, 'Gamma');"
        "insert into atm_owner (ao_id, name) values (1, 'Bank'), (2, 'Post'), (3, 'Shop');"
        "insert into atm_list (ac_id, terminal_id, name, am_id, bind) values"
        " (11, 'T11', 'A', 1, '20000101'), (22, 'T22', 'B', 2, '20000101'),"
        " (33, 'T33', 'C', 2, '20000101')");
    Globals().RequestFolder = "C:\\Requests";
    setPrompter(&boxes_);
    showMain(1000);
    fMain_->activateWindow();
    ASSERT_TRUE(waitFor([this] { return QApplication::activeWindow() == fMain_.get(); }));
  }
  void TearDown() override {
    dm_.Exec("delete from atm_list; delete from atm_owner");
    TDbWindowTest::TearDown();
  }
};

// The current rows of every list window's grid and inspector, as the keys
// would move them.
std::vector<int> currentRows(const std::vector<TfRef*>& windows) {
  std::vector<int> rows;
  for (TfRef* ref : windows)
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(ref->gv()),
                                 static_cast<QAbstractItemView*>(ref->vg())})
      rows.push_back(v->currentIndex().row());
  return rows;
}

QString nameOf(const QWidget* w) {
  if (w == nullptr) return "none";
  QString name = w->objectName();
  for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
    if (dynamic_cast<const TfRef*>(p) != nullptr) return p->objectName() + "." + name;
  return name;
}

TEST_P(ListFrontXTest, TheKeyboardIsInTheWindowInFront) {
  QWidget* expected = GetParam().bring(*this);
  if (HasFatalFailure()) return;
  // Where the keyboard settles once the window is up.
  waitFor(
      [&] {
        QWidget* f = QApplication::focusWidget();
        return expected != nullptr ? f == expected : f == nullptr || f->isVisible();
      },
      3000);
  QCoreApplication::processEvents();
  QWidget* focused = QApplication::focusWidget();
  if (expected != nullptr) {
    EXPECT_EQ(nameOf(focused).toStdString(), nameOf(expected).toStdString());
  }
  EXPECT_TRUE(focused == nullptr || focused->isVisible())
      << "a hidden window holds the focus: " << nameOf(focused).toStdString();

  // An arrow down moves the row of the widget in front, and nothing else.
  const std::vector<int> before = currentRows(opened_);
  xscreen::keyToFocus(Qt::Key_Down);
  QCoreApplication::processEvents();
  const std::vector<int> after = currentRows(opened_);
  for (size_t w = 0; w < opened_.size(); ++w) {
    QAbstractItemView* views[] = {opened_[w]->gv(), opened_[w]->vg()};
    for (size_t v = 0; v < 2; ++v) {
      const size_t i = 2 * w + v;
      const bool landed = after[i] != before[i];
      EXPECT_EQ(landed, views[v] == expected) << "the arrow in " << nameOf(views[v]).toStdString()
                                              << ": row " << before[i] << " to " << after[i];
    }
  }
}

// A delete asked about in the window, answered No, or refused with a box.
QWidget* afterABox(ListFrontXTest& t, bool inUse) {
  TfRef* ref = inUse ? t.models() : t.owners();
  if (ref == nullptr) return nullptr;
  TListHand hand{ref};
  hand.clickRow(0);
  t.script().answerMessage(TModalResult::No);
  hand.press(pg::Navigator::Delete);
  EXPECT_EQ(t.script().messageTexts().size(), 1u);
  return ref->gv();
}

const TFrontCase kFrontCases[] = {
    {"TheFirstFromTheMenu", [](ListFrontXTest& t) { return ListFrontXTest::gridOf(t.owners()); }},
    {"TheFirstFromTheToolButton",
     [](ListFrontXTest& t) { return ListFrontXTest::gridOf(t.objects("tbRequest")); }},
    {"TheMenuItemOfAWindowOpenBehind",
     [](ListFrontXTest& t) {
       t.objects();
       t.owners();
       return ListFrontXTest::gridOf(t.objects());
     }},
    {"CtrlTab",
     [](ListFrontXTest& t) -> QWidget* {
       TfRef* objects = t.objects();
       t.owners();
       ListFrontXTest::ctrlTab();
       return ListFrontXTest::gridOf(objects);
     }},
    {"TheControlLastUsedInItComesBack",
     [](ListFrontXTest& t) -> QWidget* {
       TfRef* owners = t.owners();
       if (owners == nullptr) return nullptr;
       TListHand{owners}.openInspector();
       pg::VerticalGrid* vg = owners->vg();
       QTest::mouseClick(vg->viewport(), Qt::LeftButton, {},
                         vg->visualRect(vg->model()->index(0, 0)).center());
       EXPECT_TRUE(waitFor([vg] { return vg->hasFocus(); }));
       QCoreApplication::processEvents();  // the operator's next step comes later
       t.models();
       t.owners();
       return vg;
     }},
    {"TheWindowInFrontClosedWithOneLeft",
     [](ListFrontXTest& t) -> QWidget* {
       TfRef* owners = t.owners();
       TfRef* models = t.models();
       if (models == nullptr) return nullptr;
       ListFrontXTest::clickFrameClose(models);
       return ListFrontXTest::gridOf(owners);
     }},
    {"TheWindowInFrontClosedWithNoneLeft",
     [](ListFrontXTest& t) -> QWidget* {
       TfRef* owners = t.owners();
       if (owners != nullptr) ListFrontXTest::clickFrameClose(owners);
       return nullptr;
     }},
    {"TheDeleteQuestionAnsweredNo", [](ListFrontXTest& t) { return afterABox(t, false); }},
    {"TheBoxOfARecordInUse", [](ListFrontXTest& t) { return afterABox(t, true); }},
};

INSTANTIATE_TEST_SUITE_P(Front, ListFrontXTest, ::testing::ValuesIn(kFrontCases),
                         [](const ::testing::TestParamInfo<TFrontCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
