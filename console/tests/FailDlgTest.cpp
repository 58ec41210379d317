// The last-problem dialog as the operator uses it: each button, the action
// list and the requests grid, over a real database.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <utility>

#include "ViewDatabase.h"
#include "WaitFor.h"
#include "uCmd.h"
#include "uAppData.h"
#include "uFailDlg.h"
#include "uPrompter.h"

namespace {

// Takes the place of the panel behind the dialog. It answers the load time and keeps what the
// dialog last reported, so a test reads the outcome from its fields after a click.
class TStubHost : public IFailDlgHost {
 public:
  QDateTime ReferenceLoadTime() const override { return loadTime; }
  // Keeps just the latest value, so a test sees the state after the close, not how often it was
  // switched.
  void SetLoadIndicator(bool on) override { indicator = on; }
  void FocusGrid() override { ++focused; }
  void RowStateChanged(int, const TFailRowState& s) override { state = s; }
  QDateTime loadTime;
  bool indicator = false;
  int focused = 0;
  TFailRowState state;
};

// Where the objects and requests window will be: records the searches.
class TStubRequests : public QWidget, public TFormEntry {
 public:
  // The command is recognised by its class name before the static_cast; any other command goes on
  // to the base class. A RequestKey that is not a number is recorded as 0, because toInt() gives 0
  // then.
  void CmdExec(TCmd& cmd) override {
    if (QString(cmd.ClassName()) != "TCmdReqSearch") return TFormEntry::CmdExec(cmd);
    auto& s = static_cast<TCmdReqSearch&>(cmd);
    searches.push_back({s.AtmKey, s.RequestKey.toInt(), s.WriteFile});
    s.Result = true;
  }
  // Grows over the whole test in call order, so back() is the latest search and size() the number
  // of searches so far.
  std::vector<TShowRequest> searches;
};

// Answers a lookup of "fRequest" with its own requests member and any other name with Result
// false, leaving FoundForm alone. No test hands this window to the dialog, yet the searches are
// expected to arrive here.
class TStubMain : public QWidget, public TFormEntry {
 public:
  TStubMain() { setObjectName("fMain"); }
  void CmdExec(TCmd& cmd) override {
    if (QString(cmd.ClassName()) != "TCmdExecFn") return TFormEntry::CmdExec(cmd);
    auto& fn = static_cast<TCmdExecFn&>(cmd);
    fn.Result = fn.Name == "fRequest";
    if (fn.Result) fn.FoundForm = &requests;
  }
  TStubRequests requests;
};

// Object 1 starts each test with one ended failure, old_, and one open failure, fa_. The dialog is
// created but not set up, so a test can change the rows first and then call setup().
class FailDlgWindow : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    // A fatal failure in the base SetUp returns only from that function. Without this check the
    // lines below would go on without a prepared database.
    if (HasFatalFailure()) return;
    // Empties the log so that logged() counts from zero. A basestate of 1 lets a close run at
    // once; the waiting tests set it to 0 to make the database busy.
    exec("delete from operator_log; delete from fail_close; delete from log_event;"
         "update sys_constant set basestate=1");
    setPrompter(&prompter_);
    atm(1, "ATM 1");
    old_ = failure(1, -600, -500);
    cause(old_, 1, 2, -600, -500);
    fa_ = failure(1, -120, kOpen);
    cause(fa_, 1, 1, -100, kOpen);
    host_.loadTime = at(0);
    dialog_ = std::make_unique<TfFailDlg>(dm_);
    // A short interval gets the waiting tests through their ten checks quickly.
    dialog_->SetWaitInterval(5);
  }
  void TearDown() override {
    // The dialog goes first, while the prompter and the database it was built over still exist.
    // Basestate is put back because a test may end with it at 0, and the prompter is unhooked
    // because prompter_ dies with the fixture.
    dialog_.reset();
    exec("update sys_constant set basestate=1");
    setPrompter(nullptr);
    ViewDatabase::TearDown();
  }
  // Shows failure failId of object 1, whose open failure is openId. Equal ids show the open
  // failure itself; setup(old_, fa_) shows an ended one while another is open.
  void setup(int failId, int openId) {
    TFailRowState s;
    s.FailId = failId;
    s.OpenFailId = openId;
    dialog_->Setup("ATM 1; ", 1, &host_, s);
    dialog_->show();
  }
  // Looks a control up by its object name among all descendants of the dialog. A missing one is
  // reported but null is still returned, since ASSERT cannot be used in a function with a result;
  // callers that go on using it may check with ASSERT_NE.
  template <typename T>
  T* find(const char* name) {
    T* w = dialog_->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QPushButton* button(const char* name) { return find<QPushButton>(name); }
  // Counts the lines of one action over all failures, not just the one shown. Tests that expect 1
  // rely on the log being emptied in SetUp.
  int logged(int action) {
    return scalar(QString("select count(*) from operator_log where oa_id=%1").arg(action)).toInt();
  }

  TScriptedPrompter prompter_;
  TStubHost host_;
  TStubMain main_;
  // Declared after the prompter, host and main window, so it is destroyed before them even if
  // TearDown did not reset it; the dialog is given a pointer to host_.
  std::unique_ptr<TfFailDlg> dialog_;
  int old_ = 0, fa_ = 0;
};

