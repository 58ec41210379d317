/*
 * Runs the import of an object list file and the removal of an object against a real scratch
 * database. A test writes the list as raw bytes under a temporary root, calls TMainLogic, and then
 * compares the atm_list rows and the last log lines with what it expects. The database and its
 * connection are shared by the whole suite, while the root, the log folder and the object list
 * start fresh for each test. A test that alters the schema therefore has to put it back.
 */
#include "uMainLogic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include "TestServer.h"
#include "ado/Connection.h"
#include "testing/TempRoot.h"
#include "uCodePage.h"
#include "ScratchDatabase.h"
#include "uGlobal.h"

namespace {

// One database for the suite; each test starts from an empty object list
// and reads the log of a program in a scratch folder.
class ObjectListTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    database_ = new TScratchDatabase("objlist");
    ASSERT_TRUE(database_->ok());
    connection_ = new platform::ado::Connection;
    QString error;
    ASSERT_TRUE(connection_->open(database_->connectionString(), &error)) << error.toStdString();
  }
  static void TearDownTestSuite() {
    // The connection is closed before the database it is open on goes away.
    delete connection_;
    connection_ = nullptr;
    delete database_;
    database_ = nullptr;
  }

 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // logLines() looks for the log in the folder of this program path, and dir_ is new for each
    // test, so no lines carry over from an earlier one.
    Glb::InitGlobals(dir_.filePath("console.exe"));
    exec("delete from atm_list");
    // This is where C:\Halvo\system lies under the temporary root. writeList() needs the folder to
    // exist, because QFile creates files but not folders.
    QDir(root_.path().c_str()).mkpath("c/Halvo/system");
  }
  QSqlDatabase db() { return connection_->database(); }
  void exec(const QString& sql) {
    QSqlQuery q(db());
    // ASSERT_TRUE returns from this helper only: the failure is recorded, and the calling test
    // goes on with its next statement.
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
  }
  QVariant scalar(const QString& sql) {
    QSqlQuery q(db());
    // A failed query and an empty result both come back as an invalid QVariant.
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
  }
  void writeList(const QByteArray& bytes) {
    QFile f(QString::fromStdString((root_.path() / "c/Halvo/system/atmtable.ini").string()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QStringList logLines() {
    QDir d(dir_.path());
    const QStringList logs = d.entryList({"console_*.log"});
    if (logs.isEmpty()) return {};
    QFile f(d.filePath(logs.first()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    // Splitting at "\r\n" keeps an entry with a bare "\n" inside it in one piece, which the check
    // for the bad number line relies on.
    for (const QString& l : QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts))
      out << l.section('\t', 1);  // without the time stamp
    return out;
  }
  QStringList objects() {
    QSqlQuery q(db());
    // Ordering by id puts the rows a test inserted first, followed by the imported ones in the
    // order of the file.
    q.exec("select ac_id, terminal_id, name, location, ismaydel from atm_list order by id");
    QStringList out;
    while (q.next())
      out << QString("%1|%2|%3|%4|%5")
                 .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                      q.value(3).toString(), q.value(4).toString());
    return out;
  }

  static TScratchDatabase* database_;
  static platform::ado::Connection* connection_;
  platform::testing::TempRoot root_;
  QTemporaryDir dir_;
};

TScratchDatabase* ObjectListTest::database_ = nullptr;
platform::ado::Connection* ObjectListTest::connection_ = nullptr;

const QString kHost = "C:\\Halvo\\";

TEST_F(ObjectListTest, FileFormsThatImportNothing) {
  struct Case {
    const char* name;
    // No value means that no file is written at all, whereas an empty QByteArray writes a file of
    // zero bytes.
    std::optional<QByteArray> file;
    const char* logLine;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "File atmtable.ini not found in C:\\Halvo\\system"},
      {"zero bytes", QByteArray(), "File is empty"},
      {"empty lines", QByteArray("\r\n\r\n\r\n"), "File is empty"},
      {"no section", QByteArray("[OBJECTS]\r\n1=1_2_x\r\n"),
       "File format error. First line does not match [ATM]."},
  };
  for (const Case& c : cases) {
    // Each case starts without a file, so "missing" does not depend on its place in the table.
    QFile::remove(QString::fromStdString((root_.path() / "c/Halvo/system/atmtable.ini").string()));
    if (c.file) writeList(*c.file);
    TMainLogic(db()).ImportObjectList(kHost);
    // The cases share one log that keeps growing, so only its last line belongs to the current
    // case.
    EXPECT_EQ(logLines().last(), c.logLine) << c.name;
    EXPECT_TRUE(objects().isEmpty()) << c.name;
  }
}

TEST_F(ObjectListTest, LinesAddChangeAndMarkObjects) {
  exec("insert into atm_list (ac_id, terminal_id, name, location) values "
       "(1017, '12345678', 'Центральный', 'x'), (1018, '111', 'Old', 'y'), (1019, '9', 'Gone', 'z')");
  // After the equals sign come terminal_id, ac_id and name, joined by underscores: 222_1018_...
  // gives object 1018 the terminal 222.
  const QString text =
      "\r\n[ATM]\r\n"
      "1=12345678_1017_Центральный\r\n"       // unchanged
      "2=222_1018_Новый филиал\r\n"           // changed
      "3=333_2001_Branch_North\r\n"           // new, name cut at "_"
      "4=444_2002_O'Brien\r\n"                // new, apostrophe
      "5=only_two\r\n"                        // skipped
      "6=\r\n"                                // skipped
      "7=555_2003_Twice\r\n"
      "8=555_2003_Twice\r\n"                  // a repeat of a number just added
      "9=999_1017_Other\r\n";                 // a repeat of a number already held
  // The Cyrillic names have to be converted to the file's code page; the lists in the other tests
  // are plain ASCII and are written as they are.
  writeList(ToCodePage(text));
  const auto counts = TMainLogic(db()).ImportObjectList(kHost);
  // The three added are 2001, 2002 and 2003, the last counted once although it is listed twice.
  // The one changed is 1018; marking 1019 does not count as a change.
  EXPECT_EQ(counts.added, 3);
  EXPECT_EQ(counts.changed, 1);
  // A new object gets its name as location too, while the changed 1018 keeps its old location y.
  // Object 1019 is not in the file, so it stays in the table with ismaydel set to 1. The repeated
  // 1017 line leaves the terminal at 12345678.
  EXPECT_EQ(objects(), (QStringList{
                           "1017|12345678|Центральный|x|0",
                           "1018|222|Новый филиал|y|0",
                           "1019|9|Gone|z|1",
                           "2001|333|Branch|Branch|0",
                           "2002|444|O'Brien|O'Brien|0",
                           "2003|555|Twice|Twice|0",
                       }));
  const QStringList log = logLines();
  ASSERT_GE(log.size(), 3);
  EXPECT_EQ(log.mid(log.size() - 3),
            (QStringList{"Object number repeated, line skipped: 555_2003_Twice",
                         "Object number repeated, line skipped: 999_1017_Other",
                         "Loading complete. Records loaded: 3 Records proceeded: 1"}));

  // The same file again: everything is listed and unchanged.
  exec("delete from atm_list where ac_id = 2003");
  // Only 1017 is listed this time. The other objects still in the table are absent from the file,
  // yet that alone does not count as fresh data.
  writeList(ToCodePage("[ATM]\r\n1=12345678_1017_Центральный\r\n"));
  TMainLogic(db()).ImportObjectList(kHost);
  EXPECT_EQ(logLines().last(), "There is no fresh data");
}

TEST_F(ObjectListTest, ABadNumberStopsTheImportAtItsLine) {
  // The object number of the second line, x1, is not numeric. Object 100 from the line before it
  // stays imported, and 300 after it is never reached.
  writeList("[ATM]\r\n1=1_100_A\r\n2=2_x1_B\r\n3=3_300_C\r\n");
  TMainLogic(db()).ImportObjectList(kHost);
  EXPECT_EQ(objects(), (QStringList{"100|1|A|A|0"}));
  const QStringList log = logLines();
  ASSERT_GE(log.size(), 2);
  EXPECT_TRUE(log[log.size() - 1].startsWith("File line processing error: 2_x1_B\n"))
      << log.last().toStdString();
}

TEST_F(ObjectListTest, RemoveRecTakesAnObjectsRowsFromEveryTable) {
  const char* const tables[] = {"atm_request", "log_arc_ref", "log_event", "fail_device",
                                "fail_atm_alarm", "fail_cause", "fail_atm", "log_data",
                                "log_input", "log_input_alr", "fail_device_slice", "fail_sift",
                                "fail_cause_slice", "fail_atm_slice", "atm_list"};
  // Both objects get the same rows, so 1018 shows that the removal of 1017 touches nothing else.
  for (int ac : {1017, 1018}) {
    exec(QString("insert into atm_list (ac_id, name) values (%1, 'o')").arg(ac));
    exec(QString("insert into atm_ignore values (%1)").arg(ac));
    exec(QString("insert into atm_request (ac_id) values (%1)").arg(ac));
    exec(QString("insert into log_arc_ref values (%1, '20261201', 5, 1)").arg(ac));
    for (const char* t : {"log_event", "log_data", "log_input", "log_input_alr",
                          "fail_device_slice", "fail_sift", "fail_cause_slice", "fail_atm_slice"})
      exec(QString("insert into %1 (ac_id) values (%2)").arg(t).arg(ac));
    exec(QString("insert into fail_atm (ac_id, bd, ed) values (%1, '20261201', '30000101')").arg(ac));
    // The order of these inserts matters: fail_cause picks up the fa_id of the fail_atm row just
    // added, and fail_device below picks up the fc_id of that fail_cause row. arg() fills both %1
    // places with the same number.
    exec(QString("insert into fail_cause (fa_id, ac_id, c_id) select fa_id, %1, 2 from fail_atm "
                 "where ac_id = %1").arg(ac));
    exec(QString("insert into fail_device (fc_id, ac_id, ht_id) select fc_id, %1, 2 from "
                 "fail_cause where ac_id = %1").arg(ac));
    exec(QString("insert into fail_atm_alarm (ac_id) values (%1)").arg(ac));
    exec(QString("insert into fail_close (fa_id) select fa_id from fail_atm where ac_id = %1").arg(ac));
    exec(QString("insert into operator_log (fa_id) select fa_id from fail_atm where ac_id = %1").arg(ac));
  }
  ASSERT_TRUE(TMainLogic(db()).RemoveRec(1017));
  for (const char* t : tables) {
    EXPECT_EQ(scalar(QString("select count(*) from %1 where ac_id = 1017").arg(t)).toInt(), 0) << t;
    EXPECT_EQ(scalar(QString("select count(*) from %1 where ac_id = 1018").arg(t)).toInt(), 1) << t;
  }
  // Checked apart from the loop because the column has another name here, ai_ac_id.
  EXPECT_EQ(scalar("select count(*) from atm_ignore where ai_ac_id = 1017").toInt(), 0);
  // Rows in fail_close and operator_log are tied to an object only through fa_id, so whole tables
  // are counted. Two rows went into each, one per object: fail_close loses that of 1017,
  // operator_log loses none.
  EXPECT_EQ(scalar("select count(*) from fail_close").toInt(), 1);
  EXPECT_EQ(scalar("select count(*) from operator_log").toInt(), 2) << "operator_log is kept";
  EXPECT_EQ(logLines().last(), "Mon object deleted. ac_id=1017");
  // An object that is not listed is removed all the same.
  EXPECT_TRUE(TMainLogic(db()).RemoveRec(4242));
}

TEST_F(ObjectListTest, AFailingRemovalChangesNothing) {
  exec("insert into atm_list (ac_id, name) values (77, 'o')");
  exec("insert into atm_ignore values (77)");
  // With the table renamed, the removal fails when it comes to fail_sift.
  exec("alter table fail_sift rename to fail_sift_away");
  const bool ok = TMainLogic(db()).RemoveRec(77);
  // The name is restored before anything is checked, because the other tests use the same
  // database.
  exec("alter table fail_sift_away rename to fail_sift");
  EXPECT_FALSE(ok);
  // The rows in atm_ignore and atm_list both survive, so the removal is all or nothing, whichever
  // table it clears first.
  EXPECT_EQ(scalar("select count(*) from atm_ignore where ai_ac_id = 77").toInt(), 1);
  EXPECT_EQ(scalar("select count(*) from atm_list where ac_id = 77").toInt(), 1);
  EXPECT_EQ(logLines().last(), "Failure at TfMain.RemoveRec: Error while record delete. ac_id=77");
}

}  // namespace
