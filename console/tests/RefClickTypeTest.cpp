// The list grid's click on a cell where the operator types right after it:
// every key reaches the cell's text, whether or not the click still waits
// to open its editor, and a click that waits opens nothing once the row,
// the rows, the focus or the window it was made for have gone. A refused
// text given up under a filter leaves a row in sight focused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "ListHand.h"
#include "RefDbWindow.h"
#include "WaitFor.h"
#include "grid/BandedView.h"
#include "grid/EditorText.h"
#include "grid/Messages.h"
#include "grid/Navigator.h"
#include "uGridTexts.h"
#include "uRef.h"
#include "uRefRcd.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace clicktype {

// Keys typed one by one into whatever holds the focus, as they arrive from
// the keyboard, msPerKey apart.
void typeAtFocus(const QString& text, int msPerKey) {
  for (const QChar c : text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, c.toLatin1(), {}, msPerKey);
  }
}

class RefClickTypeTest : public TDbWindowTest<RefClickTypeTest> {
 public:
  static constexpr const char* kDatabase = "refclicktype";

 protected:
  void registerForms() override { RegisterReferenceForms(dm_); }
  void prepare() override {
    dm_.Exec(
        "delete from atm_list; delete from atm_owner; delete from atm_service_type;"
        "insert into atm_owner (ao_id, name) overriding system value values (1, 'Bank'),"
        " (2, 'Post');"
        "insert into atm_service_type (ast_id, name, arrival, recovery) overriding system value"
        " values (1, 'Fast', 1, 2), (2, 'Slow', 8, 9)");
    showMain();
  }
  void TearDown() override {
    dm_.Exec("delete from atm_owner; delete from atm_service_type");
    TDbWindowTest::TearDown();
  }
  QStringList owners() {
    return tableRows(dm_.cBase().database(), "select name from atm_owner order by ao_id");
  }
};

struct TClickCase {
  const char* name;
  // Clicks on Post's name before the keys (the first makes its row current).
  int clicks;
  int msPerKey;
  bool waitForEditor;  // a pause over the double-click interval first
  bool windowBehind;   // the owners list behind the models list at the click
  const char* stored;
};

void PrintTo(const TClickCase& c, std::ostream* os) { *os << c.name; }

class RefClickKeysTest : public RefClickTypeTest,
                         public ::testing::WithParamInterface<TClickCase> {};

const TClickCase kClickCases[] = {
    {"AnotherRowsCell", 1, 0, false, false, "Bank qwerty"},
    {"CurrentCellKeysAt0ms", 2, 0, false, false, "Bank qwerty"},
    {"CurrentCellKeysAt20ms", 2, 20, false, false, "Bank qwerty"},
    {"CurrentCellKeysAt100ms", 2, 100, false, false, "Bank qwerty"},
    {"CurrentCellKeysAt150ms", 2, 150, false, false, "Bank qwerty"},
    {"CurrentCellOfTheWindowBehind", 2, 0, false, true, "Bank qwerty"},
    // The editor the click opened holds the text, the caret at its end.
    {"CurrentCellThenAPause", 2, 0, true, false, "Bank Postqwerty"},
};