// The steps share one dialog and one failure, and each starts from what the one before left, so
// their order is part of the test.
TEST_F(FailDlgWindow, ButtonsAndFieldsOfTheOpenFailure) {
  setup(fa_, fa_);
  EXPECT_EQ(dialog_->windowTitle(), Txt(460) + ": ATM 1; ");
  EXPECT_TRUE(dialog_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  struct Step {
    const char* action;
    std::function<void()> act;
    std::function<void()> effect;
  };
  auto* type = find<QComboBox>("ivFailType");
  const Step steps[] = {
      {"control-time button", [&] { find<QToolButton>("ivSolveTimeButton")->click(); },
       [&] {
         // The expected text comes from the fixture's clock_, so the button has to take its time
         // from the same clock.
         EXPECT_EQ(find<QLineEdit>("ivSolveTime")->text(),
                   clock_.now().toString("dd.MM.yy hh:mm:ss"));
         EXPECT_TRUE(button("btOk")->isEnabled());
       }},
      {"btOk", [&] { button("btOk")->click(); },
       [&] {
         // One OK has four effects: a log line, a disabled button, the new line in the grid, which
         // was empty before, and the focus handed back to the panel once.
         EXPECT_EQ(logged(TFailDlgLogic::kSolveTime), 1);
         EXPECT_FALSE(button("btOk")->isEnabled());
         EXPECT_EQ(find<QTableWidget>("gvOprLog")->rowCount(), 1);
         EXPECT_EQ(host_.focused, 1);
       }},
      {"failure type then btCancel",
       [&] {
         // Chosen by type id, not by position in the list. Cancel must bring back index 0, the
         // blank entry, because no type has been stored yet.
         type->setCurrentIndex(type->findData(2));
         button("btCancel")->click();
       },
       [&] {
         EXPECT_EQ(type->currentIndex(), 0);
         EXPECT_EQ(logged(TFailDlgLogic::kFailType), 0);
       }},
      {"comment then btOk",
       [&] {
         // The apostrophe is deliberate: put unescaped into an SQL string it would end the string
         // and the write would fail.
         find<QPlainTextEdit>("mComment")->setPlainText("it's the reader");
         button("btOk")->click();
       },
       [&] { EXPECT_EQ(logged(TFailDlgLogic::kComment), 1); }},
      {"failure type then btOk",
       [&] {
         type->setCurrentIndex(type->findData(2));
         button("btOk")->click();
       },
       [&] { EXPECT_EQ(logged(TFailDlgLogic::kFailType), 1); }},
      {"the blank failure type is not a choice", [&] { type->setCurrentIndex(0); },
       [&] {
         // Index 0 is selected but the box returns to type 2, stored by the previous step.
         EXPECT_EQ(type->currentData(), QVariant(2)) << "the chosen type stays";
         EXPECT_FALSE(button("btOk")->isEnabled());
         // click() on a disabled button does nothing in Qt, so the count stays at the 1 from the
         // previous step and ft_id stays 2.
         button("btOk")->click();
         EXPECT_EQ(logged(TFailDlgLogic::kFailType), 1);
         EXPECT_EQ(scalar(QString("select ft_id from fail_atm where fa_id=%1").arg(fa_)).toInt(),
                   2);
       }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    s.act();
    s.effect();
  }
}

TEST_F(FailDlgWindow, TheActionListOffersOnlyChoosableActions) {
  exec(QString("update fail_atm set oa_id=1 where fa_id=%1").arg(fa_));
  setup(fa_, fa_);
  auto* action = find<QComboBox>("ivAction");
  EXPECT_EQ(action->currentText(), "Сбой закрыт вручную") << "a stored action shows its name";
  action->showPopup();
  QStringList offered;
  // The entries are read while the list is open, since that is what the operator is offered. Once
  // it is closed the stored action's name must still be the current text, though it is not among
  // the choices.
  for (int i = 0; i < action->count(); ++i) offered << action->itemText(i);
  action->hidePopup();
  EXPECT_FALSE(offered.contains("Сбой закрыт вручную"));
  EXPECT_TRUE(offered.contains("Вызов инженера"));
  EXPECT_EQ(action->currentText(), "Сбой закрыт вручную");
}

TEST_F(FailDlgWindow, AnEndedFailureDisablesCloseAndRequest) {
  // The object does have an open failure here, so the buttons must follow the failure shown and
  // not the object.
  setup(old_, fa_);
  EXPECT_FALSE(button("btClose")->isEnabled());
  EXPECT_FALSE(button("btRequest")->isEnabled());
  EXPECT_FALSE(find<QComboBox>("ivFailType")->isEnabled());
}

// A failure that has ended takes no edit: comment and action are read-only
// and OK writes nothing into it.
TEST_F(FailDlgWindow, AnEndedFailureTakesNoCommentOrAction) {
  setup(old_, fa_);
  auto* comment = find<QPlainTextEdit>("mComment");
  auto* action = find<QComboBox>("ivAction");
  EXPECT_TRUE(comment->isReadOnly());
  EXPECT_FALSE(action->isEnabled());
  QTest::keyClicks(comment, "typed");
  // setPlainText and the emitted signal below get past the read-only and disabled states, which
  // stop only the operator's own input. OK itself must therefore refuse to write.
  comment->setPlainText("pasted");
  if (action->count() > 1) emit action->activated(1);
  button("btOk")->click();
  EXPECT_EQ(scalar("select count(*) from operator_log").toInt(), 0);
  // A null and an empty comment both read as "", and a null action as "-", so "/-" means neither
  // column was filled. Without coalesce a single null would make the whole result null.
  EXPECT_EQ(scalar(QString("select coalesce(comment, '') || '/' || coalesce(oa_id::text, '-') "
                           "from fail_atm where fa_id=%1")
                       .arg(old_))
                .toString(),
            "/-");
}

// While the request question is open the panel's row follow sets the dialog
// up for another object: the answer makes no request for that one, and the
// operator is told so.
TEST_F(FailDlgWindow, ARequestIsNotMadeForARowSetUpWhileAsking) {
  atm(2, "ATM 2");
  const int other = failure(2, -60, kOpen);
  // Every failure gets a type, so a missing type cannot be the reason why no request is made.
  exec("update fail_atm set ft_id = (select min(ft_id) from fail_type)");
  class TRowFollow : public TScriptedPrompter {
   public:
    std::function<void()> whileAsking;
    TModalResult message(TMsgKind kind, const QString& text, int buttons) override {
      // Runs the hook inside the question, before the answer is returned, as a panel reload would
      // while the box is open. The exchange empties the hook first, so it runs once even if the
      // question comes up again.
      if (text == Txt(463) && whileAsking) std::exchange(whileAsking, nullptr)();
      return TScriptedPrompter::message(kind, text, buttons);
    }
  } asking;
  setPrompter(&asking);
  setup(fa_, fa_);
  asking.whileAsking = [&] {
    TFailRowState s;
    s.FailId = s.OpenFailId = other;
    dialog_->Setup("ATM 2; ", 2, &host_, s);
  };
  asking.answerMessage(TModalResult::Yes);
  button("btRequest")->click();
  // asking is local to this test, so the fixture's prompter has to be back before it goes out of
  // scope.
  setPrompter(&prompter_);
  EXPECT_EQ(asking.messageTexts(), QStringList({Txt(463), Txt(480)}));
  // Neither failure may get a request: not the one the question was about, nor the one now shown.
  EXPECT_EQ(scalar(QString("select count(*) from atm_request where fa_id in (%1, %2)")
                       .arg(fa_)
                       .arg(other))
                .toInt(),
            0);
  EXPECT_EQ(logged(TFailDlgLogic::kRequest), 0);
  EXPECT_TRUE(main_.requests.searches.empty());
  EXPECT_EQ(dialog_->Logic().AcId(), 2) << "the dialog shows the row it was set up for";
}

// The panel reloads while the operator types a comment, and the pending
// edit is saved (461, Yes). The reload follows the rows: the dialog is set
// up for the first row's object, then for the operator's again (or only for
// it). The memo keeps its text and its caret, so the typing goes on where it
// stopped.
TEST_F(FailDlgWindow, ACommentBeingTypedGoesOnAfterAReload) {
  atm(2, "ATM 2");
  const int first = failure(2, -60, kOpen);
  const struct {
    const char* name;
    bool passesFirstRow;
  } cases[] = {{"the reload passes another row", true}, {"the reload stays on the row", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first pass stores its comment in the same failure, so the second has to start from an
    // empty one and from a prompter without old messages.
    exec(QString("update fail_atm set comment=null where fa_id=%1").arg(fa_));
    prompter_.clear();
    setup(fa_, fa_);
    auto* comment = find<QPlainTextEdit>("mComment");
    ASSERT_NE(comment, nullptr);
    comment->setFocus();
    QTest::keyClicks(comment, "checked the cable");
    // Queued before Setup, because the question is asked inside that call.
    prompter_.answerMessage(TModalResult::Yes);
    if (c.passesFirstRow) {
      TFailRowState s;
      s.FailId = s.OpenFailId = first;
      dialog_->Setup("ATM 2; ", 2, &host_, s);
      // The typed text belongs to the failure just left and must not show up on this one.
      EXPECT_EQ(comment->toPlainText(), "");
    }
    TFailRowState own;
    own.FailId = own.OpenFailId = fa_;
    dialog_->Setup("ATM 1; ", 1, &host_, own);
    // Exactly one question in both cases: when another row was passed, the edit was saved there
    // and the return has nothing left to ask about.
    EXPECT_EQ(prompter_.messageTexts(), QStringList{Txt(461)});
    EXPECT_EQ(comment->toPlainText(), "checked the cable");
    // The caret must stand at 17, the length of the text. At 0 the next keys would give "
    // againchecked the cable".
    EXPECT_EQ(comment->textCursor().position(), int(QString("checked the cable").size()));
    QTest::keyClicks(comment, " again");
    button("btOk")->click();
    EXPECT_EQ(scalar(QString("select comment from fail_atm where fa_id=%1").arg(fa_)).toString(),
              "checked the cable again");
  }
}

// Tab in the comment moves on to the next control, as in every memo, and
// types nothing into the comment that OK stores.
TEST_F(FailDlgWindow, TabInTheCommentMovesOnAndTypesNothing) {
  setup(fa_, fa_);
  auto* comment = find<QPlainTextEdit>("mComment");
  ASSERT_NE(comment, nullptr);
  // A widget has the focus only in the active window, and activation arrives through the event
  // loop, hence the wait before typing.
  QApplication::setActiveWindow(dialog_.get());
  comment->setFocus();
  ASSERT_TRUE(waitFor([&] { return comment->hasFocus(); }));
  QTest::keyClicks(comment, "checked");
  // A QPlainTextEdit by default inserts a tab character here, so both the unchanged text and the
  // lost focus are checked.
  QTest::keyClick(comment, Qt::Key_Tab);
  EXPECT_EQ(comment->toPlainText().toStdString(), "checked");
  EXPECT_FALSE(comment->hasFocus());
}

// The database is busy: ten checks, the question, Yes, and the close runs
// at the first check that finds it free; the window answers meanwhile.
TEST_F(FailDlgWindow, CloseWaitsForTheLoaderThenCloses) {
  exec("update sys_constant set basestate=0");
  setup(fa_, fa_);
  prompter_.answerMessage(TModalResult::Yes);  // close it?
  // The end time entered, -10, lies after the failure's start at -120 and its cause's at -100.
  prompter_.answerInput(at(-10).toString("dd.MM.yyyy hh:mm:ss"));
  prompter_.answerMessage(TModalResult::Yes);  // keep waiting?
  button("btClose")->click();
  // The click has returned although the close is not done: the waiting goes on in the event loop,
  // which waitFor lets run.
  EXPECT_TRUE(dialog_->Waiting());
  EXPECT_FALSE(button("btClose")->isEnabled()) << "no second close while waiting";
  // The database is freed only after the question has appeared. Freed sooner, the close could
  // finish without asking it.
  ASSERT_TRUE(waitFor([&] { return prompter_.messageTexts().contains(Txt(230)); }));
  exec("update sys_constant set basestate=1");
  ASSERT_TRUE(waitFor([&] { return !dialog_->Waiting(); }));
  // The failure ends at the time the operator entered, not at the moment the wait was over.
  EXPECT_EQ(scalar(QString("select ed from fail_atm where fa_id=%1").arg(fa_)).toDateTime(),
            at(-10));
  EXPECT_EQ(prompter_.messageTexts().last(), Txt(231));
  EXPECT_FALSE(button("btClose")->isEnabled());
  EXPECT_TRUE(host_.indicator);
  EXPECT_EQ(logged(TFailDlgLogic::kManualClose), 1);
}

TEST_F(FailDlgWindow, NoWaitingWhenTheOperatorStops) {
  exec("update sys_constant set basestate=0");
  setup(fa_, fa_);
  prompter_.answerMessage(TModalResult::Yes);
  prompter_.answerInput(at(-10).toString("dd.MM.yyyy hh:mm:ss"));
  prompter_.answerMessage(TModalResult::No);
  button("btClose")->click();
  // Basestate stays 0 to the end, so only the answer No can have ended the wait. Nothing is logged
  // and the close can be tried again.
  ASSERT_TRUE(waitFor([&] { return !dialog_->Waiting(); }));
  EXPECT_TRUE(prompter_.messageTexts().contains(Txt(230)));
  EXPECT_EQ(logged(TFailDlgLogic::kManualClose), 0);
  EXPECT_TRUE(button("btClose")->isEnabled());
}

TEST_F(FailDlgWindow, RequestButtonsOpenTheObjectsWindow) {
  struct Case {
    const char* action;
    bool writeFile;
  };
  // btRequest has to come first: it creates the request whose id the other two are expected to
  // search for. Each pass calls setup() again because the one before closed the dialog.
  const Case cases[] = {{"btRequest", true}, {"btShowReq", false}, {"double click", false}};
  int arId = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    setup(fa_, fa_);
    const QString a = c.action;
    if (a == "btRequest") {
      // Index 0 is the blank type, so 1 is the first real one.
      find<QComboBox>("ivFailType")->setCurrentIndex(1);
      prompter_.answerMessage(TModalResult::Yes);
      button("btRequest")->click();
      arId = scalar(QString("select ar_id from atm_request where fa_id=%1").arg(fa_)).toInt();
    } else if (a == "btShowReq") {
      button("btShowReq")->click();
    } else {
      auto* grid = find<QTableWidget>("gvReq");
      // The signal is emitted directly for the first row, which holds the request made in the
      // first pass.
      emit grid->cellDoubleClicked(0, 0);
    }
    ASSERT_FALSE(main_.requests.searches.empty());
    const TShowRequest s = main_.requests.searches.back();
    EXPECT_EQ(s.acId, 1);
    EXPECT_EQ(s.arId, arId);
    EXPECT_EQ(s.writeFile, c.writeFile);
    EXPECT_FALSE(dialog_->isVisible()) << "the dialog closes";
  }
  EXPECT_EQ(main_.requests.searches.size(), 3u);
  setup(fa_, fa_);
  EXPECT_FALSE(button("btRequest")->isEnabled()) << "the failure has its request";
}

// The control time typed into its masked editor, as the operator does.
struct TTypedCase {
  const char* name;
  bool ended;           // the dialog shows the object's ended failure
  const char* stored;   // SolveTime before, "" for none
  const char* typed;    // keys typed over the editor's text; nullptr: none
  bool enter;           // Enter in the editor, then nothing else
  const char* written;  // SolveTime after btOk, "" for none
  int logged;           // lines of action 5
  bool refused;         // text 462 was shown
};

// Makes a failed case print its name instead of the raw bytes of the struct.
void PrintTo(const TTypedCase& c, std::ostream* os) { *os << c.name; }

class FailDlgTypedTime : public FailDlgWindow, public ::testing::WithParamInterface<TTypedCase> {};

TEST_P(FailDlgTypedTime, GoesIntoTheFailureOrIsRefused) {
  const TTypedCase& c = GetParam();
  const int fail = c.ended ? old_ : fa_;
  // With nothing stored the column is left null instead of being set to an empty string.
  if (*c.stored != '\0')
    exec(QString("update fail_atm set SolveTime='%1' where fa_id=%2").arg(c.stored).arg(fail));
  setup(fail, fa_);
  auto* edit = find<QLineEdit>("ivSolveTime");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->isReadOnly(), c.ended);
  // nullptr and "" differ: nullptr leaves the editor untouched, while "" deletes its text and so
  // asks for the stored time to be removed.
  if (c.typed != nullptr) {
    edit->setFocus();
    edit->selectAll();
    if (*c.typed == '\0') QTest::keyClick(edit, Qt::Key_Delete);
    // The keys are digits only and the mask supplies the separators: 050326140709 becomes 05.03.26
    // 14:07:09, stored as 2026-03-05 14:07:09.
    QTest::keyClicks(edit, c.typed);
  }
  if (c.enter) {
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(button("btOk")->isEnabled());
    EXPECT_EQ(logged(TFailDlgLogic::kSolveTime), 0) << "Enter only takes the time into the edit";
  }
  button("btOk")->click();
  const QVariant now =
      scalar(QString("select SolveTime from fail_atm where fa_id=%1").arg(fail));
  if (*c.written == '\0')
    EXPECT_TRUE(now.isNull()) << now.toString().toStdString();
  else
    EXPECT_EQ(now.toDateTime(), QDateTime::fromString(c.written, "yyyy-MM-dd hh:mm:ss"));
  // Taking a stored time away is an edit too and logs one line, just as writing one does.
  EXPECT_EQ(logged(TFailDlgLogic::kSolveTime), c.logged);
  const QStringList told = prompter_.messageTexts();
  EXPECT_EQ(!told.isEmpty() && told.front().startsWith(Txt(462) + ": "), c.refused)
      << told.join("|").toStdString();
}

// 310226100000 is 31 February, and 0503 fills only day and month; both are refused and leave the
// column null. In the ended case the same keys as in the first case change nothing.
const TTypedCase kTyped[] = {
    {"ATypedTimeIsWrittenAndLogged", false, "", "050326140709", false, "2026-03-05 14:07:09", 1,
     false},
    {"EnterTakesItAndBtOkPostsIt", false, "", "050326140709", true, "2026-03-05 14:07:09", 1,
     false},
    {"AnImpossibleDateIsRefusedWith462", false, "", "310226100000", false, "", 0, true},
    {"AHalfTypedTimeIsRefusedWith462", false, "", "0503", false, "", 0, true},
    {"ABlankEditorTakesTheControlTimeAway", false, "20260301 08:00:00", "", false, "", 1,
     false},
    {"NothingTypedChangesNothing", false, "20260301 08:00:00", nullptr, false,
     "2026-03-01 08:00:00", 0, false},
    {"AnEndedFailureTakesNoTypedTime", true, "20260301 08:00:00", "050326140709", false,
     "2026-03-01 08:00:00", 0, false},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(FailDlg, FailDlgTypedTime, ::testing::ValuesIn(kTyped),
                         [](const ::testing::TestParamInfo<TTypedCase>& p) {
                           return std::string(p.param.name);
                         });

// A control time typed but not yet taken (the editor still has the focus)
// when the dialog's contents are replaced: by the panel's next row, or by
// the close by hand that ends while the operator types.
struct TPendingCase {
  const char* name;
  bool close;           // the close ends; else the next row comes
  bool processed;       // the failure was processed before (isAction)
  const char* typed;    // keys typed over the editor's text
  TModalResult answer;  // to 461 when it is asked
  bool asked;           // 461 was asked
  bool refused;         // 462 was shown
  const char* written;  // SolveTime afterwards, "" for none
};

void PrintTo(const TPendingCase& c, std::ostream* os) { *os << c.name; }

class FailDlgPendingTime : public FailDlgWindow,
                           public ::testing::WithParamInterface<TPendingCase> {};

TEST_P(FailDlgPendingTime, IsAskedAboutOrWrittenNeverLost) {
  const TPendingCase& c = GetParam();
  if (c.processed) exec(QString("update fail_atm set isAction=1 where fa_id=%1").arg(fa_));
  // A busy database holds the close in its waiting state, which leaves time to type before it
  // ends.
  if (c.close) exec("update sys_constant set basestate=0");
  setup(fa_, fa_);
  if (c.close) {
    prompter_.answerMessage(TModalResult::Yes);  // close it?
    prompter_.answerInput(at(-10).toString("dd.MM.yyyy hh:mm:ss"));
    button("btClose")->click();
    ASSERT_TRUE(dialog_->Waiting());
  }
  auto* edit = find<QLineEdit>("ivSolveTime");
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  // No Enter and no change of focus follow, so the time is still only text in the editor when the
  // contents are replaced.
  QTest::keyClicks(edit, c.typed);
  // Queued for every case, also where asked is false; there the missing 461 among the messages
  // shows that no question came.
  prompter_.answerMessage(c.answer);
  if (c.close) {
    exec("update sys_constant set basestate=1");
    ASSERT_TRUE(waitFor([&] { return !dialog_->Waiting(); }));
    EXPECT_EQ(logged(TFailDlgLogic::kManualClose), 1);
  } else {
    TFailRowState next;
    next.FailId = old_;
    next.OpenFailId = fa_;
    dialog_->Setup("ATM 1; ", 1, &host_, next);
    // The dialog must move on to the next row whatever became of the typed time, even when it was
    // refused.
    EXPECT_EQ(dialog_->Logic().Record().fa_id, old_);
  }
  const QStringList told = prompter_.messageTexts();
  EXPECT_EQ(told.contains(Txt(461)), c.asked) << told.join("|").toStdString();
  // The whole list is searched because a close has already shown its own messages, so 462 need not
  // be the first.
  EXPECT_EQ(std::any_of(told.begin(), told.end(),
                        [](const QString& t) { return t.startsWith(Txt(462) + ": "); }),
            c.refused)
      << told.join("|").toStdString();
  // Reads the failure the time was typed for, which in the next-row cases is no longer the one
  // shown.
  const QVariant now = scalar(QString("select SolveTime from fail_atm where fa_id=%1").arg(fa_));
  if (*c.written == '\0')
    EXPECT_TRUE(now.isNull()) << now.toString().toStdString();
  else
    EXPECT_EQ(now.toDateTime(), QDateTime::fromString(c.written, "yyyy-MM-dd hh:mm:ss"));
  EXPECT_EQ(logged(TFailDlgLogic::kSolveTime), *c.written == '\0' ? 0 : 1);
}

// The processed flag decides whether a close asks. Without it the typed time is written along with
// the close and 461 stays away; with isAction=1 the answer to 461 decides, Yes storing 2026-03-05
// 14:07:09 and No leaving null.
const TPendingCase kPending[] = {
    {"TheNextRowAsksAndWritesOnYes", false, false, "050326140709", TModalResult::Yes, true, false,
     "2026-03-05 14:07:09"},
    {"TheNextRowAsksAndDropsOnNo", false, false, "050326140709", TModalResult::No, true, false,
     ""},
    {"AHalfTypedTimeIsRefusedBeforeTheNextRow", false, false, "0503", TModalResult::Yes, false,
     true, ""},
    {"TheCloseWritesTheTimeWithTheProcessedMark", true, false, "050326140709", TModalResult::Yes,
     false, false, "2026-03-05 14:07:09"},
    {"TheCloseOfAProcessedFailureAsksAndWritesOnYes", true, true, "050326140709",
     TModalResult::Yes, true, false, "2026-03-05 14:07:09"},
    {"TheCloseOfAProcessedFailureAsksAndDropsOnNo", true, true, "050326140709", TModalResult::No,
     true, false, ""},
};

INSTANTIATE_TEST_SUITE_P(FailDlg, FailDlgPendingTime, ::testing::ValuesIn(kPending),
                         [](const ::testing::TestParamInfo<TPendingCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
