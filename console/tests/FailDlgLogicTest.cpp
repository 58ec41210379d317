// The last-problem dialog's rules over a real database: edits and their log
// lines, new requests, and the manual close with its time bounds, written
// whole or not at all.
#include <QSqlRecord>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <utility>

#include "ClientZone.h"
#include "ViewDatabase.h"
#include "ado/Connection.h"
#include "uFailDlgLogic.h"
#include "uPrompter.h"

namespace {

// Takes the window's place. It keeps the last value of each call, and counts the focus calls so
// that a test can compare before and after.
class TRecordingHost : public IFailDlgHost {
 public:
  QDateTime ReferenceLoadTime() const override { return loadTime; }
  void SetLoadIndicator(bool on) override { indicator = on; }
  void FocusGrid() override { ++focused; }
  // A later call overwrites the earlier one, so the tests see the state after the last change.
  void RowStateChanged(int acId, const TFailRowState& s) override {
    changedAc = acId;
    state = s;
  }
  QDateTime loadTime;
  bool indicator = false;
  int focused = 0;
  int changedAc = 0;
  TFailRowState state;
};

class FailDlgLogicTest : public ViewDatabase {
 protected:
  void SetUp() override {
    ViewDatabase::SetUp();
    // A fatal failure in the base set-up returns only from that function, so without this check
    // the statements below would run without a usable database.
    if (HasFatalFailure()) return;
    // One test makes closes fail with this trigger. It is dropped here and again in TearDown, so
    // that it cannot reach another test.
    exec("delete from operator_log; delete from fail_close; delete from log_event;"
         "drop trigger if exists refuse_close on fail_close;");
    // The prompter is installed by pointer but belongs to the fixture, so TearDown takes it back
    // before the member is destroyed.
    setPrompter(&prompter_);
    // The apostrophe makes each log line written under this login a check of the quoting too.
    Globals().UserName = "o'brien";
    host_.loadTime = at(0);
  }
  void TearDown() override {
    exec("drop trigger if exists refuse_close on fail_close");
    setPrompter(nullptr);
    ViewDatabase::TearDown();
  }
  // Object 1 with an open failure from -120 min: causes from -100 and -60,
  // a device from -50 on the second; a closed failure before it; object 2
  // with an open failure of its own.
  void openFailure() {
    atm(1, "ATM 1");
    atm(2, "ATM 2");
    old_ = failure(1, -600, -500);
    cause(old_, 1, 2, -600, -500);
    fa_ = failure(1, -120, kOpen);
    fc1_ = cause(fa_, 1, 1, -100, -80);
    fc2_ = cause(fa_, 1, 3, -60, kOpen);
    // Both devices hang on the open second cause. Device 20 is open from -50, the latest begin of
    // the failure, and device 21 has already ended, so a close must change the first and leave the
    // second.
    exec(QString("insert into fail_device (fc_id, ac_id, ht_id, bd, ed) values (%1, 1, 20, %2, %3),"
                 " (%1, 1, 21, %4, %5)")
             .arg(fc2_)
             .arg(ts(-50), ts(kOpen), ts(-58), ts(-55)));
    other_ = failure(2, -90, kOpen);
    cause(other_, 2, 1, -90, kOpen);
    // One row for each object, so that a close of object 1 can be seen to leave the row of object
    // 2.
    exec("insert into log_event (ac_id, date, code) values (1, " + ts(-10) + ", 'x'), (2, " +
         ts(-10) + ", 'y')");
  }
  // failId is the failure the dialog shows, openId the one its grid row holds as open. A test
  // calls this again after changing rows by SQL, so that the logic reads them afresh.
  void setup(int acId, int failId, int openId) {
    TFailRowState s;
    s.FailId = failId;
    s.OpenFailId = openId;
    logic_.Setup("ATM; ", acId, &host_, s);
  }
  // Everything a close may change, as one text.
  QString snapshot() {
    // Each query has a fixed order, so two texts are equal when the rows are. Rows of other
    // objects are included, so a change that strays to them shows as well.
    QSqlQuery q(dm_.cBase().database());
    QString out;
    for (const char* sql :
         {"select fa_id, ed from fail_atm order by fa_id", "select fc_id, ed from fail_cause order by fc_id",
          "select fc_id, ht_id, ed from fail_device order by fc_id, ht_id",
          "select ac_id, code from log_event order by ac_id", "select fa_id from fail_close",
          "select fa_id, oa_id from operator_log order by ol_id"}) {
      EXPECT_TRUE(q.exec(sql));
      while (q.next())
        for (int i = 0; i < q.record().count(); ++i) out += q.value(i).toString() + ";";
      out += "\n";
    }
    return out;
  }