TEST_P(RefClickKeysTest, EveryKeyTypedAfterTheClickIsStored) {
  const TClickCase& c = GetParam();
  const TListHand list{openFromMenu<TfRef>("miAtmOwner", "atm_owner")};
  ASSERT_NE(list.ref, nullptr);
  ASSERT_EQ(list.data().fieldValue("name").toString(), "Bank");
  TfRef* models = nullptr;
  if (c.windowBehind) {
    ASSERT_TRUE(list.click(2));
    models = openFromMenu<TfRef>("miAtmModel", "atm_model");
    ASSERT_NE(models, nullptr);
    ASSERT_TRUE(waitFor([&] { return models->gv()->hasFocus(); }));
  }
  for (int i = c.windowBehind ? 1 : 0; i < c.clicks; ++i) clickCell(*list.ref, 2, "name");
  ASSERT_EQ(list.data().fieldValue("name").toString(), "Post");
  if (c.waitForEditor) {
    // Open, its text as the click left it: unselected, the caret at its end.
    ASSERT_TRUE(waitFor([&] {
      auto* line = qobject_cast<QLineEdit*>(pg::openEditorOf(list.ref->gv()));
      return line != nullptr && !line->hasSelectedText();
    }));
  }
  typeAtFocus("qwerty", c.msPerKey);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  list.press(pg::Navigator::Post);
  EXPECT_EQ(owners().join(" ").toStdString(), c.stored);
  EXPECT_EQ(prompter_.messageTexts(), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Clicks, RefClickKeysTest, ::testing::ValuesIn(kClickCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A click on the focused row's cell, then before its editor opens one of
// the things that free, move or take what it would open: the interval run
// out, the click opens nothing and takes nothing.
struct TPendingCase {
  const char* name;
  std::function<void(const TListHand& list, TDbWindowTest<RefClickTypeTest>& test)> meanwhile;
  int refusals;  // the boxes shown meanwhile: the refused text's
};

void PrintTo(const TPendingCase& c, std::ostream* os) { *os << c.name; }

class RefPendingClickTest : public RefClickTypeTest,
                            public ::testing::WithParamInterface<TPendingCase> {
 public:
  // What the test's fixture keeps to itself, for the table's rows.
  static TfRef* openModels(TDbWindowTest<RefClickTypeTest>& t) {
    return static_cast<RefPendingClickTest&>(t).openFromMenu<TfRef>("miAtmModel", "atm_model");
  }
};

const TPendingCase kPendingCases[] = {
    {"ARefusedTextInTheInspector",
     [](const TListHand& list, auto&) {
       list.openInspector();
       typeCell(list.ref->vg(), "Arrival", "99999999999", Qt::Key_Return);
     },
     1},
    {"TheRecordEditorForAnotherWindow",
     [](const TListHand&, auto& t) {
       const TListHand models{RefPendingClickTest::openModels(t)};
       ASSERT_NE(models.ref, nullptr);
       models.openRecordEditor();
     },
     0},
    {"TheWindowClosed", [](const TListHand& list, auto&) { list.ref->close(); }, 0},
};

TEST_P(RefPendingClickTest, AClickWaitingToEditOpensNothingOnceItsCellIsGone) {
  const TPendingCase& c = GetParam();
  const TListHand list{openFromMenu<TfRef>("miAtmServiceType", "atm_service_type")};
  ASSERT_NE(list.ref, nullptr);
  pg::BandedView* gv = list.ref->gv();
  clickCell(*list.ref, 2, "Name");
  clickCell(*list.ref, 2, "Name");
  ASSERT_FALSE(gv->editing()) << "the click waits for a second one";
  c.meanwhile(list, *this);
  if (HasFatalFailure()) return;
  const bool typing = list.data().typing();
  EXPECT_FALSE(waitFor([&] { return gv->editing(); }, 2 * QApplication::doubleClickInterval()));
  EXPECT_EQ(list.data().typing(), typing) << "nothing opened or taken over the data set";
  QStringList told;
  for (int i = 0; i < c.refusals; ++i) told << pg::message(pg::Message::InvalidInput);
  EXPECT_EQ(prompter_.messageTexts(), told);
}

INSTANTIATE_TEST_SUITE_P(Meanwhile, RefPendingClickTest, ::testing::ValuesIn(kPendingCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A refused text typed for Slow, a filter that hides Slow and keeps Fast,
// Escape on the grid: the grid focuses Fast, as the filter alone does, and
// the data set stands on it.
enum class TRefusedIn { Inspector, RecordEditor };
const char* nameOf(TRefusedIn in) { return in == TRefusedIn::Inspector ? "Inspector" : "RecordEditor"; }
void PrintTo(TRefusedIn in, std::ostream* os) { *os << nameOf(in); }

class RefRefusedFilterTest : public RefClickTypeTest,
                             public ::testing::WithParamInterface<TRefusedIn> {};

TEST_P(RefRefusedFilterTest, GivenUpUnderAFilterItLeavesARowInSightFocused) {
  const TListHand list{openFromMenu<TfRef>("miAtmServiceType", "atm_service_type")};
  ASSERT_NE(list.ref, nullptr);
  ASSERT_TRUE(list.click(2));
  pg::VerticalGrid* rows = nullptr;
  if (GetParam() == TRefusedIn::Inspector) {
    list.openInspector();
    rows = list.ref->vg();
  } else {
    TfRefRcd* editor = list.openRecordEditor();
    ASSERT_NE(editor, nullptr);
    rows = editor->vg();
  }
  typeCell(rows, "Arrival", "99999999999", Qt::Key_Return);
  ASSERT_EQ(prompter_.messageTexts(), QStringList{pg::message(pg::Message::InvalidInput)});
  list.filter("Name", "Fa");
  QCoreApplication::processEvents();
  list.key(Qt::Key_Escape);
  QCoreApplication::processEvents();
  const int fast = list.data().locate({1});
  EXPECT_FALSE(list.data().typing());
  EXPECT_EQ(list.data().current(), fast);
  EXPECT_EQ(list.model().focusedRecord(), fast);
  EXPECT_EQ(list.ref->gv()->currentIndex().row(), list.model().rowOfRecord(fast));
  EXPECT_EQ(prompter_.messageTexts().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Views, RefRefusedFilterTest,
                         ::testing::Values(TRefusedIn::Inspector, TRefusedIn::RecordEditor),
                         [](const auto& p) { return std::string(nameOf(p.param)); });

}  // namespace clicktype
