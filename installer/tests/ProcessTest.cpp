// The real program: its modes, answers from a file, exit codes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

#include "InstallerFixture.h"
#include "ScratchDatabase.h"
#include "TestServer.h"
#include "ado/Connection.h"
#include "installer/uAnswerFile.h"
#include "namedlocks/NamedMutex.h"
#include "process/Process.h"
#include "registry/RegKey.h"
#include "uCodePage.h"
#include "ui18n.h"
#include "winpath/WinPath.h"

namespace reg = platform::registry;

namespace {

struct TRun {
  int exitCode = -1;
  QString errors;     // what it printed on stderr
  QStringList asked;  // the texts of the boxes it showed
};

// Each test starts the built executable as a child process and judges it from outside: exit code,
// stderr, box transcript, and what it left in the registry, the files and the server. Several runs
// in one test share the fixture's folder and registry, so a later run sees what an earlier one
// stored.
class Schemaprep : public TInstallerTest {
 protected:
  // Databases go before the base class tears down its own state. A name may already be gone by
  // then: InstallsStoresAndDrops has the program drop it first.
  void TearDown() override {
    for (const QString& name : made_) platform::testing::dropDatabase(name);
    TInstallerTest::TearDown();
  }
  QString file(const char* name) const { return QString::fromStdString((root_.path() / name).string()); }

