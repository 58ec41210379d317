/*
 * Checks how the installer's SQL scripts are cut into batches and how TDbScripts runs them. The
 * text tests need no server: they cut at the separator, fill in placeholders and judge database
 * names. The DbScriptsRun tests mostly write small scripts into a scratch folder, run them on the
 * PostgreSQL test server and ask over a second connection what was left behind. Two tests read the
 * shipped scripts instead: one runs them batch by batch, the other looks only at their text.
 */
#include "uDbScripts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include "TestServer.h"
#include "ado/Connection.h"

namespace {

TEST(DbScriptsText, CutsAtEveryCapitalGo) {
  struct Case {
    const char* text;
    QStringList pieces;
  };
  // The cut falls at the two capitals wherever they stand, even inside a word: CATEGORY leaves
  // "CATE" and "RY(x int)". Line breaks around the separator stay with the pieces, and n
  // separators give n+1 pieces, so a lone "GO" gives two empty ones.
  const Case cases[] = {
      {"a\nGO\nb", {"a\n", "\nb"}},
      {"GO", {"", ""}},
      {"select 1", {"select 1"}},
      {"create table CATEGORY(x int)", {"create table CATE", "RY(x int)"}},
      {"go Go gO", {"go Go gO"}},
      {"a\nGO\nGO\n", {"a\n", "\n", "\n"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitBatches(c.text), c.pieces) << c.text;
}

// The name is filled in after the cut: the letters GO in it never cut it.
TEST(DbScriptsText, NamesHoldingTheSeparatorStayWhole) {
  // Filling in CARGO before the cut would leave a first batch of create database "CAR and break
  // the statement. Two separators make three batches, the last holding only a line break.
  const QString script = "create database \"$(varDBName)\"\nGO\nuse \"$(varDBName)\"\nGO\n";
  for (const char* name : {"CARGO", "GOLD", "MYGODB", "CARGOBANK"}) {
    const QStringList batches = scriptBatches(script, name);
    ASSERT_EQ(batches.size(), 3) << name;
    EXPECT_EQ(batches[0], QString("create database \"%1\"\n").arg(name));
    EXPECT_EQ(batches[1], QString("\nuse \"%1\"\n").arg(name));
  }
}

TEST(DbScriptsText, IdentifiersAreQuoted) {
  EXPECT_EQ(quotedIdentifier("MonitorTrelm"), "\"MonitorTrelm\"");
  // A quote inside the name is doubled, so it cannot end the identifier early.
  EXPECT_EQ(quotedIdentifier("a\"b"), "\"a\"\"b\"");
}

TEST(DbScriptsText, PlaceholdersMatchWithoutCase) {
  const QString collation = "Cyrillic_General_CI_AS";
  EXPECT_EQ(replacePlaceholders("db $(varDBName) $(VARDBNAME) c $(vardbcollate)", "Base",
                                &collation),
            "db Base Base c Cyrillic_General_CI_AS");
  // Without a collation pointer that placeholder is left standing as it is, while the name is
  // still replaced.
  EXPECT_EQ(replacePlaceholders("c $(varDBCollate) $(varDBName)", "Base"),
            "c $(varDBCollate) Base")
      << "the data scripts get only the name";
  EXPECT_EQ(collationForLanguage("RU"), "Cyrillic_General_CI_AS");
  EXPECT_EQ(collationForLanguage("EN"), "Latin1_General_CI_AS");
  EXPECT_EQ(collationForLanguage(""), "");
}

TEST(DbScriptsText, OnlyPlainDatabaseNamesAreCarried) {
  // Letters need not be Latin, and an underscore may come first where a digit may not.
  for (const char* ok : {"MonitorTrelm", "_x1", "Монитор_2"}) EXPECT_TRUE(isPlainDatabaseName(ok)) << ok;
  for (const char* bad : {"", "1abc", "a b", "x\";drop database y;--", "a-b", "a'b"})
    EXPECT_FALSE(isPlainDatabaseName(bad)) << bad;
  // PostgreSQL by default keeps 63 bytes of an identifier, so 64 letters would not survive as the
  // name of a database.
  EXPECT_FALSE(isPlainDatabaseName(QString(64, 'a')));
}

// Runs scripts from a scratch folder against the test server.
class DbScriptsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    name_ = platform::testing::uniqueDatabaseName("inst");
  }
  // The connection may still sit in the new database, and PostgreSQL does not drop a database that
  // has sessions, so it is closed first.
  void TearDown() override {
    connection_.close();
    platform::testing::dropDatabase(name_);
  }
  void write(const QString& file, const QString& text) {
    QFile f(QDir(dir_.path()).filePath(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }
  // Asks over a connection of its own, whatever state connection_ is in. A query that fails or
  // gives no row returns -1, which keeps it apart from a true count of 0.
  int count(const QString& sql) {
    platform::ado::Connection c;
    QString error;
    EXPECT_TRUE(c.open(platform::testing::connectionFor(name_), &error)) << error.toStdString();
    QSqlQuery q(c.database());
    if (!q.exec(sql) || !q.next()) return -1;
    return q.value(0).toInt();
  }
  // Puts three batches before `tables`: they make the database, record the collation as its
  // comment and switch into it, so the tables land in the new database.
  void writeSchema(const QString& tables) {
    write("dbscript.sql",
          "create database \"$(varDBName)\"\nGO\ncomment on database \"$(varDBName)\" is "
          "'$(varDBCollate)'\nGO\nuse \"$(varDBName)\"\nGO\n" + tables);
  }

  QTemporaryDir dir_;
  QString name_;
  platform::ado::Connection connection_;
};

TEST_F(DbScriptsRun, DataScriptErrorsAreSkippedAndTheRestRuns) {
  writeSchema("create table t(x int)\nGO\n");
  write("dbscript_data.sql",
        "insert into t values (1)\nGO\ninsert into no_such_table values (1)\nGO\n"
        "insert into t values (2)\n");
  write("dbscript_data_atm.sql", "insert into t values ('bad')\nGO\ninsert into t values (3)");
  QString connection = platform::testing::testServerConnection();
  // run() changes the connection string it is given, so the original is kept for comparison.
  const QString server = connection;
  TDbScripts scripts(connection_, dir_.path());
  TScriptOutcome out = scripts.run(name_, connection, "RU");
  ASSERT_TRUE(out.ok) << out.message.toStdString();
  EXPECT_EQ(connection, server + ";Initial Catalog=" + name_);
  // 1 + 2 + 3: the good batches of both data scripts ran, although one batch between them named an
  // unknown table and another put text into an int column.
  EXPECT_EQ(count("select sum(x) from t"), 6);
  EXPECT_EQ(count("select count(*) from pg_database where datname = current_database() "
                  "and shobj_description(oid, 'pg_database') = 'Cyrillic_General_CI_AS'"),
            1);
}

TEST_F(DbScriptsRun, SchemaErrorStopsWithTheServersText) {
  // The second "create table t" fails, and the table after it shows whether the run went on.
  writeSchema("create table t(x int)\nGO\ncreate table t(x int)\nGO\ncreate table later(x int)");
  write("dbscript_data.sql", "");
  write("dbscript_data_atm.sql", "");
  QString connection = platform::testing::testServerConnection();
  const QString server = connection;
  TDbScripts scripts(connection_, dir_.path());
  TScriptOutcome out = scripts.run(name_, connection, "EN");
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.failure, TScriptFailure::Script);
  EXPECT_TRUE(out.message.contains("\"t\"")) << out.message.toStdString();
  EXPECT_EQ(connection, server) << "the catalog is added only after the schema ran";
  // count() connects to name_, so this also shows that run() leaves the half-made database in
  // place; dropping it is up to the caller.
  EXPECT_EQ(count("select count(*) from pg_tables where tablename = 'later'"), 0);
}

TEST_F(DbScriptsRun, MissingFileServerOrBadNameAreReported) {
  TDbScripts scripts(connection_, dir_.path());
  QString connection = platform::testing::testServerConnection();
  // No script was written to the folder, so the failure has to name the file that could not be
  // read.
  TScriptOutcome out = scripts.run(name_, connection, "RU");
  EXPECT_EQ(out.failure, TScriptFailure::Script);
  EXPECT_TRUE(out.message.contains("dbscript.sql")) << out.message.toStdString();

  // Port 1 on loopback stands for a server that does not answer, and the short timeout keeps the
  // test quick. The scripts are still absent here, so a Connect failure shows that the server is
  // tried before the files are complained about.
  QString nowhere = "Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;User ID=sa;Connect Timeout=2";
  out = scripts.run(name_, nowhere, "RU");
  EXPECT_EQ(out.failure, TScriptFailure::Connect);
  EXPECT_FALSE(out.message.isEmpty());

  out = scripts.run("x\"; drop database postgres; --", connection, "RU");
  EXPECT_EQ(out.failure, TScriptFailure::BadName);
}

TEST_F(DbScriptsRun, APreflightThatSaysNoChangesNothing) {
  writeSchema("create table t(x int)\n");
  write("dbscript_data.sql", "");
  write("dbscript_data_atm.sql", "");
  QString connection = platform::testing::testServerConnection();
  const QString server = connection;
  TDbScripts scripts(connection_, dir_.path());
  bool asked = false;
  scripts.setPreflight([&](platform::ado::Connection& c, QString* message) {
    // Becomes true only if the check was called and was handed an open connection.
    asked = c.isOpen();
    *message = "not here";
    return false;
  });
  const TScriptOutcome out = scripts.run(name_, connection, "RU");
  EXPECT_TRUE(asked) << "the check runs on the opened connection";
  EXPECT_EQ(out.failure, TScriptFailure::Refused);
  EXPECT_EQ(out.message, "not here");
  EXPECT_EQ(connection, server);
  // count() would need the database to exist, so the server's own list is asked instead.
  platform::ado::Connection probe;
  ASSERT_TRUE(probe.open(server));
  QSqlQuery q(probe.database());
  q.prepare("select count(*) from pg_database where datname = :n");
  q.bindValue(":n", name_);
  ASSERT_TRUE(q.exec() && q.next());
  EXPECT_EQ(q.value(0).toInt(), 0) << "no database was made";
}

// Batch by batch, the shipped scripts make a database without one error:
// an install leaves none in the server's log (the data scripts' errors would
// pass unseen otherwise).
TEST_F(DbScriptsRun, ShippedScriptsRunWithoutAnError) {
  // Executes the batches directly, because TDbScripts passes over errors in the data scripts. The
  // files run in order on one connection, so later batches find what earlier ones made.
  QString error;
  ASSERT_TRUE(connection_.open(platform::testing::testServerConnection(), &error))
      << error.toStdString();
  const QString collation = collationForLanguage("RU");
  for (const char* file : {"dbscript.sql", "dbscript_data.sql", "dbscript_data_atm.sql"}) {
    QFile f(QDir(ZRN_DB_FOLDER).filePath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    const bool schema = QString(file) == "dbscript.sql";
    const QStringList batches =
        scriptBatches(QString::fromUtf8(f.readAll()), name_, schema ? &collation : nullptr);
    for (const QString& batch : batches) {
      // A separator at the end of a file leaves a blank piece, which is no statement to run.
      if (batch.trimmed().isEmpty()) continue;
      EXPECT_TRUE(connection_.execute(batch, &error))
          << file << ": " << error.toStdString() << "\n" << batch.left(200).toStdString();
    }
  }
  EXPECT_EQ(connection_.catalog(), name_) << "the scripts end in the new database";
}

// Since the cut also goes through words, capital GO inside a name or a text of a shipped script
// would split a statement in two. The whole line must equal "GO", so a trailing blank or carriage
// return fails here as well.
TEST(DbScriptFiles, SeparatorAppearsOnlyOnLinesOfItsOwn) {
  for (const char* file : {"dbscript.sql", "dbscript_data.sql", "dbscript_data_atm.sql"}) {
    QFile f(QDir(ZRN_DB_FOLDER).filePath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
      if (lines[i].contains("GO")) {
        EXPECT_EQ(lines[i], "GO") << file << " line " << i + 1;
      }
    }
  }
}

}  // namespace
