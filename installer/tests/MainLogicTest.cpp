/*
 * Drives the installer's rules, TMainLogic, without a window. A test parses a command line, queues
 * answers for the data-link dialog and calls InstallClick as the button would; then it checks the
 * messages, the exit code, State(), the stored connection and the test server. An install takes
 * two clicks, the first listing the databases and the second doing the work, while connecting and
 * dropping take one. The fixtures build on InstallerLogic, which drops the databases whose names
 * it handed out.
 */
#include "installer/uMainLogic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "InstallerFixture.h"
#include "ScratchDatabase.h"
#include "TcpForwarder.h"
#include "TestServer.h"
#include "ado/ConnectionString.h"
#include "registry/RegKey.h"
#include "uBase.h"
#include "uGlobal.h"
#include "uCodePage.h"
#include "winpath/WinPath.h"

using schemaprep::TCommandLine;
using schemaprep::TMainLogic;
using Kind = TCommandLine::Kind;
namespace reg = platform::registry;

namespace {

// One command line and what it must parse to. In the table below, language and systemFolder are
// filled only for the Install mode.
struct CommandLineCase {
  const char* name;
  QStringList args;
  Kind kind;
  const char* language;
  const char* systemFolder;
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, ChoosesTheMode) {
  const auto& c = GetParam();
  const TCommandLine line = schemaprep::ParseCommandLine(c.args);
  EXPECT_EQ(line.kind, c.kind);
  EXPECT_EQ(line.language, c.language);
  EXPECT_EQ(line.systemFolder, c.systemFolder);
}

INSTANTIATE_TEST_SUITE_P(
    Installer, CommandLine,
    ::testing::Values(
        CommandLineCase{"nothing", {}, Kind::Usage, "", ""},
        CommandLineCase{"only_a_language", {"1049"}, Kind::Usage, "", ""},
        CommandLineCase{"russian", {"1049", "C:\\Halvo"}, Kind::Install, "RU", "C:\\Halvo\\SYSTEM\\"},
        CommandLineCase{"english", {"1033", "C:\\Halvo\\"}, Kind::Install, "EN", "C:\\Halvo\\SYSTEM\\"},
        CommandLineCase{"not_a_number", {"ru", "D:\\x"}, Kind::Install, "EN", "D:\\x\\SYSTEM\\"},
        CommandLineCase{"connect", {"STR_CONNECT"}, Kind::Connect, "", ""},
        CommandLineCase{"drop", {"STR_DROP"}, Kind::Drop, "", ""},
        CommandLineCase{"drop_with_folder", {"STR_DROP", "C:\\lang"}, Kind::Drop, "", ""},
        CommandLineCase{"drop_all", {"STR_DROP_ALL", "C:\\lang"}, Kind::DropAll, "", ""},
        CommandLineCase{"mode_compared_exactly", {"str_connect", "x"}, Kind::Install, "EN", "x\\SYSTEM\\"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(LocalServer, LoopbackAddresses) {
  // The whole 127.x.x.x block counts, as does an IPv4 loopback address written in its IPv6-mapped
  // form.
  for (const char* yes : {"127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1"})
    EXPECT_TRUE(schemaprep::IsLoopbackAddress(yes)) << yes;
  // "localhost" is refused because the function judges addresses and does not resolve names.
  for (const char* no : {"", "192.0.2.2", "10.0.0.1", "::2", "::ffff:10.0.0.1", "localhost"})
    EXPECT_FALSE(schemaprep::IsLoopbackAddress(no)) << no;
}

// The installer's window rules against the test server.
class InstallerLogic : public TInstallerTest {
 protected:
  // Names are recorded when they are handed out, so this list can hold databases that a test never
  // made or that the installer has already dropped.
  void TearDown() override {
    for (const QString& name : made_) platform::testing::dropDatabase(name);
    TInstallerTest::TearDown();
  }
  // Use this for a database the installer or the test makes itself; TScratchDatabase is for one
  // that must exist beforehand.
  QString newName(const QString& prefix) {
    made_ << platform::testing::uniqueDatabaseName(prefix);
    return made_.last();
  }
  // Runs FormCreate before returning, so State() already shows what the command line and the
  // registry led to.
  std::unique_ptr<TMainLogic> start(const QStringList& args, const QString& scripts = ZRN_DB_FOLDER) {
    auto logic = std::make_unique<TMainLogic>(schemaprep::ParseCommandLine(args), dialog_, scripts);
    logic->FormCreate();
    return logic;
  }
  // Both clicks of an install into `name` on `server`.
  std::unique_ptr<TMainLogic> install(const QString& name, const QString& server,
                                      const QString& scripts = ZRN_DB_FOLDER) {
    // One answer serves both clicks: the connection chosen at the first is kept for the second.
    // InstallClick returns true when the window is to close, which says nothing about success; a
    // refused install returns true as well, so callers check ExitCode().
    dialog_.answers.push_back(server);
    auto logic = start({"1049", "C:\\Setup"}, scripts);
    EXPECT_FALSE(logic->InstallClick(name)) << "the first click lists";
    EXPECT_TRUE(logic->InstallClick(name)) << "the second click installs and closes";
    return logic;
  }
  QString server() const { return platform::testing::testServerConnection(); }
  static QString systemFile(const char* name) {
    return QString::fromStdString(
        platform::winpath::toNative(std::string("C:\\Setup\\SYSTEM\\") + name).string());
  }

  QStringList made_;
};

TEST_F(InstallerLogic, FirstClickListsTheServersDatabases) {
  TScratchDatabase existing("listed");
  ASSERT_TRUE(existing.ok());
  dialog_.answers.push_back(server());
  auto logic = start({"1033", "C:\\Setup"});
  EXPECT_EQ(logic->State().caption, text(108));
  EXPECT_EQ(logic->State().nameText, "MonitorTrelm");
  EXPECT_FALSE(logic->State().listVisible);
  EXPECT_FALSE(logic->InstallClick("MonitorTrelm"));
  EXPECT_TRUE(logic->State().listVisible);
  EXPECT_EQ(logic->State().height, TMainLogic::kListedHeight);
  EXPECT_TRUE(logic->State().databases.contains(existing.name()));
  EXPECT_TRUE(logic->State().databases.contains("postgres"));
  // PostgreSQL's template0 takes no connections, so it is of no use in the list.
  EXPECT_FALSE(logic->State().databases.contains("template0"));
  EXPECT_TRUE(prompter_.messageTexts().isEmpty()) << prompter_.messageTexts().join("|").toStdString();
  EXPECT_EQ(logic->ExitCode(), 1) << "listing is no install";
}

TEST_F(InstallerLogic, WithoutAServerTheInstallFailsAtTheConnection) {
  // No answer is queued, so the dialog cancels.
  auto logic = start({"1049", "C:\\Setup"});
  EXPECT_FALSE(logic->InstallClick("MonitorTrelm"));
  EXPECT_TRUE(logic->InstallClick("MonitorTrelm"));
  // The first click reports text 137 by itself; the second reports it again as the reason inside
  // text 118. The dialog was shown once, so the second click does not ask for a server again.
  EXPECT_EQ(prompter_.messageTexts(), (QStringList{text(137), text(118, text(137))}));
  EXPECT_EQ(logic->ExitCode(), 1);
  EXPECT_EQ(dialog_.shown, 1);
}

TEST_F(InstallerLogic, DropWithoutAStoredConnectionTriesNoServer) {
  auto logic = start({"STR_DROP_ALL"});
  EXPECT_EQ(logic->State().nameText, "");
  EXPECT_TRUE(logic->InstallClick(""));
  // Text 116 is the reason placed inside text 120. The exit code is 0 all the same, unlike a
  // failed install, which ends with 1.
  EXPECT_EQ(prompter_.messageTexts(), QStringList{text(120, text(116))});
  EXPECT_EQ(logic->ExitCode(), 0);
}

// A name with the separator's letters is installed whole, the console's data
// module opens what was made and passes its version check.
TEST_F(InstallerLogic, NameHoldingTheSeparatorIsInstalledWholeForTheConsole) {
  // The name holds GO: were it filled in before the scripts are cut, the statement would break
  // into CAR and BANK.
  const QString name = newName("CARGOBANK");
  auto logic = install(name, server());
  EXPECT_EQ(prompter_.messageTexts(), QStringList{text(136)});
  EXPECT_EQ(logic->ExitCode(), 0);
  // What is stored is the chosen connection with the new catalog added at its end.
  EXPECT_EQ(storedConnection(), server() + ";Initial Catalog=" + name);

  TScratchDatabase reference("reference");
  ASSERT_TRUE(reference.ok());
  const QString tables =
      "select count(*) from information_schema.tables where table_schema = 'public'";
  // The lower bound keeps the comparison that follows from passing with two empty databases.
  EXPECT_GT(count(name, tables), 20);
  EXPECT_EQ(count(name, tables), count(reference.name(), tables));
  EXPECT_EQ(count(name, "select count(*) from sys_constant where ClientVersion = '1.1.5'"), 1);

  QTemporaryDir consoleFolder;  // the console's log goes beside its program
  Glb::InitGlobals(consoleFolder.filePath("camrelay_m"));
  TdmBase dm;
  QString error;
  ASSERT_TRUE(dm.Open(storedConnection(), &error)) << error.toStdString();
  int steps = 0;
  QString message;
  EXPECT_TRUE(dm.CheckVersion(steps, message)) << message.toStdString();
  dm.Close();
}

// One install over a database that already exists: the operator's answer to the export question,
// whether there are objects to export, and whether the list files must appear.
struct ReinstallCase {
  const char* name;
  TModalResult answer;
  bool withObjects;
  bool listWritten;
  // A folder where that file would go: neither the temporary file nor a list
  // can take its place (tests run as root, whom file modes do not stop).
  const char* blocked = nullptr;
};

class Reinstall : public InstallerLogic, public ::testing::WithParamInterface<ReinstallCase> {};

TEST_P(Reinstall, OverAnExistingDatabase) {
  const auto& c = GetParam();
  TScratchDatabase existing("reinstall");
  ASSERT_TRUE(existing.ok());
  if (c.withObjects) {
    QString error;
    platform::ado::Connection db;
    ASSERT_TRUE(db.open(existing.connectionString(), &error));
    ASSERT_TRUE(db.execute("insert into atm_list (ac_id, terminal_id, name) values "
                           "(1017, '12345678', 'Центральный офис '), (1018, ' 12345679', 'Branch')",
                           &error))
        << error.toStdString();
  }
  const QString blocked = c.blocked ? c.blocked : "";
  if (c.blocked) {
    // The inner folder keeps the blocking one from being empty, so a plain remove does not clear
    // it away either.
    ASSERT_TRUE(QDir().mkpath(systemFile(c.blocked) + "/inside"));
  }
  prompter_.answerMessage(c.answer);
  auto logic = install(existing.name(), server());
  const QStringList said = prompter_.messageTexts();
  // The question about the existing database comes first and the success text last; only a blocked
  // file adds a message between them. The test stops here on another count because the entries are
  // read by position.
  ASSERT_EQ(said.size(), c.blocked ? 3 : 2) << said.join("|").toStdString();
  EXPECT_EQ(said.first(), text(127, existing.name()));
  if (c.blocked) {
    EXPECT_TRUE(said[1].startsWith(text(131, ""))) << "a list not saved is said: "
                                                   << said[1].toStdString();
  }
  EXPECT_EQ(said.last(), text(136)) << "the install runs with either answer";
  EXPECT_EQ(logic->ExitCode(), 0);
  // Row 1017 was put into the old database above, so finding it would mean that the old tables
  // were kept.
  EXPECT_EQ(count(existing.name(), "select count(*) from atm_list where ac_id = 1017"), 0)
      << "the database was made anew";
  for (const char* file : {"atmtable.ini", "atmtable2.ini"}) {
    // A folder stands at this path, so there is no list to read.
    if (blocked == file) continue;
    QFile f(systemFile(file));
    // Both lists depend on the temporary file, so blocking it loses both. Blocking one list loses
    // only that one, and the other must still be complete.
    const bool written = c.listWritten && blocked != "atmtable.tmp";
    ASSERT_EQ(f.exists(), written) << file;
    if (!written) continue;
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A line is a running number, then terminal id, ac_id and name joined by underscores. The rows
    // were inserted with a blank after the first name and before the second terminal id, and
    // neither blank reaches the file. The bytes are in the code page, not UTF-8.
    EXPECT_EQ(FromCodePage(f.readAll()),
              "[ATM]\r\n1=12345678_1017_Центральный офис\r\n2=12345679_1018_Branch\r\n");
  }
  // Asks for a file and not for mere existence, because the case that blocks this path leaves a
  // folder there.
  EXPECT_FALSE(QFileInfo(systemFile("atmtable.tmp")).isFile());
}

INSTANTIATE_TEST_SUITE_P(
    Installer, Reinstall,
    ::testing::Values(ReinstallCase{"yes_exports", TModalResult::Yes, true, true},
                      ReinstallCase{"no_exports_nothing", TModalResult::No, true, false},
                      ReinstallCase{"yes_with_no_objects", TModalResult::Yes, false, false},
                      ReinstallCase{"first_list_blocked", TModalResult::Yes, true, true,
                                    "atmtable.ini"},
                      ReinstallCase{"second_list_blocked", TModalResult::Yes, true, true,
                                    "atmtable2.ini"},
                      ReinstallCase{"temporary_file_blocked", TModalResult::Yes, true, true,
                                    "atmtable.tmp"}),
    [](const auto& p) { return std::string(p.param.name); });

// A name to refuse and the id of the message that must be shown for it.
struct BadNameCase {
  const char* name;
  const char* text;
  int id;
};

class BadName : public InstallerLogic, public ::testing::WithParamInterface<BadNameCase> {};

TEST_P(BadName, IsRefusedBeforeAnythingRuns) {
  const auto& c = GetParam();
  auto logic = install(c.text, server());
  // Text 126 takes no argument, while 129 quotes the refused name. The two clicks together give
  // just one message.
  EXPECT_EQ(prompter_.messageTexts(), QStringList{text(c.id, c.id == 126 ? QString() : c.text)});
  EXPECT_EQ(logic->ExitCode(), 1);
  // A refused name must leave no connection behind for the console to pick up.
  EXPECT_EQ(storedConnection(), "");
  if (*c.text) {
    EXPECT_FALSE(databaseExists(c.text));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Installer, BadName,
    ::testing::Values(BadNameCase{"empty", "  ", 126}, BadNameCase{"quote", "Monitor'Trelm", 129},
                      BadNameCase{"double_quote", "x\"; drop database postgres; --", 129},
                      BadNameCase{"semicolon", "Monitor;Trelm", 129},
                      BadNameCase{"blank_inside", "Monitor Trelm", 129}),
    [](const auto& p) { return std::string(p.param.name); });

// Scripts from a scratch folder: the real ones with changes.
class ChangedScripts : public InstallerLogic {
 protected:
  // Works on copies, so a test can change the scripts without touching the shipped ones.
  void SetUp() override {
    InstallerLogic::SetUp();
    ASSERT_TRUE(dir_.isValid());
    for (const char* f : {"dbscript.sql", "dbscript_data.sql", "dbscript_data_atm.sql"})
      ASSERT_TRUE(QFile::copy(QDir(ZRN_DB_FOLDER).filePath(f), dir_.filePath(f)));
  }
  // Puts text before the file's content. The content is read in full first, because reopening with
  // Truncate empties the file.
  void prepend(const char* file, const QByteArray& text) {
    QFile f(dir_.filePath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray rest = f.readAll();
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text + rest);
  }
  QTemporaryDir dir_;
};

TEST_F(ChangedScripts, FailingDataBatchDoesNotStopTheInstall) {
  // The separator at the end keeps the failing statement in a batch of its own, so the shipped
  // text after it is not drawn into the error.
  prepend("dbscript_data.sql", "insert into no_such_table values (1)\nGO\n");
  const QString name = newName("databatch");
  auto logic = install(name, server(), dir_.path());
  EXPECT_EQ(prompter_.messageTexts(), QStringList{text(136)});
  EXPECT_EQ(logic->ExitCode(), 0);
  EXPECT_EQ(count(name, "select count(*) from sys_constant where ClientVersion = '1.1.5'"), 1)
      << "the batches after the failing one ran";
}

TEST_F(ChangedScripts, FailedInstallDropsOnlyADatabaseItMade) {
  // Fails after the database was made.
  QFile f(dir_.filePath("dbscript.sql"));
  ASSERT_TRUE(f.open(QIODevice::Append));
  // The leading separator ends whatever batch the file closes with, so the division by zero fails
  // alone, after the schema's own batches.
  f.write("GO\nselect 1/0\nGO\n");
  f.close();
  const QString fresh = newName("failnew");
  auto logic = install(fresh, server(), dir_.path());
  EXPECT_EQ(logic->ExitCode(), 1);
  ASSERT_EQ(prompter_.messageTexts().size(), 1);
  // The message ends with the server's own words, so only its fixed beginning is compared;
  // trimming drops a blank left before the empty argument.
  EXPECT_TRUE(prompter_.messageTexts()[0].startsWith(text(238, "").trimmed()));
  EXPECT_FALSE(databaseExists(fresh)) << "the half-made database is dropped";
  EXPECT_EQ(storedConnection(), "");

  // A database made by someone else after the list was shown is not
  // dropped: the script fails before it touches it.
  prompter_.clear();
  // Placed first, the failing batch comes before "create database", so this run has made nothing
  // when it stops.
  prepend("dbscript.sql", "select 1/0\nGO\n");
  const QString other = newName("failother");
  dialog_.answers.push_back(server());
  logic = start({"1049", "C:\\Setup"}, dir_.path());
  // The list is read while the database does not exist yet; it is made between the two clicks, so
  // the installer has not seen it. The name came from newName, so TearDown removes it.
  EXPECT_FALSE(logic->InstallClick(other));
  ASSERT_TRUE(platform::testing::execOnServer("create database " + other));
  EXPECT_TRUE(logic->InstallClick(other));
  EXPECT_EQ(logic->ExitCode(), 1);
  EXPECT_TRUE(databaseExists(other));
}

// A server that is not on this computer: reached through an address of
// this computer that is not a loopback address, as from another computer.
class RemoteServer : public InstallerLogic {
 protected:
  // Changes only the Data Source, in its "address,port" form, and keeps the login of the test
  // server. The refusals can then rest on the address and not on a connection that fails.
  void SetUp() override {
    InstallerLogic::SetUp();
    const QString address = TTcpForwarder::outsideAddress();
    if (address.isEmpty()) GTEST_SKIP() << "this computer has no address besides loopback";
    auto cs = platform::ado::ConnectionString::parse(server());
    forwarder_ = std::make_unique<TTcpForwarder>(address, cs.target().port);
    ASSERT_TRUE(forwarder_->ok());
    cs.set("Data Source", address + "," + QString::number(forwarder_->port()));
    remote_ = cs.toString();
  }
  std::unique_ptr<TTcpForwarder> forwarder_;
  QString remote_;
};

TEST_F(RemoteServer, IsRefusedAtInstallAndDrop) {
  const QString name = newName("remote");
  auto logic = install(name, remote_);
  EXPECT_EQ(prompter_.messageTexts(), (QStringList{text(140), text(140)}))
      << "refused at the list and again right before the install";
  EXPECT_EQ(logic->ExitCode(), 1);
  EXPECT_FALSE(databaseExists(name));

  // A database that really exists, so a drop that went ahead would be noticed.
  TScratchDatabase existing("remotedrop");
  ASSERT_TRUE(existing.ok());
  auto cs = platform::ado::ConnectionString::parse(remote_);
  cs.set("Initial Catalog", existing.name());
  storeConnection(cs.toString());
  prompter_.clear();
  logic = start({"STR_DROP_ALL"});
  EXPECT_TRUE(logic->InstallClick(existing.name()));
  // The drop refuses with a text of its own, 122, where the install uses 140.
  EXPECT_EQ(prompter_.messageTexts(), QStringList{text(122)});
  EXPECT_EQ(logic->ExitCode(), 0) << "a drop action ends with 0 whatever its outcome";
  EXPECT_TRUE(databaseExists(existing.name()));
}

// One outcome of the data-link dialog: what it returns (nullopt cancels), the id of the message
// that follows, and whether the connection is stored.
struct ConnectCase {
  const char* name;
  std::optional<QString> answer;  // "%db" stands for the scratch database
  int text;
  bool stored;
};

class Connect : public InstallerLogic, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(Connect, ChoosesAndStoresAConnection) {
  const auto& c = GetParam();
  TScratchDatabase database("connect");
  ASSERT_TRUE(database.ok());
  QString answer;
  if (c.answer) {
    answer = *c.answer;
    // The scratch database gets its name only when the test runs, after the table of cases was
    // built, so its connection is put in here.
    answer.replace("%db", database.connectionString());
    dialog_.answers.push_back(answer);
  }
  auto logic = start({"STR_CONNECT"});
  EXPECT_EQ(logic->State().caption, text(105));
  EXPECT_FALSE(logic->State().nameVisible);
  EXPECT_EQ(logic->State().label4Text, text(107));
  EXPECT_TRUE(logic->InstallClick(""));
  ASSERT_EQ(prompter_.messageTexts().size(), 1);
  EXPECT_TRUE(prompter_.messageTexts()[0].startsWith(text(c.text, "").trimmed()))
      << prompter_.messageTexts()[0].toStdString();
  EXPECT_EQ(logic->ExitCode(), 0);
  // Qt compares a null and an empty string as equal, so QString() matches the "" returned when
  // nothing is stored.
  EXPECT_EQ(storedConnection(), c.stored ? answer : QString());
}

// Handing back the dialog's own seed counts as cancelling, both giving text 116. A connection
// without a catalog is refused with 117, and one that cannot be opened with 118. Only a connection
// that names a database and opens is stored, yet the exit code is 0 in each case.
INSTANTIATE_TEST_SUITE_P(
    Installer, Connect,
    ::testing::Values(
        ConnectCase{"stored", QString("%db"), 119, true},
        ConnectCase{"cancelled", std::nullopt, 116, false},
        ConnectCase{"unchanged", QString(TMainLogic::kDialogSeed), 116, false},
        ConnectCase{"no_catalog", QString("Provider=SQLOLEDB.1;Data Source=127.0.0.1"), 117, false},
        ConnectCase{"unreachable",
                    QString("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;Initial Catalog=x;"
                            "Connect Timeout=2"),
                    118, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(InstallerLogic, DropRemovesTheStoredDatabase) {
  const QString name = newName("drop");
  ASSERT_TRUE(platform::testing::execOnServer("create database " + name));
  storeConnection(platform::testing::connectionFor(name));
  // A session of the console in it is ended.
  platform::ado::Connection console;
  // PostgreSQL refuses to drop a database while others are connected, so the drop works only if
  // this session is ended first.
  ASSERT_TRUE(console.open(platform::testing::connectionFor(name)));
  auto logic = start({"STR_DROP_ALL", ZRN_INSTALLER_LANGUAGES "/en-US"});
  EXPECT_FALSE(logic->State().closeTimer);
  EXPECT_EQ(logic->State().caption, text(101));
  EXPECT_EQ(logic->State().nameText, name);
  EXPECT_FALSE(logic->State().nameEnabled);
  EXPECT_EQ(logic->State().installCaption, text(103));
  EXPECT_EQ(logic->State().label5Text, text(102));
  // Dropping needs one click, with no listing before it, and success is silent.
  EXPECT_TRUE(logic->InstallClick(name));
  EXPECT_TRUE(prompter_.messageTexts().isEmpty()) << prompter_.messageTexts().join("|").toStdString();
  EXPECT_EQ(logic->ExitCode(), 0);
  EXPECT_FALSE(databaseExists(name));
}

TEST_F(InstallerLogic, FailedDropLeavesTheDatabaseUsable) {
  const QString name = newName("keep");
  ASSERT_TRUE(platform::testing::execOnServer("create database " + name));
  // A template database cannot be dropped.
  ASSERT_TRUE(platform::testing::execOnServer("alter database " + name + " is_template true"));
  storeConnection(platform::testing::connectionFor(name));
  auto logic = start({"STR_DROP_ALL"});
  // Calls the drop directly because its result is lost in the window's flow, where a drop action
  // ends with 0 either way.
  EXPECT_FALSE(logic->DropDatabase(logic->DatabaseConnection(), logic->DatabaseName()));
  EXPECT_EQ(prompter_.messageTexts(), QStringList{text(125)});
  EXPECT_TRUE(databaseExists(name));
  platform::ado::Connection again;
  QString error;
  // Opening it anew shows that the failed drop has not left the database closed to connections.
  EXPECT_TRUE(again.open(platform::testing::connectionFor(name), &error)) << error.toStdString();
  again.close();
  // The flag is taken back so that TearDown can drop the database.
  ASSERT_TRUE(platform::testing::execOnServer("alter database " + name + " is_template false"));
}

TEST_F(InstallerLogic, DropWaitsForTheRelayProgram) {
  reg::RegKey halvo;
  ASSERT_EQ(halvo.create(reg::Hive::LocalMachine, TMainLogic::kHalvoKey), reg::kErrorSuccess);
  ASSERT_EQ(halvo.setString("FolderLog", "C:\\Halvo\\"), reg::kErrorSuccess);
  // closeTimer set means that the window is not shown and closes by itself. Each start() reads
  // FolderLog anew, so the checks below change the value or the file and start again.
  EXPECT_TRUE(start({"STR_DROP"})->State().closeTimer) << "no relay program: no window";
  EXPECT_FALSE(start({"STR_DROP_ALL"})->State().closeTimer) << "no check for drop-all";
  ASSERT_TRUE(platform::winpath::createFolders("C:\\Halvo"));
  QFile relay(QString::fromStdString(platform::winpath::toNative("C:\\Halvo\\CamRelay.exe").string()));
  // An empty file is enough, since only its presence in the folder matters.
  ASSERT_TRUE(relay.open(QIODevice::WriteOnly));
  relay.close();
  EXPECT_FALSE(start({"STR_DROP"})->State().closeTimer) << "the relay program is there";
  // The same folder without its final backslash must still lead to the program's file.
  ASSERT_EQ(halvo.setString("FolderLog", "C:\\Halvo"), reg::kErrorSuccess);
  EXPECT_FALSE(start({"STR_DROP"})->State().closeTimer) << "a folder without its backslash";
  // The program's file still exists here, but without a folder in the registry it is not found.
  ASSERT_EQ(halvo.setString("FolderLog", ""), reg::kErrorSuccess);
  EXPECT_TRUE(start({"STR_DROP"})->State().closeTimer) << "no folder";
}

}  // namespace
