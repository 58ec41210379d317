// The data module against the private PostgreSQL: one database per suite,
// set back to older schema versions per case.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "ScratchDatabase.h"
#include "TestServer.h"
#include "ado/Connection.h"
#include "testing/TempRoot.h"
#include "uBase.h"
#include "uClock.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uPrompter.h"
#include "ui18n.h"

namespace {

using platform::ado::Connection;

// What the injected update window was asked to do.
struct TPromptRecord {
  int answer = TUpdatePrompt::Go;
  int made = 0;
  QString versions;
  QStringList steps;
  int progress = 0;
  bool closed = false;
};

class TRecordingPrompt : public TUpdatePrompt {
 public:
  explicit TRecordingPrompt(TPromptRecord& r) : r_(r) { ++r_.made; }
  int WaitForDecision(const QString& versions) override {
    r_.versions = versions;
    return r_.answer;
  }
  void Step(const QString& text, int) override { r_.steps << text; }
  void Progress() override { ++r_.progress; }
  void Close() override { r_.closed = true; }

 private:
  TPromptRecord& r_;
};

// Takes atm_list, sys_constant and the reference rows back to version 1.1.
const char* kBackTo11 =
    "alter table atm_list drop column if exists aal_id, drop column if exists aed_id, "
    "drop column if exists adt_id, drop column if exists al_object;"
    "drop table if exists atm_access_level, atm_ext_desc, atm_decis_type;"
    "alter table sys_constant drop column if exists iscenterloader;"
    "delete from classes_fail where ht_id between 263 and 268;"
    "delete from msg_type where ht_id between 263 and 268;"
    "delete from hardware_type where ht_id between 263 and 268;"
    "delete from causes where c_id in (13, 14);"
    "update hardware_type set name = 'old' where ht_id = 3;"
    "update sys_constant set clientversion = '1.1'";

// Everything the update may touch, as one text.
const char* kSnapshotSql =
    "select (select string_agg(table_name || '.' || column_name || ':' || data_type || ':' || "
    "is_nullable || ':' || coalesce(column_default, ''), ',' order by table_name, column_name) "
    "from information_schema.columns where table_schema = current_schema()) || '|' || "
    "(select string_agg(conname, ',' order by conname) from pg_constraint c join pg_namespace n "
    "on n.oid = c.connamespace where n.nspname = current_schema()) || '|' || "
    "(select string_agg(ht_id || name, ',' order by ht_id) from hardware_type "
    "where ht_id = 3 or ht_id > 262) || '|' || "
    "(select count(*) from msg_type) || ':' || (select count(*) from classes_fail) || ':' || "
    "(select string_agg(c_id || coalesce(causename, ''), ',' order by c_id) from causes) || '|' || "
    "(select pg_sequence_last_value(pg_get_serial_sequence('hardware_type', 'ht_id')))";

class BaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setI18n(std::make_unique<Ti18n>("camrelay_m", ZRN_LANGUAGES_FOLDER "/ru-RU", true));
    database_ = std::make_unique<TScratchDatabase>("base");
    ASSERT_TRUE(database_->ok());
    name_ = database_->name();
    connection_ = database_->connectionString();
    admin_ = std::make_unique<Connection>();
    QString error;
    ASSERT_TRUE(admin_->open(connection_, &error)) << error.toStdString();
    fresh_ = snapshot();
  }
  static void TearDownTestSuite() {
    admin_.reset();
    database_.reset();
    setI18n(nullptr);
  }
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Glb::InitGlobals(dir_.filePath("console.exe"));
    setConsoleClock(&clock_);
    setPrompter(&prompter_);
    dm_.SetUpdatePromptFactory([this] { return std::make_unique<TRecordingPrompt>(record_); });
    QString error;
    ASSERT_TRUE(dm_.Open(connection_, &error)) << error.toStdString();
  }
  void TearDown() override {
    dm_.Close();
    setConsoleClock(nullptr);
    setPrompter(nullptr);
  }

  static void exec(const QString& sql) {
    QString error;
    ASSERT_TRUE(admin_->execute(sql, &error)) << sql.toStdString() << ": " << error.toStdString();
  }
  static QString scalar(const QString& sql) {
    QSqlQuery q(admin_->database());
    if (!q.exec(sql) || !q.next()) {
      ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
      return {};
    }
    return q.value(0).toString();
  }
  // The catalog, the rows of the 1.1.4 batch and the lookup rows.
  static QString snapshot() {
    QString text = scalar(kSnapshotSql);
    for (const char* prefix : {"aal", "aed", "adt"}) {
      const QString table = prefix == QString("aal")   ? "atm_access_level"
                            : prefix == QString("aed") ? "atm_ext_desc"
                                                       : "atm_decis_type";
      if (scalar("select to_regclass('" + table + "') is not null") != "true") continue;
      text +=
          "|" + scalar(QString("select string_agg(%1_id || %1_name, ',' order by %1_id) from %2")
                           .arg(prefix, table));
    }
    return text;
  }
  static QString version() { return scalar("select clientversion from sys_constant"); }
  static void setVersion(const QString& v) {
    exec("update sys_constant set clientversion = " + Glb::QuotedSQL(v));
  }
  // The log lines of the fixed month without their time stamps.
  QStringList logLines() const {
    QFile f(dir_.filePath("console_3.log"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts))
      lines << line.section('\t', 1);
    return lines;
  }
  static QString stepText(const QString& from, const QString& to) {
    return Txt(494) + " " + from + " " + Txt(727) + " " + to;
  }

  static inline std::unique_ptr<TScratchDatabase> database_;
  static inline QString name_, connection_, fresh_;
  static inline std::unique_ptr<Connection> admin_;
  platform::testing::TempRoot root_;
  QTemporaryDir dir_;
  TFixedClock clock_{QDateTime(QDate(2026, 3, 14), QTime(9, 0))};
  TScriptedPrompter prompter_;
  TPromptRecord record_;
  TdmBase dm_;
};

