// A phone typed into an owner's cell or inspector row and left open, then
// the operator's close with a real box: Выход (no platform core running)
// asks about it as the list window's own close does, and each answer does
// what it says: Yes stores it, No gives it up, both end the program; Cancel
// keeps the program running and the editor open, its text and caret as
// they were, so the next key goes on typing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "BoxPrompter.h"
#include "ListHand.h"
#include "RefDbWindow.h"
#include "WaitFor.h"
#include "grid/EditorText.h"
#include "grid/Navigator.h"
#include "uFormat.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

enum class TCloser { List, Exit };

struct TCloseCase {
  const char* name;
  bool inspector;  // typed there, else in the grid's cell
  TCloser by;      // the list window's close, or Действия → Выход
  TModalResult answer;
};

void PrintTo(const TCloseCase& c, std::ostream* os) { *os << c.name; }

class RefCloseBoxTest : public TDbWindowTest<RefCloseBoxTest>,
                        public ::testing::WithParamInterface<TCloseCase> {
 public:
  static constexpr const char* kDatabase = "refclosebox";

 protected:
  void registerForms() override { RegisterReferenceForms(dm_); }
  void prepare() override {
    dm_.Exec(
        "delete from atm_list; delete from atm_owner;"
        "insert into atm_owner (ao_id, name) overriding system value values (1, 'Acme'), "
        "(2, 'Bravo')");
    showMain();
  }
  void TearDown() override {
    setPrompter(&prompter_);
    TDbWindowTest::TearDown();
  }
  std::string storedOwners() {
    return tableRows(dm_.cBase().database(), "select name, phone from atm_owner order by ao_id")
        .join(" ")
        .toStdString();
  }

  TBoxPrompter boxes_{prompter_};
};

TEST_P(RefCloseBoxTest, TheCloseAsksAboutATextLeftOpenAndCancelLeavesItBeingTyped) {
  const TCloseCase& c = GetParam();
  const TListHand owners{openFromMenu<TfRef>("miAtmOwner", "atm_owner")};
  ASSERT_NE(owners.ref, nullptr);
  const QPointer<QLineEdit> line = typeLeftOpen(owners, 2, "phone", "123-45-67", c.inspector);
  ASSERT_FALSE(line.isNull());
  ASSERT_EQ(line->text(), "123-45-67");
  prompter_.answerMessage(c.answer);
  setPrompter(&boxes_);
  QWidget* frame = owners.ref->parentWidget();
  // In the application's loop, as the operator closes: it ends with 0 when
  // the program ends, else the test ends it with 1.
  QTimer::singleShot(0, fMain_.get(), [&] {
    if (c.by == TCloser::Exit)
      fMain_->findChild<QAction*>("miExit")->trigger();
    else
      frame->close();
    if (!fMain_->Closed()) QCoreApplication::exit(1);
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(15000);
  const bool ends = c.by == TCloser::Exit && c.answer != TModalResult::Cancel;
  EXPECT_EQ(QApplication::exec(), ends ? 0 : 1);
  guard.stop();
  setPrompter(&prompter_);
  EXPECT_EQ(prompter_.messageTexts(), QStringList{FormatText(Txt(805), {Txt(106)})});
  EXPECT_EQ(fMain_->Closed(), ends);
  if (c.answer != TModalResult::Cancel) {
    EXPECT_EQ(storedOwners(), c.answer == TModalResult::Yes ? "Acme/- Bravo/123-45-67"
                                                            : "Acme/- Bravo/-");
    return;
  }
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(storedOwners(), "Acme/- Bravo/-");
  ASSERT_FALSE(line.isNull()) << "the editor is still open";
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(line->text(), "123-45-67");
  EXPECT_EQ(line->cursorPosition(), 9);
  // The window manager gives the activation back once the box goes; the
  // offscreen platform does not.
  fMain_->activateWindow();
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == fMain_.get(); }));
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  QTest::keyClick(focused, '8');
  EXPECT_EQ(focused, line.data()) << "the key goes on typing in the editor";
  ASSERT_FALSE(line.isNull());
  EXPECT_EQ(line->text(), "123-45-678");
  owners.press(pg::Navigator::Post);
  EXPECT_EQ(storedOwners(), "Acme/- Bravo/123-45-678");
}

const TCloseCase kCloseCases[] = {
    {"GridExitYes", false, TCloser::Exit, TModalResult::Yes},
    {"GridExitNo", false, TCloser::Exit, TModalResult::No},
    {"GridExitCancel", false, TCloser::Exit, TModalResult::Cancel},
    {"GridListCloseCancel", false, TCloser::List, TModalResult::Cancel},
    {"InspectorExitYes", true, TCloser::Exit, TModalResult::Yes},
    {"InspectorExitNo", true, TCloser::Exit, TModalResult::No},
    {"InspectorExitCancel", true, TCloser::Exit, TModalResult::Cancel},
    {"InspectorListCloseCancel", true, TCloser::List, TModalResult::Cancel},
};

INSTANTIATE_TEST_SUITE_P(Answers, RefCloseBoxTest, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<TCloseCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
