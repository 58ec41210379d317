// Two list windows in the main window where the operator uses them: after
// the main window loses its activation and gets it back (a delete's box in
// one, another window activated), the keys typed in the other window stay
// there and the focus settles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <functional>

#include "BoxPrompter.h"
#include "ListHand.h"
#include "RefDbWindow.h"
#include "WaitFor.h"
#include "grid/BandedView.h"
#include "grid/Navigator.h"
#include "uGridTexts.h"
#include "uRef.h"
#include "ui18n.h"

namespace pg = platform::grid;

namespace {

// Focus changes while a spell of events runs.
class TFocusCount {
 public:
  TFocusCount() {
    connection_ = QObject::connect(qApp, &QApplication::focusChanged, qApp,
                                   [this](QWidget*, QWidget*) { ++changes_; });
  }
  ~TFocusCount() { QObject::disconnect(connection_); }
  int changes() const { return changes_; }

 private:
  QMetaObject::Connection connection_;
  int changes_ = 0;
};

// Runs the events for ms milliseconds: long enough for a focus that goes
// round between windows to show itself.
void spendEvents(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

enum class TBox { None, InUse, DeleteQuestion };

QStringList askedTexts(TBox box) {
  switch (box) {
    case TBox::None: return {};
    case TBox::InUse: return {Txt(892)};
    case TBox::DeleteQuestion: return {GridText(TGridText::GridDeleteQuestion)};
  }
  return {};
}

struct TFocusCase {
  const char* name;
  // What takes the main window's activation away and gives it back, done
  // in the model list.
  std::function<void(const TListHand& models, TScriptedPrompter& script)> away;
  TBox asked;          // the box it showed
  QStringList models;  // atm_model afterwards
};

void PrintTo(const TFocusCase& c, std::ostream* os) { *os << c.name; }

class RefFocusTest : public TDbWindowTest<RefFocusTest>,
                     public ::testing::WithParamInterface<TFocusCase> {
 public:
  static constexpr const char* kDatabase = "reffocus";

 protected:
  void registerForms() override { RegisterReferenceForms(dm_); }
  void prepare() override {
    dm_.Exec(
        "delete from atm_list; delete from atm_model; delete from atm_owner;"
        "insert into atm_model (am_id, name) values (1, 'Alpha'), (2, 'Beta');"
        "insert into atm_list (ac_id, name, am_id) values (100, 'first', 1);"
        "insert into atm_owner (ao_id, name) values (1, 'Bank'), (2, 'Post')");
    setPrompter(&boxes_);
    showMain();
  }
  void TearDown() override {
    dm_.Exec("delete from atm_list; delete from atm_owner");
    TDbWindowTest::TearDown();
  }

  TBoxPrompter boxes_{prompter_};
};

TEST_P(RefFocusTest, KeysTypedInTheOtherWindowStayThereAfterTheMainWindowComesBack) {
  const TFocusCase& c = GetParam();
  const TListHand owners{openFromMenu<TfRef>("miAtmOwner", "atm_owner")};
  ASSERT_NE(owners.ref, nullptr);
  const TListHand models{openFromMenu<TfRef>("miAtmModel", "atm_model")};
  ASSERT_NE(models.ref, nullptr);
  ASSERT_TRUE(waitFor([&] { return models.ref->gv()->hasFocus(); }));

  TFocusCount focus;
  c.away(models, prompter_);
  // The window manager gives the activation back once the box goes; the
  // offscreen platform does not.
  fMain_->activateWindow();
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == fMain_.get(); }));
  // The owners window brought up by its menu item, which activates its
  // sub-window as a click on its frame does.
  ASSERT_EQ(openFromMenu<TfRef>("miAtmOwner", "atm_owner"), owners.ref);
  auto* sub = qobject_cast<QMdiSubWindow*>(owners.ref->parentWidget());
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->mdiArea()->activeSubWindow(), sub);
  spendEvents(200);
  // The owner's person cell, clicked and typed into where the keys go.
  const int column = owners.ref->gv()->viewColumn(owners.column("person"));
  ASSERT_GE(column, 0);
  const QModelIndex cell = owners.ref->gv()->model()->index(0, column);
  QTest::mouseClick(owners.ref->gv()->viewport(), Qt::LeftButton, {},
                    owners.ref->gv()->visualRect(cell).center());
  for (const char ch : {'a', 'b', 'c'}) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, ch);
    spendEvents(50);
  }
  owners.clickRow(1);
  spendEvents(300);
  EXPECT_LE(focus.changes(), 20) << "the focus settles";
  EXPECT_EQ(tableRows(dm_.cBase().database(), "select ao_id, person from atm_owner order by ao_id")
                .join(" ")
                .toStdString(),
            "1/abc 2/-");
  EXPECT_EQ(prompter_.messageTexts().join(" | ").toStdString(),
            askedTexts(c.asked).join(" | ").toStdString());
  EXPECT_EQ(tableRows(dm_.cBase().database(), "select am_id, name from atm_model order by am_id")
                .join(" ")
                .toStdString(),
            c.models.join(" ").toStdString());
}

const TFocusCase kFocusCases[] = {
    {"TheBoxOfARecordInUse",
     [](const TListHand& m, TScriptedPrompter&) {
       ASSERT_TRUE(m.click(1));
       m.press(pg::Navigator::Delete);
     },
     TBox::InUse,
     {"1/Alpha", "2/Beta"}},
    {"TheDeleteQuestionAnsweredYes",
     [](const TListHand& m, TScriptedPrompter& script) {
       ASSERT_TRUE(m.click(2));
       script.answerMessage(TModalResult::Yes);
       m.press(pg::Navigator::Delete);
     },
     TBox::DeleteQuestion,
     {"1/Alpha"}},
    {"TheDeleteQuestionAnsweredNo",
     [](const TListHand& m, TScriptedPrompter& script) {
       ASSERT_TRUE(m.click(2));
       script.answerMessage(TModalResult::No);
       m.press(pg::Navigator::Delete);
     },
     TBox::DeleteQuestion,
     {"1/Alpha", "2/Beta"}},
    {"AnotherWindowActivatedAndThenTheMainWindow",
     [](const TListHand& m, TScriptedPrompter&) {
       QWidget other;
       other.resize(200, 100);
       other.show();
       other.activateWindow();
       ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &other; }));
       other.hide();
       QWidget* main = m.ref->window();
       main->activateWindow();
       ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == main; }));
     },
     TBox::None,
     {"1/Alpha", "2/Beta"}},
};

INSTANTIATE_TEST_SUITE_P(Away, RefFocusTest, ::testing::ValuesIn(kFocusCases),
                         [](const ::testing::TestParamInfo<TFocusCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