TEST_F(BaseTest, CompareVersionsTable) {
  struct Case {
    const char* a;
    const char* b;
    bool lower;
  } cases[] = {{"1.1.5", "1.1.5", false}, {"1.1.4", "1.1.5", true},  {"1.1.5", "1.1.4", false},
               {"1.1.5", "1.2", true},    {"1.1.5", "1.1.10", true}, {"1.1", "1.1.0", false},
               {"1.1", "1.1.1", true},    {"1.1.5", "1.1", false},   {"2", "10", true},
               {"1.1.5", " 1.1.6", true}};
  for (const Case& c : cases)
    EXPECT_EQ(TdmBase::CompareVersions(c.a, c.b), c.lower) << c.a << " vs " << c.b;
  for (const char* bad : {"1.x", "1..5", "", "1.1.5a"})
    EXPECT_THROW(TdmBase::CompareVersions("1.1.5", bad), EConsoleError) << bad;
}

TEST_F(BaseTest, CheckVersionTable) {
  struct Case {
    const char* stored;
    bool back;  // schema set back to 1.1 first
    bool result;
    int window;
    int stepCount;
    QStringList log;  // in order, among others
    QString message;
    const char* after;
  };
  const QString lead = "Client compatibility version: 1.1.5";
  const QString newer = "Fail\tFailure to comply with version compatibility updates";
  const QString text729 = FormatText(Txt(729), {"1.1.4", "1.1.5"});
  const Case cases[] = {
      {"1.1",
       true,
       false,
       1,
       8,
       {lead, "Database compatibility version: 1.1", "Updating " + stepText("1.1", "1.1.2"),
        "update sys_constant set ClientVersion='1.1.2'", "Updating " + stepText("1.1.2", "1.1.3"),
        "Updating " + stepText("1.1.3", "1.1.4"), "update sys_constant set ClientVersion='1.1.4'",
        "Update to version 1.1.4 completed"},
       text729,
       "1.1.4"},
      {"1.1.2",
       false,
       false,
       1,
       2,
       {lead, "Updating " + stepText("1.1.2", "1.1.3"), "Update to version 1.1.4 completed"},
       text729,
       "1.1.4"},
      {"1.1.4",
       false,
       false,
       1,
       0,
       {lead, "Database compatibility version: 1.1.4", "Update to version 1.1.4 completed"},
       text729,
       "1.1.4"},
      {" 1.1.5 ", false, true, 0, 0, {lead, "Update not required."}, "", " 1.1.5 "},
      {"1.2", false, true, 0, 0, {lead, "Database compatibility version: 1.2", newer}, "", "1.2"},
      {"1.1.10", false, true, 0, 0, {lead, newer}, "", "1.1.10"},
      {"1.x",
       false,
       false,
       0,
       0,
       {lead, "Database compatibility version: 1.x"},
       FormatText(Txt(812), {"'x' is not a valid integer value"}),
       "1.x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    QFile::remove(dir_.filePath("console_3.log"));
    record_ = TPromptRecord{};
    if (c.back) exec(kBackTo11);
    setVersion(c.stored);
    int steps = -1;
    QString message = "stale";
    EXPECT_EQ(dm_.CheckVersion(steps, message), c.result);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(steps, c.stepCount);
    EXPECT_EQ(record_.made, c.window);
    EXPECT_EQ(record_.closed, c.window == 1);
    EXPECT_EQ(version(), c.after);
    const QStringList lines = logLines();
    qsizetype at = 0;
    for (const QString& want : c.log) {
      const qsizetype found = lines.indexOf(want, at);
      EXPECT_GE(found, 0) << want.toStdString() << "\nin:\n" << lines.join('\n').toStdString();
      if (found >= 0) at = found + 1;
    }
    if (c.window) {
      EXPECT_EQ(record_.versions, QString(c.stored) + " " + Txt(727) + " 1.1.5");
    }
  }
  // The run from 1.1 has brought the schema to what the scripts make.
  setVersion("1.1.5");
  EXPECT_EQ(snapshot(), fresh_);
}

TEST_F(BaseTest, AFullRunLogsEveryStatementAndShowsItsSteps) {
  exec(kBackTo11);
  int steps = 0;
  QString message;
  EXPECT_FALSE(dm_.CheckVersion(steps, message));
  EXPECT_EQ(record_.steps, QStringList({stepText("1.1", "1.1.2"), stepText("1.1.2", "1.1.3"),
                                        stepText("1.1.3", "1.1.4")}));
  EXPECT_EQ(record_.progress,
            14 + 2 + 2);  // 1 + 3 x 4 + version; column + version; batch + version
  const QStringList lines = logLines();
  EXPECT_EQ(lines.filter("create table if not exists atm_").size(), 3);
  EXPECT_EQ(lines.filter("update sys_constant set ClientVersion=").size(), 3);
  // The lock was let go: another session takes it at once.
  EXPECT_EQ(scalar("select pg_try_advisory_lock(hashtext('TMTrelmUpdate_" + name_ + "'))"), "true");
  exec("select pg_advisory_unlock(hashtext('TMTrelmUpdate_" + name_ + "'))");
}

TEST_F(BaseTest, RefusingLeavesTheSchemaAsItWas) {
  exec(kBackTo11);
  const QString before = snapshot();
  record_.answer = TUpdatePrompt::Refused;
  int steps = -1;
  QString message = "stale";
  EXPECT_TRUE(dm_.CheckVersion(steps, message));
  EXPECT_EQ(message, "");
  EXPECT_EQ(steps, 0);
  EXPECT_TRUE(record_.closed);
  EXPECT_TRUE(record_.steps.isEmpty());
  EXPECT_TRUE(logLines().contains("User refused an update"));
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(version(), "1.1");
}

TEST_F(BaseTest, ALockHeldElsewhereStopsTheUpdateBeforeAnyStep) {
  EXPECT_EQ(dm_.UpdateLockName(), "TMTrelmUpdate_" + name_);
  EXPECT_EQ(TdmBase().UpdateLockName(), "TMTrelmUpdate_");  // no catalog
  exec(kBackTo11);
  const QString before = snapshot();
  ASSERT_EQ(scalar("select pg_try_advisory_lock(hashtext('TMTrelmUpdate_" + name_ + "'))"), "true");
  int steps = -1;
  QString message;
  EXPECT_FALSE(dm_.CheckVersion(steps, message));
  exec("select pg_advisory_unlock(hashtext('TMTrelmUpdate_" + name_ + "'))");
  const QString text728 = Txt(728);
  EXPECT_TRUE(message.startsWith(text728.left(text728.indexOf("%s")))) << message.toStdString();
  EXPECT_GT(message.size(), text728.size() - 2);
  EXPECT_TRUE(record_.closed);
  EXPECT_TRUE(record_.steps.isEmpty());
  EXPECT_TRUE(logLines().filter("Updating").isEmpty());
  EXPECT_EQ(snapshot(), before);
}

TEST_F(BaseTest, EachStepRunTwiceChangesNothingTheSecondTime) {
  struct Case {
    const char* from;
    bool (TdmBase::*step)(TUpdateRun&);
    const char* to;
    int count;
  } cases[] = {{"1.1", &TdmBase::UpdateTo112, "1.1.2", 6},
               {"1.1.2", &TdmBase::UpdateTo113, "1.1.3", 1},
               {"1.1.3", &TdmBase::UpdateTo114, "1.1.4", 1}};
  exec(kBackTo11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    TUpdateRun first{c.from, 0, {}};
    EXPECT_TRUE((dm_.*c.step)(first)) << first.message.toStdString();
    EXPECT_EQ(first.version, c.to);
    EXPECT_EQ(first.stepCount, c.count);
    const QString once = snapshot();
    setVersion(c.from);
    TUpdateRun second{c.from, 0, {}};
    EXPECT_TRUE((dm_.*c.step)(second)) << second.message.toStdString();
    EXPECT_EQ(version(), c.to);
    EXPECT_EQ(snapshot(), once);
  }
}

TEST_F(BaseTest, UpdateTo114WithItsRowsPresentOnlyMovesTheVersion) {
  exec(kBackTo11);
  exec(
      QString::fromUtf8("insert into hardware_type (ht_id, name) values (263, 'a'), (264, 'b'), "
                        "(265, 'c')"));
  setVersion("1.1.3");
  const QString before = snapshot();
  TUpdateRun run{"1.1.3", 0, {}};
  EXPECT_TRUE(dm_.UpdateTo114(run)) << run.message.toStdString();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(version(), "1.1.4");
  EXPECT_EQ(run.version, "1.1.4");
}

TEST_F(BaseTest, AFailingUpdateTo114LeavesNothingOfIt) {
  exec(kBackTo11);
  // Row 266 alone: the batch inserts 263 to 265, then fails on 266.
  exec("insert into hardware_type (ht_id, name) values (266, 'x')");
  setVersion("1.1.3");
  const QString before = snapshot();
  TUpdateRun run{"1.1.3", 0, {}};
  EXPECT_FALSE(dm_.UpdateTo114(run));
  const QString text813 = FormatText(Txt(813), {"1.1.3", "1.1.4", ""});
  EXPECT_TRUE(run.message.startsWith(text813)) << run.message.toStdString();
  EXPECT_GT(run.message.size(), text813.size());
  EXPECT_EQ(run.version, "1.1.3");
  EXPECT_EQ(run.stepCount, 0);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(version(), "1.1.3");
  EXPECT_EQ(dm_.GetBaseState(), scalar("select basestate from sys_constant").toInt());
}

TEST_F(BaseTest, ExecAndBaseState) {
  dm_.Exec("update sys_constant set basestate = 2; update sys_constant set logerase = logerase");
  EXPECT_EQ(dm_.GetBaseState(), 2);
  dm_.Exec("update sys_constant set basestate = 1");
  EXPECT_EQ(dm_.GetBaseState(), 1);
  try {
    dm_.Exec("select * from no_such_table");
    ADD_FAILURE() << "no error";
  } catch (const EConsoleError& e) {
    EXPECT_TRUE(e.message().contains("no_such_table")) << e.message().toStdString();
  }
  EXPECT_TRUE(dm_.cBase4Loader().isOpen());
  EXPECT_NE(dm_.cBase().database().connectionName(),
            dm_.cBase4Loader().database().connectionName());
}

TEST_F(BaseTest, ConnectionBrokenSeesAnEndedSession) {
  EXPECT_FALSE(dm_.ConnectionBroken(" healthy"));
  EXPECT_TRUE(prompter_.messageTexts().isEmpty());

  QSqlQuery pid(dm_.cBase().database());
  ASSERT_TRUE(pid.exec("select pg_backend_pid()") && pid.next());
  exec("select pg_terminate_backend(" + pid.value(0).toString() + ")");
  EXPECT_TRUE(dm_.ConnectionBroken("lost"));
  EXPECT_EQ(prompter_.messageTexts(), QStringList{Txt(191) + "lost"});
  EXPECT_FALSE(dm_.cBase().isOpen());
  EXPECT_FALSE(dm_.cBase4Loader().isOpen());

  prompter_.clear();
  EXPECT_FALSE(dm_.ConnectionBroken("closed"));
  EXPECT_EQ(prompter_.messageTexts(), QStringList{Txt(191) + "closed"});
}

}  // namespace