  TScriptedPrompter prompter_;
  // Declared before logic_, which goes on calling it after Setup, so it is destroyed after logic_.
  TRecordingHost host_;
  TFailDlgLogic logic_{dm_};
  int old_ = 0, fa_ = 0, fc1_ = 0, fc2_ = 0, other_ = 0;
};

TEST_F(FailDlgLogicTest, EndedFailureIsReadOnlyAndTheOpenOneIsNot) {
  openFailure();
  // An unfinished request of the ended failure, which the request list of the open one must show
  // later.
  exec(QString("insert into atm_request (ac_id, fa_id) values (1, %1)").arg(old_));
  // Editing needs the shown failure to be the row's open one. The pair old_ and fa_ is read-only,
  // and so is fa_ with 0, although fa_ is still open in the database.
  struct Case {
    const char* name;
    int failId, openId;
    bool readOnly, canRequest;
  } cases[] = {
      {"ended", old_, fa_, true, false},
      {"open", fa_, fa_, false, true},
      {"no open failure in the row", fa_, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setup(1, c.failId, c.openId);
    EXPECT_EQ(logic_.ReadOnly(), c.readOnly);
    EXPECT_EQ(logic_.CanClose(), !c.readOnly);
    EXPECT_EQ(logic_.CanRequest(), c.canRequest);
  }
  exec(QString("insert into atm_request (ac_id, fa_id) values (1, %1)").arg(fa_));
  setup(1, fa_, fa_);
  EXPECT_FALSE(logic_.CanRequest()) << "the failure already has a request";
  // Fatal, because the next line uses the position of the failure's own request as an index into
  // this list.
  ASSERT_EQ(logic_.Requests().size(), 2u) << "its own and the object's unfinished one";
  EXPECT_TRUE(logic_.Requests()[size_t(logic_.RequestOfFailure())].isLastFail);
}

TEST_F(FailDlgLogicTest, EachEditIsLoggedWithItsPost) {
  openFailure();
  struct Case {
    const char* name;
    std::function<void(TFailDlgLogic&)> edit;
    int action;
    QString comment;
  };
  // Three edits are logged under fixed codes with the new value as the comment. A chosen action is
  // logged under its own number, here 7, with no comment.
  const Case cases[] = {
      {"control time", [this](TFailDlgLogic& l) { l.SetSolveTime(at(30)); },
       TFailDlgLogic::kSolveTime, at(30).toString("dd.MM.yyyy hh:mm:ss")},
      {"failure type", [](TFailDlgLogic& l) { l.SetFailType(3); }, TFailDlgLogic::kFailType,
       "Сбой связи"},
      {"chosen action", [](TFailDlgLogic& l) { l.SetAction(7); }, 7, ""},
      {"comment with an apostrophe", [](TFailDlgLogic& l) { l.SetComment("it's fixed"); },
       TFailDlgLogic::kComment, "it's fixed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the log is emptied, so the queries below meet a single row. The failure keeps the edits
    // of the earlier cases.
    exec("delete from operator_log");
    setup(1, fa_, fa_);
    // The host lives through all the cases, so the focus calls are compared as a difference.
    const int focused = host_.focused;
    c.edit(logic_);
    // A setter only opens the edit; it stays pending until Post ends it.
    ASSERT_TRUE(logic_.Editing());
    logic_.Post();
    EXPECT_FALSE(logic_.Editing());
    EXPECT_EQ(scalar("select count(*) from operator_log").toInt(), 1);
    EXPECT_EQ(scalar("select oa_id from operator_log").toInt(), c.action);
    // The coalesce lets the case without a comment match whether the column holds null or an empty
    // text.
    EXPECT_EQ(scalar("select coalesce(comment, '') from operator_log").toString(), c.comment);
    EXPECT_EQ(scalar("select userlogin from operator_log").toString(), "o'brien");
    EXPECT_EQ(scalar(QString("select isaction from fail_atm where fa_id=%1").arg(fa_)).toInt(), 1);
    EXPECT_TRUE(host_.state.isAction);
    EXPECT_EQ(host_.focused, focused + 1);
    // The logic's own list must have the new line without another Setup.
    EXPECT_EQ(logic_.OprLog().size(), 1u);
  }
  EXPECT_EQ(scalar(QString("select comment from fail_atm where fa_id=%1").arg(fa_)).toString(),
            "it's fixed");
}

TEST_F(FailDlgLogicTest, ANewRequestTakesItsIdFromTheInsert) {
  openFailure();
  setup(1, fa_, fa_);
  // Without a failure type: text 464 and no request.
  prompter_.answerMessage(TModalResult::Yes);
  EXPECT_FALSE(logic_.NewRequest().has_value());
  EXPECT_EQ(prompter_.messageTexts().last(), Txt(464));
  EXPECT_EQ(scalar("select count(*) from atm_request").toInt(), 0);
  // Another object's request made meanwhile does not confuse the id.
  exec(QString("insert into atm_request (ac_id, fa_id) values (2, %1)").arg(other_));
  // The type is left unposted on purpose: NewRequest has to take the pending edit into account.
  logic_.SetFailType(1);
  prompter_.answerMessage(TModalResult::Yes);
  const auto shown = logic_.NewRequest();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->arId,
            scalar(QString("select ar_id from atm_request where fa_id=%1").arg(fa_)).toInt());
  EXPECT_TRUE(shown->writeFile);
  const QDateTime in =
      scalar(QString("select indate from atm_request where ar_id=%1").arg(shown->arId)).toDateTime();
  // The log comment is N, the request's id and its time to the minute. Request 7 made at 14:05 on
  // 29 June 2026 would read "N7 29.06.2026 14:05". The time is read back from the row, so both
  // must show the same moment.
  EXPECT_EQ(scalar("select comment from operator_log where oa_id=2").toString(),
            QString("N%1 ").arg(shown->arId) + in.toString("dd.MM.yyyy hh:mm"));
  // Action 2 marks a new request, on the failure itself as well as in the log.
  EXPECT_EQ(scalar(QString("select oa_id from fail_atm where fa_id=%1").arg(fa_)).toInt(), 2);
  EXPECT_FALSE(logic_.CanRequest());
  // Asked again: the request that exists, no file.
  const auto again = logic_.NewRequest();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->arId, shown->arId);
  EXPECT_FALSE(again->writeFile);
}

// Another console makes the failure's request while question 463 is open:
// Yes writes no second request and shows that one, with no file; a pending
// edit is still posted.
TEST_F(FailDlgLogicTest, ARequestMadeElsewhereWhileAskingIsShownNotMadeAgain) {
  openFailure();
  // Written before Setup so that NewRequest gets as far as question 463; without a type it would
  // stop at text 464.
  exec(QString("update fail_atm set ft_id=1 where fa_id=%1").arg(fa_));
  platform::ado::Connection other;
  QString error;
  ASSERT_TRUE(other.open(database_->connectionString(), &error)) << error.toStdString();
  class TOtherConsole : public TScriptedPrompter {
   public:
    std::function<void()> whileAsking;
    TModalResult message(TMsgKind kind, const QString& text, int buttons) override {
      // The exchange empties the hook before running it, so it runs once even if the question came
      // again. It runs before the scripted Yes is returned, which puts the insert between question
      // and answer.
      if (text == Txt(463) && whileAsking) std::exchange(whileAsking, nullptr)();
      return TScriptedPrompter::message(kind, text, buttons);
    }
  } asking;
  setPrompter(&asking);
  setup(1, fa_, fa_);
  logic_.SetComment("asked for");
  int theirs = 0;
  asking.whileAsking = [&] {
    // A second connection outside any transaction, so the row is committed at once and the logic
    // can see it when it continues.
    QSqlQuery q(other.database());
    // A fatal check inside the lambda returns only from the lambda. theirs then stays 0, and the
    // check after NewRequest stops the test.
    ASSERT_TRUE(q.exec(QString("insert into atm_request (ac_id, fa_id, indate, isnofail)"
                               " values (1, %1, localtimestamp, 0) returning ar_id")
                           .arg(fa_)) &&
                q.next())
        << q.lastError().text().toStdString();
    theirs = q.value(0).toInt();
  };
  asking.answerMessage(TModalResult::Yes);
  const auto shown = logic_.NewRequest();
  // Put back ahead of the fatal checks, which may leave the test and end the life of the local
  // prompter.
  setPrompter(&prompter_);
  ASSERT_GT(theirs, 0);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->arId, theirs);
  EXPECT_FALSE(shown->writeFile);
  EXPECT_EQ(scalar(QString("select count(*) from atm_request where fa_id=%1").arg(fa_)).toInt(), 1);
  // The console that wrote no request must not log one either.
  EXPECT_EQ(scalar("select count(*) from operator_log where oa_id=2").toInt(), 0);
  EXPECT_EQ(scalar(QString("select comment from fail_atm where fa_id=%1").arg(fa_)).toString(),
            "asked for");
  EXPECT_FALSE(logic_.CanRequest());
  // One question and nothing more: the operator gets no further message about the other console's
  // request.
  EXPECT_EQ(asking.messageTexts(), QStringList{Txt(463)});
}

