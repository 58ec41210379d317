// The objects window's rules against a console database: request files
// byte for byte, creating and cancelling requests with their failure rows
// and operator log, the requests' load and poll, the object filter and the
// export of the object list read back by the import.
#include "uRequestLogic.h"

#include <gtest/gtest.h>

#include <set>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include "ScratchDatabase.h"
#include "registry/RegKey.h"
#include "testing/TempRoot.h"
#include "uBase.h"
#include "uClock.h"
#include "uCodePage.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uMainLogic.h"
#include "uPrompter.h"
#include "ui18n.h"

namespace reg = platform::registry;

namespace {

// Each part of the time needs zero padding, so a name built from it shows whether they are kept:
// 9:07:03.045 must come out as 090703045.
const QDateTime kNow(QDate(2026, 1, 5), QTime(9, 7, 3, 45));

// Each test gets its own folders, prompter, clock and logic, but the database lives for the whole
// suite. Whatever a test changes there beyond the rows SetUp resets, such as an added constraint,
// it has to undo itself.
class RequestLogicTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The tests compare boxes with Txt() of the same number, so the texts have to be loaded before
    // the first test and stay until the last.
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
    database_ = std::make_unique<TScratchDatabase>("requests");
  }
  static void TearDownTestSuite() {
    database_.reset();
    setI18n(nullptr);
  }
  void SetUp() override {
    // A fatal failure here skips the test body but not TearDown, which therefore has to cope with
    // a logic_ that was never made.
    ASSERT_TRUE(database_->ok());
    ASSERT_TRUE(dir_.isValid());
    Glb::InitGlobals(dir_.filePath("camrelay_m"));
    Globals().UserName = "operator1";
    // The spaces are deliberate: the tests look for the files in c/Requests under the temporary
    // root, so the logic has to trim the setting before it uses it.
    Globals().RequestFolder = " C:\\Requests ";
    QDir(QString::fromStdString(root_.path().string())).mkpath("c/Requests");
    // The prompter and the clock are handed over as plain pointers to members of this fixture.
    // TearDown takes both back before the members are destroyed.
    setPrompter(&prompter_);
    setConsoleClock(&clock_);
    QString error;
    ASSERT_TRUE(dm_.Open(database_->connectionString(), &error)) << error.toStdString();
    // The rows of earlier tests are still in the shared database. The failure types are not
    // deleted, so from the second test on their insert meets existing rows and turns into an
    // update.
    dm_.Exec(
        "delete from operator_log; delete from atm_request; delete from fail_atm;"
        "delete from atm_list; update sys_constant set BaseState=1, LastRequest=null;"
        "insert into fail_type (ft_id, FailName) values (9001, 'Нет связи'), (9002, E'No\\tlink')"
        " on conflict (ft_id) do update set FailName=excluded.FailName;"
        "insert into atm_list (ac_id, terminal_id, name, location) values"
        " (11, 'АТМ-11', 'First', 'Main street'), (22, 'T22', 'Second', 'Park')");
    logic_ = std::make_unique<TRequestLogic>(dm_);
    // The waits are recorded instead of slept, so a test of a busy database takes no time and can
    // count them.
    logic_->Pause = [this](int ms) { pauses_.push_back(ms); };
  }
  void TearDown() override {
    // The logic was built on dm_, so it goes before the connection is closed.
    logic_.reset();
    dm_.Close();
    setConsoleClock(nullptr);
    setPrompter(nullptr);
  }
  // A failed query and an empty result both give an invalid QVariant, which toInt() turns into 0.
  // Use rows() where a failed query has to be reported.
  QVariant scalar(const QString& sql) {
    QSqlQuery q(dm_.cBase().database());
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
  }
  // Each row becomes one string with its fields joined by '|'. A null field gives an empty piece
  // and an SQL boolean gives true or false, as in "11|1|true".
  QStringList rows(const QString& sql) {
    QSqlQuery q(dm_.cBase().database());
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    QStringList out;
    while (q.next()) {
      QStringList fields;
      for (int i = 0; i < q.record().count(); ++i) fields << q.value(i).toString();
      out << fields.join('|');
    }
    return out;
  }
  QString native(const QString& relative) {
    return QString::fromStdString((root_.path() / relative.toStdString()).string());
  }
  QStringList requestFiles() {
    return QDir(native("c/Requests")).entryList({"*.bca"}, QDir::Files, QDir::Name);
  }
  // A file that cannot be opened reads as empty, so a comparison with expected bytes fails instead
  // of stopping the test.
  QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // A request as the loader would leave one: with a real failure row.
  TRequestRow realFailureRequest(int acId, const QVariant& ftId) {
    // A missing type has to reach the SQL as the bare word null; an invalid QVariant turned into
    // text would leave a hole in the statement.
    dm_.Exec(QString("insert into fail_atm (ac_id, bd, ed, ft_id) values (%1, '20260101 10:00:00',"
                     " '30000101', %2)")
                 .arg(acId)
                 .arg(ftId.isNull() ? "null" : ftId.toString()));
    // The highest id is the row just inserted, as long as ids grow and nothing else writes to this
    // database. The same holds for ar_id below.
    const int faId = scalar("select max(fa_id) from fail_atm").toInt();
    dm_.Exec(QString("insert into atm_request (ac_id, fa_id, InDate) values (%1, %2,"
                     " '20260102 08:30:15')")
                 .arg(acId)
                 .arg(faId));
    // The row is filled by hand instead of being loaded, so inDate must repeat the literal of the
    // insert above. isNoFail keeps its default, which is what sets this request apart from one
    // made by hand in CancelRequest.
    TRequestRow r;
    r.arId = scalar("select max(ar_id) from atm_request").toInt();
    r.faId = faId;
    r.acId = acId;
    r.inDate = QDateTime(QDate(2026, 1, 2), QTime(8, 30, 15));
    r.ftId = ftId;
    r.terminalId = scalar(QString("select terminal_id from atm_list where ac_id=%1").arg(acId))
                       .toString();
    return r;
  }

  static inline std::unique_ptr<TScratchDatabase> database_;
  platform::testing::TempRoot root_;
  QTemporaryDir dir_;
  TScriptedPrompter prompter_;
  // The clock stands still, so file names can be predicted, and two files of one request are bound
  // to want the same name.
  TFixedClock clock_{kNow};
  TdmBase dm_;
  std::unique_ptr<TRequestLogic> logic_;
  std::vector<int> pauses_;
};