namespace {

// A database made before the views' indexes existed gets them; a second
// run changes nothing.
TEST_F(BaseTest, EnsureIndexesAddsTheViewsIndexesOnce) {
  const char* names[] = {"fail_atm_open",          "fail_cause_open",         "fail_atm_alarm_open",
                         "fail_atm_alarm_open_fc", "fail_atm_alarm_answered", "fail_data_to_watch",
                         "atm_list_tile",          "atm_list_ac_id_id"};
  auto present = [&] {
    QString list;
    for (const char* n : names)
      list += scalar(QString("select to_regclass('%1') is not null").arg(n)) + ",";
    return list;
  };
  const QString all = QString("true,").repeated(std::size(names));
  const QString none = QString("false,").repeated(std::size(names));
  ASSERT_EQ(present(), all) << "the script makes them";
  // Every index of the schema with its definition: the start makes the
  // views' indexes exactly as the script does.
  const QString kIndexSetSql =
      "select count(*) || ' ' || string_agg(indexname || ':' || indexdef, ',' order by indexname)"
      " from pg_indexes where schemaname = current_schema()";
  const QString scripted = scalar(kIndexSetSql);
  for (const char* n : names) exec(QString("drop index %1").arg(n));
  ASSERT_EQ(present(), none);
  // The index an older script made in place of the answered alarms' one.
  exec("create index fail_atm_alarm_closed on fail_atm_alarm (closedate)");
  QString error;
  EXPECT_TRUE(dm_.EnsureIndexes(&error)) << error.toStdString();
  EXPECT_EQ(present(), all);
  EXPECT_EQ(scalar("select to_regclass('fail_atm_alarm_closed') is null"), "true");
  EXPECT_EQ(scalar(kIndexSetSql), scripted);
  EXPECT_TRUE(dm_.EnsureIndexes(&error)) << error.toStdString();
  EXPECT_EQ(scalar(kIndexSetSql), scripted);
}

}  // namespace