  // Runs schemaprep with the answers (none: no answer file) and waits.
  TRun run(const QStringList& args, const std::optional<QString>& answers = std::nullopt) {
    TRun r;
    // Without this, a run that shows no box would read back the boxes of the run before it.
    QFile::remove(file("asked.txt"));
    std::vector<std::pair<std::string, std::string>> env = {
        {"QT_QPA_PLATFORM", "offscreen"}, {"ZRN_PROMPT_TRANSCRIPT", file("asked.txt").toStdString()}};
    if (answers) {
      // The block ends before the spawn, so the file is flushed and closed by the time the child
      // reads it.
      QFile f(file("answers.txt"));
      EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(answers->toUtf8());
      env.push_back({schemaprep::kAnswerFileVariable, file("answers.txt").toStdString()});
    }
    // Truncated on each run, so errors holds only this run's output. Close-on-exec keeps this
    // descriptor itself from leaking into the child, which gets its stderr through the spawn
    // options.
    const int errors = ::open(file("stderr.txt").toLocal8Bit().constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    platform::process::SpawnOptions options;
    options.environment = env;
    options.stderrFd = errors;
    std::vector<std::string> argv = {ZRN_SCHEMAPREP};
    for (const QString& a : args) argv.push_back(a.toStdString());
    auto child = platform::process::spawn(argv, options);
    ::close(errors);
    EXPECT_TRUE(child) << child.error;
    if (!child) return r;
    // A child that waits for an answer the file does not hold would hang the suite, so after 60
    // seconds it is terminated, given 5 more to be reaped, and the test fails.
    auto exit = platform::process::waitForExit(child.pid, 60000);
    if (exit.state != platform::process::WaitState::exited) {
      platform::process::terminate(child.pid);
      platform::process::waitForExit(child.pid, 5000);
      ADD_FAILURE() << "schemaprep did not end";
    }
    r.exitCode = exit.exitCode;
    QFile e(file("stderr.txt"));
    if (e.open(QIODevice::ReadOnly)) r.errors = QString::fromUtf8(e.readAll());
    QFile a(file("asked.txt"));
    // One line is one entry. Skipping empty parts keeps the final newline from counting as a
    // further box, but a text with line breaks would come back as several entries.
    if (a.open(QIODevice::ReadOnly))
      r.asked = QString::fromUtf8(a.readAll()).split('\n', Qt::SkipEmptyParts);
    return r;
  }
  // The name is noted before anything is created under it, so a test that stops halfway still has
  // its database dropped.
  QString newName(const QString& prefix) {
    made_ << platform::testing::uniqueDatabaseName(prefix);
    return made_.last();
  }
  static QString server() { return platform::testing::testServerConnection(); }
  // The program's own texts are the Russian ones beside it.
  static QString own(int id, const QString& arg = QString()) {
    // Texts are looked up by number, so the tests don't repeat their wording. An argument replaces
    // every %s; without one the text is returned as it stands, placeholder included.
    Ti18n russian("tablewright", ZRN_INSTALLER_LANGUAGES "/ru-RU", true);
    QString t = russian.GetString(id);
    return arg.isNull() ? t : t.replace("%s", arg);
  }

  QStringList made_;
};

// Exit code 2 means the program refused its command line or answer file; 1 is kept for an
// installation that failed or was closed without acting.
TEST_F(Schemaprep, WithoutArgumentsPrintsItsUsageAndFails) {
  const TRun r = run({});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.errors.contains("Usage: schemaprep")) << r.errors.toStdString();
  EXPECT_TRUE(r.asked.isEmpty());
  EXPECT_EQ(run({"1049"}).exitCode, 2) << "a language without a folder";
}

TEST_F(Schemaprep, SecondInstanceEndsAtOnceSilently) {
  // The test itself holds the mutex, playing the first instance for as long as held lives.
  auto held =
      platform::locks::NamedMutex::create("SCHEMAPREP-{44E678F7-DA79-11d3-9FE9-006067718D04}", true);
  ASSERT_TRUE(held.valid());
  // The empty argument list would otherwise give the usage text and 2. Getting 0 here shows that
  // the instance check comes before the arguments are judged.
  for (const QStringList& args : {QStringList{}, QStringList{"STR_CONNECT"}}) {
    const TRun r = run(args, "click btInstall\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.errors, "");
    EXPECT_TRUE(r.asked.isEmpty());
  }
}

// The counterpart of DropWithTheRelayProgramShowsTheWindow: the same arguments and answers, but no
// relay program set up. The click is on offer and must go unused.
TEST_F(Schemaprep, DropWithoutTheRelayProgramEndsWithoutAWindow) {
  TScratchDatabase kept("prockept");
  ASSERT_TRUE(kept.ok());
  storeConnection(kept.connectionString());
  const TRun r = run({"STR_DROP"}, "click btInstall\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.asked.isEmpty());
  EXPECT_TRUE(databaseExists(kept.name())) << "no window, no drop";
}

TEST_F(Schemaprep, InstallsStoresAndDrops) {
  const QString name = newName("proc");
  // The first click only lists the server's databases; the name is then typed and the second click
  // installs. The connection line answers the connection dialog, not a window action.
  const QString install = "connection " + server() + "\nclick btInstall\nname " + name +
                          "\nclick btInstall\n";
  TRun r = run({"1049", "C:\\Setup"}, install);
  EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
  EXPECT_EQ(r.asked, QStringList{own(136)});
  EXPECT_EQ(storedConnection(), server() + ";Initial Catalog=" + name);

  // Over it, with and without its object list.
  {
    // The block closes this session before the next run: PostgreSQL refuses to drop a database
    // that others are connected to.
    platform::ado::Connection db;
    ASSERT_TRUE(db.open(storedConnection()));
    ASSERT_TRUE(db.execute("insert into atm_list (ac_id, terminal_id, name) values (7, '1', 'Банк')"));
  }
  const QString ini =
      QString::fromStdString(platform::winpath::toNative("C:\\Setup\\SYSTEM\\atmtable.ini").string());
  // Installing over an existing database asks text 127 with its name first. Answering No still
  // installs, but leaves no object list file.
  r = run({"1049", "C:\\Setup"}, install + "box No\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.asked, (QStringList{own(127, name), own(136)}));
  EXPECT_FALSE(QFile::exists(ini));
  {
    platform::ado::Connection db;
    ASSERT_TRUE(db.open(storedConnection()));
    // The row has to be inserted again because the installation just made replaced the data; the
    // list checked below holds a single entry.
    ASSERT_TRUE(db.execute("insert into atm_list (ac_id, terminal_id, name) values (7, '1', 'Банк')"));
  }
  r = run({"1049", "C:\\Setup"}, install + "box Yes\n");
  EXPECT_EQ(r.exitCode, 0);
  QFile list(ini);
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  // terminal_id 1, ac_id 7 and the name are joined as 1_7_Банк. The file is in a Windows code page
  // with CRLF line ends, so it is decoded before the comparison.
  EXPECT_EQ(FromCodePage(list.readAll()), "[ATM]\r\n1=1_7_Банк\r\n");

  // Closed without acting, then dropped with the English texts.
  EXPECT_EQ(run({"STR_DROP_ALL"}, "click btCancel\n").exitCode, 1);
  EXPECT_TRUE(databaseExists(name));
  // The second argument names another language folder. Dropping shows no box, so asked must be
  // empty in any language.
  r = run({"STR_DROP_ALL", ZRN_INSTALLER_LANGUAGES "/en-US"}, "click btInstall\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.asked.isEmpty()) << r.asked.join('|').toStdString();
  EXPECT_FALSE(databaseExists(name));
}

// In a connection string a semicolon ends a part, so a;b could not stand as a catalog name. The
// refusal shows text 129, and no connection is stored.
TEST_F(Schemaprep, FailedInstallEndsWithOne) {
  const TRun r = run({"1049", "C:\\Setup"},
                     "connection " + server() + "\nclick btInstall\nname a;b\nclick btInstall\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.asked, QStringList{own(129, "a;b")});
  EXPECT_EQ(storedConnection(), "");
}

TEST_F(Schemaprep, ConnectStoresTheChosenConnection) {
  TScratchDatabase database("procconnect");
  ASSERT_TRUE(database.ok());
  TRun r = run({"STR_CONNECT"}, "connection " + database.connectionString() + "\nclick btInstall\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.asked, QStringList{own(119)});
  EXPECT_EQ(storedConnection(), database.connectionString());
  // Here Cancel is the answer file's word for a dismissed connection dialog, not a connection
  // string.
  r = run({"STR_CONNECT"}, "connection Cancel\nclick btInstall\n");
  EXPECT_EQ(r.exitCode, 0) << "a connect action ends with 0 whatever its outcome";
  EXPECT_EQ(r.asked, QStringList{own(116)});
}

TEST_F(Schemaprep, DropWithTheRelayProgramShowsTheWindow) {
  TScratchDatabase doomed("procdrop");
  ASSERT_TRUE(doomed.ok());
  storeConnection(doomed.connectionString());
  reg::RegKey halvo;
  // The registry value gives the folder and the program must exist in it. An empty file is enough,
  // as only its presence matters for the window to appear.
  ASSERT_EQ(halvo.create(reg::Hive::LocalMachine, "SOFTWARE\\ZelSoft\\HALVO\\HalvoService"),
            reg::kErrorSuccess);
  ASSERT_EQ(halvo.setString("FolderLog", "C:\\Halvo\\"), reg::kErrorSuccess);
  ASSERT_TRUE(platform::winpath::createFolders("C:\\Halvo"));
  QFile relay(QString::fromStdString(platform::winpath::toNative("C:\\Halvo\\camrelay.exe").string()));
  ASSERT_TRUE(relay.open(QIODevice::WriteOnly));
  relay.close();
  const TRun r = run({"STR_DROP"}, "click btInstall\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(databaseExists(doomed.name()));
}

// The first word, press, is not one the answer file knows, so loading stops there and the message
// carries the line number.
TEST_F(Schemaprep, AnswerFileWithAStrayLineIsRefused) {
  const TRun r = run({"STR_CONNECT"}, "press the button\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.errors.contains("line 1")) << r.errors.toStdString();
}

}  // namespace