// Two consoles answer Yes at the same instant: the first has made its
// request and holds its transaction while the second answers. The second
// waits for it, writes nothing and shows the first's request.
TEST_F(FailDlgLogicTest, TwoConsolesAnsweringAtOnceMakeOneRequest) {
  openFailure();
  exec(QString("update fail_atm set ft_id=1 where fa_id=%1").arg(fa_));
  setup(1, fa_, fa_);
  // The first console watches the locks of this backend, so it must be the one logic_ works on.
  const int ours = scalar("select pg_backend_pid()").toInt();
  // Carries the request's id, or 0 for a failure. Each way through the thread up to the wait fills
  // it, so the test does not sit out its time limit.
  std::promise<int> made;
  // Atomic because the test's thread writes it while the first console's thread reads it.
  std::atomic<bool> answered{false};
  // The first console, on a thread of its own so that it can end its
  // transaction while the second waits for it.
  std::thread first([&] {
    // Opened inside the thread, because Qt allows a database connection to be used only from the
    // thread that created it.
    platform::ado::Connection other;
    QString error;
    if (!other.open(database_->connectionString(), &error)) {
      // Not a fatal check, which would return before the promise is filled.
      ADD_FAILURE() << error.toStdString();
      made.set_value(0);
      return;
    }
    QSqlDatabase db = other.database();
    QSqlQuery q(db);
    // The failure's row is locked before the insert, so another console that tries to lock the
    // same row has to wait until this transaction ends.
    if (!db.transaction() ||
        !q.exec(QString("select fa_id from fail_atm where fa_id=%1 for update").arg(fa_)) ||
        !q.exec(QString("insert into atm_request (ac_id, fa_id, indate, isnofail)"
                        " values (1, %1, localtimestamp, 0) returning ar_id")
                    .arg(fa_)) ||
        !q.next()) {
      ADD_FAILURE() << q.lastError().text().toStdString();
      made.set_value(0);
      return;
    }
    // Handed over while the transaction is still open, so the second console answers at a time
    // when it cannot yet see the new row.
    made.set_value(q.value(0).toInt());
    // Held until the second console waits for a lock, or has answered
    // without waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QSqlQuery waiting(db);
    while (!answered && std::chrono::steady_clock::now() < deadline) {
      // A lock request not yet granted shows that the second console has reached the row and is
      // waiting, the moment this test is about.
      if (waiting.exec(QString("select 1 from pg_locks where pid=%1 and not granted").arg(ours)) &&
          waiting.next())
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The commit releases the lock and makes the request visible to the waiting console in one
    // step.
    EXPECT_TRUE(db.commit()) << db.lastError().text().toStdString();
  });
  std::future<int> request = made.get_future();
  // A timeout gives 0, the same as a failed insert, so one branch handles both.
  const int theirs =
      request.wait_for(std::chrono::seconds(15)) == std::future_status::ready ? request.get() : 0;
  if (theirs == 0) {
    // Ends the thread's loop early. The join has to come before FAIL, which returns from the test:
    // destroying a thread that is still joinable would terminate the program.
    answered = true;
    first.join();
    FAIL() << "the first console made no request";
  }
  prompter_.answerMessage(TModalResult::Yes);
  std::optional<TShowRequest> shown;
  // An exception is turned into a test failure here, because one that left the test would skip the
  // join below.
  EXPECT_NO_THROW(shown = logic_.NewRequest());
  // Lets the first console commit if the second came back without waiting for a lock.
  answered = true;
  // Joined before the checks, so the count sees the committed request and the thread no longer
  // uses the locals.
  first.join();
  EXPECT_EQ(scalar(QString("select count(*) from atm_request where fa_id=%1").arg(fa_)).toInt(), 1);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->arId, theirs);
  EXPECT_FALSE(shown->writeFile);
  EXPECT_EQ(scalar("select count(*) from operator_log where oa_id=2").toInt(), 0);
  EXPECT_FALSE(logic_.CanRequest());
}