// The file the desk reads: its name and its bytes in the Windows code page.
TEST_F(RequestLogicTest, RequestFileNameAndBytes) {
  // The %1 stands for the request's id, known only once the row exists. A tab or line break inside
  // a value would split the row, so each becomes a space, and the ends are trimmed: "T\r\n22\t" is
  // written as "T  22", with two spaces for the two characters. A cancelled request has "*" in
  // place of its failure type.
  const struct {
    const char* name;
    QVariant ftId;
    QString terminal;
    bool cancelled;
    QByteArray line;
  } cases[] = {
      {"failure type", 9001, " АТМ-11 ", false,
       "20260102 08:30:15\t%1\t\xC0\xD2\xCC-11\t\xCD\xE5\xF2 \xF1\xE2\xFF\xE7\xE8"},
      {"cancelled", 9001, "T22", true, "20260102 08:30:15\t%1\tT22\t*"},
      {"tab in the failure type", 9002, "T22", false, "20260102 08:30:15\t%1\tT22\tNo link"},
      {"line breaks in the terminal", 9001, "T\r\n22\t", false,
       "20260102 08:30:15\t%1\tT  22\t\xCD\xE5\xF2 \xF1\xE2\xFF\xE7\xE8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is emptied for each case, so the one file found afterwards is the one this case
    // wrote.
    QDir(native("c/Requests")).removeRecursively();
    QDir().mkpath(native("c/Requests"));
    TRequestRow r = realFailureRequest(11, c.ftId);
    // Only the row handed to the logic gets this terminal; atm_list keeps its own. The file must
    // therefore take the terminal from the row.
    r.terminalId = c.terminal;
    prompter_.answerMessage(TModalResult::Yes);
    EXPECT_TRUE(logic_->WriteRequestFile(c.cancelled, r));
    // The id and the date follow each other without a separator: request 7 gives
    // rs720260105_090703045.bca.
    const QString name = QString("rs%1").arg(r.arId) + "20260105_090703045.bca";
    ASSERT_EQ(requestFiles(), QStringList{name});
    // The header ends with a line break and the data row does not. The comparison is of the whole
    // file, so an added break at the end would fail it.
    const QByteArray expected = "CRTDATE\tID\tTID\tDESCRIPTION\r\n" +
                                QByteArray(c.line).replace("%1", QByteArray::number(r.arId));
    EXPECT_EQ(readFile(native("c/Requests/" + name)), expected);
    EXPECT_EQ(prompter_.messageTexts().last(), FormatText(Txt(518), {QString()}));
  }
}

// Files of one request within one millisecond get the next free name; a
// file already there is never written over.
TEST_F(RequestLogicTest, ANewRequestFileNeverReplacesAnother) {
  const TRequestRow r = realFailureRequest(22, 9001);
  const QString base = QString("rs%1").arg(r.arId) + "20260105_090703045";
  QFile taken(native("c/Requests/" + base + "1.bca"));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.write("someone else's");
  taken.close();
  // Each name already taken gets the next digit appended. The first file finds the plain name
  // free. The second finds it used, then "1" taken by the file above, and ends at "12". The third
  // goes through all of those to "123".
  const char* const expected[] = {".bca", "12.bca", "123.bca"};
  for (const char* suffix : expected) {
    SCOPED_TRACE(suffix);
    prompter_.answerMessage(TModalResult::Yes);
    EXPECT_TRUE(logic_->WriteRequestFile(false, r));
    EXPECT_TRUE(QFile::exists(native("c/Requests/" + base + suffix)));
  }
  // Three files written here and the one that was there before.
  EXPECT_EQ(requestFiles().size(), 4);
  EXPECT_EQ(readFile(native("c/Requests/" + base + "1.bca")), "someone else's");
}

// When no file can be written the operator hears why and the result says so.
TEST_F(RequestLogicTest, AFileThatCannotBeWrittenIsAFailure) {
  const TRequestRow withType = realFailureRequest(22, 9001);
  const TRequestRow withoutType = realFailureRequest(22, QVariant());
  // A file where the folder should be.
  QFile blocker(native("c/Blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The cases go from a blank setting to a path that cannot be used. The last one is a
  // cancellation, so it fails for its folder and not for a failure type, and a folder that is
  // missing is not created.
  const struct {
    const char* name;
    QString folder;
    std::optional<TRequestRow> request;
    bool cancelled;
    QString shown;  // empty: any error text
  } cases[] = {
      {"no folder", "  ", withType, false, FormatText(Txt(521), {"PATH_TO_SEND_REQ"})},
      {"no request", "C:\\Requests", std::nullopt, false, Txt(522)},
      {"no failure type", "C:\\Requests", withoutType, false, Txt(523)},
      {"folder is a file", "C:\\Blocked", withType, false, ""},
      {"folder missing", "C:\\Nowhere\\Deeper", withType, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Globals().RequestFolder = c.folder;
    // Clearing drops the boxes of the case before, so the count below covers this case alone.
    prompter_.clear();
    prompter_.answerMessage(TModalResult::Yes);
    EXPECT_FALSE(logic_->WriteRequestFile(c.cancelled, c.request));
    // The question answered with Yes and then the error. The question comes first even when the
    // folder is blank, so each case needs its scripted answer.
    ASSERT_EQ(prompter_.asked().size(), 2u);
    EXPECT_EQ(prompter_.asked().back().kind, TMsgKind::Error);
    // Where the system refuses the file its wording is not fixed, so only the kind of the box is
    // checked.
    if (!c.shown.isEmpty()) {
      EXPECT_EQ(prompter_.asked().back().text, c.shown);
    }
  }
  // Declined: nothing written, nothing shown.
  Globals().RequestFolder = "C:\\Requests";
  prompter_.clear();
  prompter_.answerMessage(TModalResult::No);
  EXPECT_FALSE(logic_->WriteRequestFile(false, withType));
  EXPECT_EQ(prompter_.asked().size(), 1u);
  EXPECT_TRUE(requestFiles().isEmpty());
}

// The file needs a failure type: an id in fail_atm.ft_id (which has no
// foreign key) that names no fail_type row is none. A cancellation needs
// none.
TEST_F(RequestLogicTest, TheFileNeedsAFailureTypeThatExists) {
  // The id must name no type whatever the database was created with.
  dm_.Exec("delete from fail_type where ft_id=9099");
  const struct {
    const char* name;
    QVariant ftId;
    bool cancelled;
    QString shown;            // the last box
    const char* description;  // of the file written; nullptr: none
  } cases[] = {
      {"a type", 9001, false, FormatText(Txt(518), {QString()}),
       "\xCD\xE5\xF2 \xF1\xE2\xFF\xE7\xE8"},
      {"no type", QVariant(), false, Txt(523), nullptr},
      {"an id that names no type", 9099, false, Txt(523), nullptr},
      {"an id that names no type, cancelled", 9099, true, FormatText(Txt(518), {QString()}), "*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(native("c/Requests")).removeRecursively();
    QDir().mkpath(native("c/Requests"));
    const TRequestRow r = realFailureRequest(22, c.ftId);
    prompter_.clear();
    prompter_.answerMessage(TModalResult::Yes);
    // The expected description doubles as the expected result: nullptr means that no file is
    // written and the call returns false.
    EXPECT_EQ(logic_->WriteRequestFile(c.cancelled, r), c.description != nullptr);
    EXPECT_EQ(prompter_.messageTexts().last(), c.shown);
    if (c.description == nullptr) {
      EXPECT_TRUE(requestFiles().isEmpty());
      continue;
    }
    ASSERT_EQ(requestFiles().size(), 1);
    // The description is the last column and nothing follows it, so the end of the file is enough
    // to check.
    EXPECT_TRUE(readFile(native("c/Requests/" + requestFiles().first()))
                    .endsWith(QByteArray("\t") + c.description));
  }
}

// A request by hand: its failure row, the request and the log line together.
TEST_F(RequestLogicTest, NewRequestWritesItsRowsTogether) {
  // One answer is enough: it accepts the question, and the closing box with the new number needs
  // none.
  prompter_.answerMessage(TModalResult::Yes);
  const std::optional<int> arId = logic_->NewRequest(11, "АТМ-11");
  ASSERT_TRUE(arId.has_value());
  const QString ar = QString::number(*arId);
  EXPECT_EQ(prompter_.messageTexts().first(), FormatText(Txt(513), {"АТМ-11"}));
  EXPECT_EQ(prompter_.messageTexts().last(), FormatText(Txt(515), {*arId}));
  EXPECT_EQ(rows("select ac_id, isnofail, outdate is null from atm_request"),
            QStringList{"11|1|true"});
  // A request by hand has a failure row too, but with both bd and ed null, unlike the row that
  // realFailureRequest writes.
  EXPECT_EQ(rows("select ac_id, isaction, bd is null and ed is null from fail_atm where fa_id="
                 "(select fa_id from atm_request where ar_id=" + ar + ")"),
            QStringList{"11|0|true"});
  // The log comment repeats the request's entry time to the minute, so it is read back from the
  // row rather than worked out here.
  const QString inDate =
      scalar("select to_char(indate, 'DD.MM.YYYY HH24:MI') from atm_request").toString();
  // Action 2 marks the new request, and its comment is "N", the request's number, a space and the
  // time. The failure row's id is compared inside the query, which is why the last field reads
  // true.
  EXPECT_EQ(rows("select oa_id, comment, userlogin, fa_id = (select fa_id from atm_request) "
                 "from operator_log"),
            QStringList{"2|N" + ar + " " + inDate + "|operator1|true"});
}

// What stops a new request: the operator, a busy database, a failed insert
// (then nothing of it stays).
TEST_F(RequestLogicTest, NewRequestRefused) {
  // The first answer is to the question about the request itself. With BaseState 0 the logic then
  // pauses nine times before it asks whether to go on waiting: Yes, No gives 9 pauses, and Yes,
  // Yes, No gives 9 + 9 = 18.
  const struct {
    const char* name;
    int baseState;
    std::vector<TModalResult> answers;
    const char* constraint;  // refuses the log line
    size_t pauses;
  } cases[] = {
      {"declined", 1, {TModalResult::No}, nullptr, 0},
      {"busy, no more waiting", 0, {TModalResult::Yes, TModalResult::No}, nullptr, 9},
      {"busy twice", 0, {TModalResult::Yes, TModalResult::Yes, TModalResult::No}, nullptr, 18},
      {"log line refused", 1, {TModalResult::Yes}, "check (oa_id <> 2)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pauses_.clear();
    dm_.Exec(QString("update sys_constant set BaseState=%1").arg(c.baseState));
    // The constraint refuses the log line alone, so the request and its failure row could be
    // stored without it. The zero counts below show that they are not.
    if (c.constraint)
      dm_.Exec(QString("alter table operator_log add constraint refuse_log ") + c.constraint);
    for (TModalResult a : c.answers) prompter_.answerMessage(a);
    EXPECT_FALSE(logic_->NewRequest(22, "T22").has_value());
    // Dropped right after the call, because later tests use the same database and need to log
    // action 2.
    if (c.constraint) dm_.Exec("alter table operator_log drop constraint refuse_log");
    EXPECT_EQ(pauses_.size(), c.pauses);
    // Each pause lasts one second, so nine of them make nine seconds of waiting between questions.
    for (int ms : pauses_) EXPECT_EQ(ms, 1000);
    EXPECT_EQ(scalar("select count(*) from atm_request").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from fail_atm").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from operator_log").toInt(), 0);
  }
}

// Cancelling: a request by hand goes with its failure row and log; a real
// failure stays and gets a log line. The desk gets the "*" file first.
TEST_F(RequestLogicTest, CancelRequest) {
  prompter_.answerMessage(TModalResult::Yes);
  const int byHand = *logic_->NewRequest(11, "АТМ-11");
  TRequestRow hand;
  hand.arId = byHand;
  hand.faId = scalar("select fa_id from atm_request where ar_id=" + QString::number(byHand)).toInt();
  hand.acId = 11;
  // This flag tells the logic that the failure row exists only for the request, so both are
  // deleted together.
  hand.isNoFail = true;
  hand.terminalId = "АТМ-11";
  // The query has no condition, so it must run while this is the only request, before the real
  // failure is added below.
  hand.inDate = scalar("select indate from atm_request").toDateTime();
  const TRequestRow real = realFailureRequest(22, 9001);

  prompter_.clear();
  // The first Yes confirms the cancellation, the second the file for the desk.
  for (TModalResult a : {TModalResult::Yes, TModalResult::Yes}) prompter_.answerMessage(a);
  EXPECT_TRUE(logic_->CancelRequest(hand));
  EXPECT_EQ(prompter_.messageTexts().first(), Txt(516));
  EXPECT_EQ(rows("select ar_id from atm_request"), QStringList{QString::number(real.arId)});
  EXPECT_EQ(rows("select fa_id from fail_atm"), QStringList{QString::number(real.faId)});
  // The line that NewRequest logged is gone with the request, and the cancellation adds none of
  // its own.
  EXPECT_EQ(scalar("select count(*) from operator_log").toInt(), 0);
  ASSERT_EQ(requestFiles().size(), 1);
  EXPECT_TRUE(readFile(native("c/Requests/" + requestFiles().first())).endsWith("\t*"));

  // The desk's file declined: the cancellation goes on.
  for (TModalResult a : {TModalResult::Yes, TModalResult::No}) prompter_.answerMessage(a);
  EXPECT_TRUE(logic_->CancelRequest(real));
  EXPECT_EQ(scalar("select count(*) from atm_request").toInt(), 0);
  // The failure row outlives its request here, as isNoFail was not set.
  EXPECT_EQ(rows("select fa_id from fail_atm"), QStringList{QString::number(real.faId)});
  // Action 22 marks the cancellation. Its comment has the same form as for a new request, with the
  // seconds dropped: 08:30:15 is logged as 08:30.
  EXPECT_EQ(rows("select fa_id, oa_id, comment from operator_log"),
            QStringList{QString("%1|22|N%2 02.01.2026 08:30").arg(real.faId).arg(real.arId)});
}

// A cancellation whose log line is refused leaves the request where it was.
TEST_F(RequestLogicTest, AFailedCancellationKeepsTheRequest) {
  const TRequestRow real = realFailureRequest(22, 9001);
  dm_.Exec("alter table operator_log add constraint refuse_log check (oa_id <> 22)");
  // Yes to the cancellation and No to the file, so what fails is the database step and not the
  // writing of a file.
  for (TModalResult a : {TModalResult::Yes, TModalResult::No}) prompter_.answerMessage(a);
  const bool cancelled = logic_->CancelRequest(real);
  dm_.Exec("alter table operator_log drop constraint refuse_log");
  EXPECT_FALSE(cancelled);
  // The request is back although its deletion belongs to the same cancellation: the deletion and
  // the log line stand or fall together.
  EXPECT_EQ(rows("select ar_id from atm_request"), QStringList{QString::number(real.arId)});
  EXPECT_EQ(prompter_.asked().back().kind, TMsgKind::Error);
  // Declined: nothing happens.
  prompter_.answerMessage(TModalResult::No);
  EXPECT_FALSE(logic_->CancelRequest(real));
  EXPECT_EQ(scalar("select count(*) from atm_request").toInt(), 1);
}

// A post of the requests grid: the desk's columns go to atm_request, the
// failure row's to fail_atm, and each change of the failure row leaves its
// operator-log line, all or nothing.
TEST_F(RequestLogicTest, APostWritesTheFailureRowAndItsLog) {
  // The request starts without a failure type, so setting one below counts as a change and has to
  // be logged.
  const TRequestRow r = realFailureRequest(11, QVariant());
  // This is the only request in the table, so the row edited below is the one just made.
  ASSERT_TRUE(logic_->LoadRequests("", true, false, QVariant()));
  platform::grid::DataSet& q = logic_->qReq();
  QString error;
  const QDateTime solve(QDate(2026, 1, 6), QTime(12, 30));
  ASSERT_TRUE(q.edit(&error)) << error.toStdString();
  ASSERT_TRUE(q.setFieldValue("Status", "На выезде", &error)) << error.toStdString();
  ASSERT_TRUE(q.setFieldValue("SolveTime", solve, &error)) << error.toStdString();
  ASSERT_TRUE(q.setFieldValue("ft_id", 9001, &error)) << error.toStdString();
  ASSERT_TRUE(q.setFieldValue("oa_id", 7, &error)) << error.toStdString();
  // The apostrophe must reach both fail_atm and the log unharmed, whatever way the SQL is put
  // together.
  ASSERT_TRUE(q.setFieldValue("Comment", "It's fixed", &error)) << error.toStdString();
  ASSERT_TRUE(q.post(&error)) << error.toStdString();
  // True after this post, false after the second one below, which sets only the action 2 and the
  // comment. The answer belongs to the latest post, so it is asked before the next edit.
  EXPECT_TRUE(logic_->FileAfterPost());
  EXPECT_EQ(rows("select status from atm_request"), QStringList{"На выезде"});
  EXPECT_EQ(rows("select ft_id, to_char(solvetime, 'DD.MM.YYYY HH24:MI'), oa_id, comment "
                 "from fail_atm where fa_id=" + QString::number(r.faId)),
            QStringList{"9001|06.01.2026 12:30|7|It's fixed"});
  // Four changed fields of the failure row give four lines: 5 for the solve time, 6 for the type
  // by its name, the chosen action under its own id 7 with no comment, and 4 for the comment. The
  // status belongs to atm_request and leaves no line.
  EXPECT_EQ(rows("select oa_id, comment from operator_log order by ol_id"),
            (QStringList{"5|06.01.2026 12:30", "6|Нет связи", "7|", "4|It's fixed"}));

  // Only the comment again: one line; the operator action 2 is never logged.
  ASSERT_TRUE(q.edit(&error));
  ASSERT_TRUE(q.setFieldValue("oa_id", 2, &error));
  ASSERT_TRUE(q.setFieldValue("Comment", "Again", &error));
  ASSERT_TRUE(q.post(&error)) << error.toStdString();
  EXPECT_FALSE(logic_->FileAfterPost());
  // The four lines of the first post and one for the comment.
  EXPECT_EQ(scalar("select count(*) from operator_log").toInt(), 5);

  // A log line refused: nothing of the failure row changes.
  dm_.Exec("alter table operator_log add constraint refuse_log check (comment <> 'Lost')");
  ASSERT_TRUE(q.edit(&error));
  ASSERT_TRUE(q.setFieldValue("Comment", "Lost", &error));
  EXPECT_FALSE(q.post(&error));
  // The refused edit is given up before the tables are read, so the data set does not stay in the
  // middle of a change.
  q.cancel();
  dm_.Exec("alter table operator_log drop constraint refuse_log");
  // The new comment was valid for fail_atm itself; it is missing because the refused log line took
  // the update back with it.
  EXPECT_EQ(rows("select comment from fail_atm where fa_id=" + QString::number(r.faId)),
            QStringList{"Again"});
  EXPECT_EQ(scalar("select count(*) from operator_log").toInt(), 5);
}

// Which requests load, and when the poll sees a change.
TEST_F(RequestLogicTest, LoadRequestsAndPoll) {
  const TRequestRow a = realFailureRequest(11, 9001);
  const TRequestRow b = realFailureRequest(22, 9001);
  // An outdate closes the second request, so the open-only case must leave it out while the case
  // of object 22 still finds it.
  dm_.Exec("update atm_request set outdate='20260103 00:00:00' where ar_id=" +
           QString::number(b.arId));
  // The object's id counts only when "all" is false. Without an id the load still succeeds and
  // yields no rows. The date condition is a piece of SQL that uses the alias ar; both requests are
  // from January 2026, so a bound in 2030 leaves none.
  const struct {
    const char* name;
    bool all, openOnly;
    QVariant acId;
    QString date;
    QStringList ids;
  } cases[] = {
      {"all", true, false, QVariant(), "", {QString::number(a.arId), QString::number(b.arId)}},
      {"open only", true, true, QVariant(), "", {QString::number(a.arId)}},
      {"one object", false, false, 22, "", {QString::number(b.arId)}},
      {"object without ac_id", false, false, QVariant(), "", {}},
      {"date condition", true, false, QVariant(), "ar.InDate > '20300101'", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString error;
    ASSERT_TRUE(logic_->LoadRequests(c.date, c.all, c.openOnly, c.acId, &error))
        << error.toStdString();
    QStringList ids;
    // A successful load need not leave the data set open, so that is checked before the records
    // are counted.
    for (int r = 0; logic_->qReq().isOpen() && r < logic_->qReq().recordCount(); ++r)
      ids << logic_->qReq().value(r, logic_->qReq().fieldIndex("ar_id")).toString();
    EXPECT_EQ(ids, c.ids);
  }
  ASSERT_TRUE(logic_->LoadRequests("", true, false, QVariant()));
  // After a load the first row is the focused one, here the request of object 11.
  EXPECT_EQ(logic_->FocusedRequest()->terminalId, "АТМ-11");
  EXPECT_FALSE(logic_->LastRequestMoved(true));  // never set
  // The poll compares this value with the one seen at the last load. Asked with false it reports
  // nothing, and that does not use the change up: asked with true it still reports it. Only the
  // next load takes the new value over.
  dm_.Exec("update sys_constant set LastRequest='20260105 10:00:00'");
  EXPECT_FALSE(logic_->LastRequestMoved(false));
  EXPECT_TRUE(logic_->LastRequestMoved(true));
  ASSERT_TRUE(logic_->LoadRequests("", true, false, QVariant()));
  EXPECT_FALSE(logic_->LastRequestMoved(true));
}

// The object filter over the working period.
TEST_F(RequestLogicTest, ObjectFilterByWorkingPeriod) {
  // Most of the dates are centuries away or decades past, so the result does not depend on the day
  // the test runs. Objects 1 and 4 have no start or a future one, 2 and 5 are in their period, and
  // 3 has ended.
  dm_.Exec(
      "delete from atm_list; insert into atm_list (ac_id, bind, dead) values"
      " (1, null, null), (2, '20000101', null), (3, '20000101', '20010101'),"
      " (4, '29000101', null), (5, '20000101', '29000101')");
  const struct {
    int kind;
    // Kinds 1 to 3 share out the five objects without overlap, and kind 0 keeps them all.
    QStringList objects;
  } cases[] = {{0, {"1", "2", "3", "4", "5"}}, {1, {"2", "5"}}, {2, {"1", "4"}}, {3, {"3"}}};
  for (const auto& c : cases) {
    // The filter is put straight after the table name, so it has to bring its own "where".
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(rows("select ac_id from atm_list " + TRequestLogic::ObjectFilter(c.kind) +
                   " order by ac_id"),
              c.objects);
  }
}

// The export of the object list, read back by the console's own import.
TEST_F(RequestLogicTest, ExportReadsBackThroughTheImport) {
  // A line break in a location would cut its entry in two, and a null location has to leave an
  // entry with an empty last part.
  dm_.Exec(
      "insert into atm_list (ac_id, terminal_id, name, location) values"
      " (33, 'T33', 'Third', E'Two\\r\\nlines'), (44, 'T44', 'Fourth', null)");
  reg::RegKey key;
  ASSERT_EQ(key.create(reg::Hive::LocalMachine, "Software\\ZelSoft\\MonitorTrelm"),
            reg::kErrorSuccess);
  // As with the request folder, the spaces must be trimmed: the file is looked for under c/Halvo.
  ASSERT_EQ(key.setString("ATMListPath", " C:\\Halvo "), reg::kErrorSuccess);
  // What an earlier export left behind is not kept.
  QDir().mkpath(native("c/Halvo/SYSTEM"));
  // The leftover has seven entries and the export four. If the old content were kept or only
  // partly overwritten, its tail would show up in the lists below.
  QFile left(native("c/Halvo/SYSTEM/AtmTable.tmp"));
  ASSERT_TRUE(left.open(QIODevice::WriteOnly));
  left.write("[ATM]\r\n1=OLD_999_Old\r\n2=OLD_998_Older\r\n3=OLD_997_Oldest\r\n"
             "4=X_1_a\r\n5=X_2_b\r\n6=X_3_c\r\n7=X_4_d\r\n");
  left.close();

  prompter_.answerMessage(TModalResult::Yes);
  ASSERT_TRUE(logic_->ExportObjectList());
  EXPECT_EQ(prompter_.messageTexts().last(), FormatText(Txt(518), {"ATMList.ini"}));
  EXPECT_FALSE(QFile::exists(native("c/Halvo/SYSTEM/AtmTable.tmp")));
  const QByteArray bytes = readFile(native("c/Halvo/SYSTEM/AtmTable.ini"));
  // The last part of each entry is the location, not the name: object 11 appears with "Main
  // street" and not with "First". The two characters of the line break become two spaces.
  EXPECT_EQ(FromCodePage(bytes).split("\r\n", Qt::SkipEmptyParts),
            (QStringList{"[ATM]", "1=АТМ-11_11_Main street", "2=T22_22_Park",
                         "3=T33_33_Two  lines", "4=T44_44_"}));
  // The exported bytes go through the console's own parser, so a change to the format on one side
  // alone fails here.
  const TObjectListFile read = TMainLogic::ParseObjectList(bytes);
  ASSERT_EQ(read.state, TObjectListFile::State::Ok);
  QStringList entries;
  for (const TObjectListEntry& e : read.entries)
    entries << e.terminalId + "|" + e.numberText + "|" + e.name;
  EXPECT_EQ(entries, (QStringList{"АТМ-11|11|Main street", "T22|22|Park", "T33|33|Two  lines",
                                  "T44|44|"}));
  // The console's start-up import finds it under the host folder.
  TMainLogic(dm_.cBase().database()).ImportObjectList("C:\\Halvo\\");
  // The import stores the last part as the name, so "First" is replaced by the exported location
  // "Main street".
  EXPECT_EQ(rows("select ac_id, name from atm_list where ac_id in (11, 33) order by ac_id"),
            (QStringList{"11|Main street", "33|Two  lines"}));

  // Declined, and a folder that cannot be made.
  prompter_.answerMessage(TModalResult::No);
  EXPECT_FALSE(logic_->ExportObjectList());
  // A plain file stands where the export would need a folder, so the SYSTEM folder below it cannot
  // be made.
  QFile blocker(native("c/Blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ASSERT_EQ(key.setString("ATMListPath", "C:\\Blocked"), reg::kErrorSuccess);
  prompter_.answerMessage(TModalResult::Yes);
  EXPECT_FALSE(logic_->ExportObjectList());
  EXPECT_EQ(prompter_.messageTexts().last(), Txt(519));
}

// The platform flag and the check boxes kept in the registry.
TEST_F(RequestLogicTest, SettingsInTheRegistry) {
  // Nothing has been stored yet, so this is the default: the platform counts as present until the
  // value 0 says otherwise.
  EXPECT_TRUE(TRequestLogic::ReadKavrelPresent());
  reg::RegKey key;
  ASSERT_EQ(key.create(reg::Hive::LocalMachine, "Software\\ZelSoft\\MonitorTrelm"),
            reg::kErrorSuccess);
  ASSERT_EQ(key.setDword("KavrelPresent", 0), reg::kErrorSuccess);
  EXPECT_FALSE(TRequestLogic::ReadKavrelPresent());
  bool all = true, openOnly = false;
  TRequestLogic::ReadChecks(all, openOnly);
  // With nothing stored the result is all requests, closed ones included.
  EXPECT_TRUE(all);
  EXPECT_FALSE(openOnly);
  // Both values are the opposite of those just read, so neither check below can pass on a default.
  ASSERT_TRUE(TRequestLogic::WriteChecks(false, true));
  TRequestLogic::ReadChecks(all, openOnly);
  EXPECT_FALSE(all);
  EXPECT_TRUE(openOnly);
  // A new object without the platform: a location and an unused number.
  EXPECT_EQ(logic_->CheckNewObject(" ", 99), Txt(526));
  // SetUp has already given number 22 to an object. An empty result, as for 99 below, means there
  // is no objection, and the apostrophe in that location must not cause one.
  EXPECT_EQ(logic_->CheckNewObject("Here", 22), FormatText(Txt(527), {22}));
  EXPECT_EQ(logic_->CheckNewObject("O'Here", 99), QString());
}

// The failure row's action list: the actions the operator may choose while
// it is dropped down, every action (the console's own too) once it closes,
// so that a stored action keeps its name.
TEST_F(RequestLogicTest, TheActionListHoldsOnlyChoosableActionsWhileDroppedDown) {
  // One data set serves all three passes, so each call has to replace the list of the one before,
  // in both directions.
  platform::grid::DataSet lookUp;
  lookUp.setDatabase(dm_.cBase().database());
  const struct {
    const char* name;
    bool choosable;
    // The choosable list leaves out, among others, 2, 4, 5, 6 and 22, which the logic logs by
    // itself in the tests above.
    std::set<int> actions;
  } cases[] = {
      {"dropped down", true, {3, 7, 8, 9, 10}},
      {"closed up", false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 22}},
      {"dropped down again", true, {3, 7, 8, 9, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString error;
    ASSERT_TRUE(TRequestLogic::ShowOperatorActions(lookUp, c.choosable, &error))
        << error.toStdString();
    std::set<int> listed;
    // The first column is the action's id. Collecting into a set leaves the order of the list out
    // of the comparison.
    for (int r = 0; r < lookUp.recordCount(); ++r) listed.insert(lookUp.value(r, 0).toInt());
    EXPECT_EQ(listed, c.actions);
  }
}

}  // namespace