TEST_F(FailDlgLogicTest, TheCloseTimeMustFollowEveryBegin) {
  struct Case {
    const char* name;
    bool devices, causes;
    QStringList typed;  // answers to the input box, then it is cancelled
    QStringList errors;
    bool goes;
  };
  auto t = [this](double m) { return at(m).toString("dd.MM.yyyy hh:mm:ss"); };
  // The close must be later than the latest begin, not equal to it. With the device from -50,
  // typing -50 gives text 228 and -49 passes. Without devices the limit falls to the cause at -60,
  // and without causes to the failure's own -120.
  const Case cases[] = {
      {"equal to a device's begin", true, true, {t(-50), t(-49)}, {Txt(228)}, true},
      {"before a device's begin", true, true, {t(-52)}, {Txt(228)}, false},
      {"no devices: a cause's begin", false, true, {t(-61), t(-60), t(-59)},
       {Txt(228), Txt(228)}, true},
      {"no causes: the failure's own begin", false, false, {t(-121), t(-119)}, {Txt(228)}, true},
      {"not a date", true, true, {"31.02.2026 x"}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // openFailure makes the same two objects again, so the rows of the case before must go first.
    // The failure gets a new id each time, and fa_ follows it.
    exec("delete from fail_device; delete from fail_cause; delete from fail_atm;"
         "delete from atm_list");
    openFailure();
    if (!c.devices) exec("delete from fail_device");
    // Only the open failure loses its causes. The ended failure keeps its own, which must not
    // count towards the limit.
    if (!c.causes) exec("delete from fail_cause where fa_id=" + QString::number(fa_));
    setup(1, fa_, fa_);
    // Removes the earlier case's messages and unused answers, which would otherwise mix with this
    // case.
    prompter_.clear();
    prompter_.answerMessage(TModalResult::Yes);
    for (const QString& typed : c.typed) prompter_.answerInput(typed);
    const TFailDlgLogic::TCloseAsk ask = logic_.AskManualClose();
    EXPECT_EQ(ask.go, c.goes);
    // The failure's id is given even when the operator does not go on.
    EXPECT_EQ(ask.faId, fa_);
    QStringList errors;
    // The opening question is no error, so filtering by kind leaves just the refusals, one for
    // each rejected time.
    for (const auto& a : prompter_.asked())
      if (a.what == TScriptedPrompter::Asked::Message && a.kind == TMsgKind::Error)
        errors << a.text;
    // This text quotes what was typed and is no numbered text, so the case is checked apart from
    // the others.
    if (QString(c.name) == "not a date") {
      ASSERT_EQ(errors.size(), 1);
      EXPECT_EQ(errors[0].toStdString(), "Неверная дата: «31.02.2026 x» — это не дата и время")
          << "the box speaks the console's language to its end";
    } else {
      EXPECT_EQ(errors, c.errors);
    }
    if (c.goes) {
      // The accepted time is the last one typed, to the second; the refused ones leave no trace.
      EXPECT_EQ(ask.closeTime.toString("dd.MM.yyyy hh:mm:ss"), c.typed.last());
    }
  }
}

TEST_F(FailDlgLogicTest, TheCloseChangesOnlyTheObjectsOpenRows) {
  openFailure();
  setup(1, fa_, fa_);
  // -40 lies after -50, the latest begin, so the close goes through. It should become the end of
  // the failure, of its second cause and of device 20, the rows that were open.
  EXPECT_EQ(logic_.CloseFailure(fa_, at(-40)), TFailDlgLogic::TCloseResult::Closed);
  auto ed = [this](const QString& sql) { return scalar(sql).toDateTime(); };
  EXPECT_EQ(ed(QString("select ed from fail_atm where fa_id=%1").arg(fa_)), at(-40));
  EXPECT_EQ(ed(QString("select ed from fail_cause where fc_id=%1").arg(fc1_)), at(-80))
      << "an ended cause keeps its end";
  EXPECT_EQ(ed(QString("select ed from fail_cause where fc_id=%1").arg(fc2_)), at(-40));
  EXPECT_EQ(ed("select ed from fail_device where ht_id=20"), at(-40));
  EXPECT_EQ(ed("select ed from fail_device where ht_id=21"), at(-55));
  EXPECT_EQ(ed(QString("select ed from fail_atm where fa_id=%1").arg(old_)), at(-500));
  // The year 3000 stands for a failure still open. Both values come through the same conversion,
  // so their texts can be compared.
  EXPECT_EQ(scalar(QString("select ed from fail_atm where fa_id=%1").arg(other_)).toString(),
            scalar("select timestamp '30000101'").toString())
      << "another object's open failure stays open";
  // The row left is that of object 2; the close removes those of its own object.
  EXPECT_EQ(scalar("select count(*) from log_event").toInt(), 1);
  EXPECT_EQ(scalar("select fa_id from fail_close").toInt(), fa_);
  // Action 1 is the close in the operator's log.
  EXPECT_EQ(scalar("select count(*) from operator_log where oa_id=1").toInt(), 1);
  EXPECT_TRUE(host_.indicator);
  // The host learns that the row has no open failure any more, which it needs to keep its grid in
  // step.
  EXPECT_EQ(host_.state.OpenFailId, 0);
  EXPECT_TRUE(host_.state.isAction);
  EXPECT_TRUE(logic_.ReadOnly()) << "set up again, the failure has ended";
  EXPECT_EQ(prompter_.messageTexts().last(), Txt(231));
}

TEST_F(FailDlgLogicTest, AFailingStatementLeavesNothingChanged) {
  openFailure();
  setup(1, fa_, fa_);
  // The last statement of the close fails.
  exec("create or replace function refuse_close() returns trigger language plpgsql as"
       " $$ begin raise exception 'refused'; end $$;"
       "create trigger refuse_close before insert on fail_close for each row"
       " execute function refuse_close()");
  // Taken with the trigger already in place, so the close is all that happens between the two
  // snapshots.
  const QString before = snapshot();
  // The error must reach the caller after the rollback; the time itself is valid, so the refusal
  // comes from the trigger alone.
  EXPECT_THROW(logic_.CloseFailure(fa_, at(-40)), EConsoleError);
  EXPECT_EQ(snapshot(), before);
  // The host must not be told of a close that was undone, and the logic must still treat the
  // failure as open.
  EXPECT_FALSE(host_.indicator);
  EXPECT_FALSE(logic_.ReadOnly());
}

TEST_F(FailDlgLogicTest, TheCloseChecksAgainInItsTransaction) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    TFailDlgLogic::TCloseResult result;
    int text;
  };
  // Both cases close at -40. In the first the failure has already ended at -45, which gives text
  // 224. In the second a cause begins at -30, later than the close, which gives text 228.
  const Case cases[] = {
      {"the loader ended it",
       [this] { exec(QString("update fail_atm set ed=%1 where fa_id=%2").arg(ts(-45)).arg(fa_)); },
       TFailDlgLogic::TCloseResult::NoOpenFailure, 224},
      {"a later cause began",
       [this] { cause(fa_, 1, 4, -30, kOpen); }, TFailDlgLogic::TCloseResult::TooEarly, 228},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("delete from fail_device; delete from fail_cause; delete from fail_atm;"
         "delete from atm_list; delete from log_event");
    openFailure();
    setup(1, fa_, fa_);
    // Runs after Setup, so the logic still holds the old picture and can notice the change only by
    // reading again.
    c.meanwhile();
    // Taken after the other change, so equality means that the refused close added nothing of its
    // own.
    const QString before = snapshot();
    EXPECT_EQ(logic_.CloseFailure(fa_, at(-40)), c.result);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(prompter_.messageTexts().last(), Txt(c.text));
  }
}

// The loader stored a begin the console's clock skips (Berlin's spring
// change): the dialog shows its digits and no close may come before it.
TEST_F(FailDlgLogicTest, ABeginInTheConsolesSpringGapKeepsItsDigits) {
  // On 29 March 2026 Berlin's clock jumps from 02:00 to 03:00, so 02:30 does not exist there, and
  // a plain conversion to local time would move it to another hour.
  const platform::testing::TClientZone zone("Europe/Berlin");
  // Made after the zone is set, so that it is 01:00 by Berlin's clock, an hour that exists and
  // lies before the stored begin.
  const QDateTime before(QDate(2026, 3, 29), QTime(1, 0));
  struct Case {
    const char* name;
    std::function<QString()> effect;
    QString expected;
  };
  const Case cases[] = {
      {"the dialog shows the begin",
       [this] { return logic_.Record().bd.toString("dd.MM.yyyy hh:mm:ss"); },
       "29.03.2026 02:30:00"},
      {"a close time typed before it is refused",
       [this] {
         prompter_.answerMessage(TModalResult::Yes);
         // The one time typed is refused and no other is queued, so a single error text is
         // expected.
         prompter_.answerInput("29.03.2026 01:00:00");
         logic_.AskManualClose();
         QStringList errors;
         for (const auto& a : prompter_.asked())
           if (a.what == TScriptedPrompter::Asked::Message && a.kind == TMsgKind::Error)
             errors << a.text;
         return errors.join('|');
       },
       Txt(228)},
      {"a forced close before it leaves the failure open",
       [this, before] {
         EXPECT_EQ(logic_.CloseFailure(fa_, before), TFailDlgLogic::TCloseResult::TooEarly);
         // Read as text, so the server's own digits are compared and no local conversion can alter
         // them.
         return scalar("select ed::text from fail_atm where fa_id=" + QString::number(fa_))
             .toString();
       },
       "3000-01-01 00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec(
        "delete from fail_device; delete from fail_cause; delete from fail_atm;"
        "delete from atm_list");
    atm(1, "ATM 1");
    // The begin goes in as a literal, past any conversion on the console's side, so the server
    // holds exactly 02:30. With no causes or devices, this begin alone sets the limit for a close.
    fa_ = scalar(
              "insert into fail_atm (ac_id, bd, ed) values (1, '2026-03-29 02:30:00',"
              " '30000101') returning fa_id")
              .toInt();
    setup(1, fa_, fa_);
    prompter_.clear();
    EXPECT_EQ(c.effect().toStdString(), c.expected.toStdString());
  }
}

}  // namespace
