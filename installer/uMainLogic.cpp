/*
 * Decides what one run of the installer does and carries it out, apart from the window.
 * ParseCommandLine picks the kind of run, FormCreate prepares the window state for it, and
 * InstallClick dispatches to installing, choosing a connection or dropping a database. An install
 * takes two clicks: the first stores serverConnection_ and the database list, which the second
 * needs. The work shares the session cBase_, while IsLocalServer and DatabaseExists open short
 * sessions of their own. Results reach the outside as message boxes, State, the exit code, the
 * sealed connection in the registry and the two list files.
 */
#include "uMainLogic.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <arpa/inet.h>
#include <cstdio>

#include "ado/ConnectionString.h"
#include "registry/RegKey.h"
#include "sealkit/Sealkit.h"
#include "uCodePage.h"
#include "uDbScripts.h"
#include "uFormat.h"
#include "uPrompter.h"
#include "ui18n.h"
#include "winpath/SyncedFile.h"
#include "winpath/WinPath.h"

namespace reg = platform::registry;

namespace schemaprep {

namespace {

// Texts of our own besides the numbered ones of the window.
constexpr int kTextBadName = 129;
constexpr int kTextNotStored = 130;
constexpr int kTextListNotSaved = 131;

constexpr int kCommandTimeoutSeconds = 300;
constexpr int kConnectTimeoutSeconds = 10;

constexpr const char* kListDatabasesSql =
    "select datname from pg_database where not datistemplate order by datname";
// inet_server_addr is null for a session over a Unix socket; host strips the netmask, so that the
// text parses as a bare address.
constexpr const char* kServerAddressSql = "select host(inet_server_addr())";
constexpr const char* kDatabaseExistsSql = "select count(*) from pg_database where datname = :name";
constexpr const char* kObjectListSql = "select ac_id, Terminal_ID, Name from atm_list order by id";

void errorBox(const QString& text) { prompter().message(TMsgKind::Error, text, mbOK); }
void errorBox(int id) { errorBox(Txt(id)); }
void errorBox(int id, const QString& message) { errorBox(FormatText(Txt(id), {message})); }
void informationBox(int id) { prompter().message(TMsgKind::Information, Txt(id), mbOK); }

QString withBackslash(QString folder) {
  if (!folder.endsWith('\\')) folder += '\\';
  return folder;
}

QString nativePath(const QString& windowsPath) {
  return QString::fromStdString(platform::winpath::toNative(windowsPath.toStdString()).string());
}

QString readString(reg::RegKey& key, const char* name) {
  std::string v;
  return key.queryString(name, v) == reg::kErrorSuccess ? QString::fromStdString(v) : QString();
}

}  // namespace

TCommandLine ParseCommandLine(const QStringList& args) {
  TCommandLine line;
  if (args.isEmpty()) return line;
  const QString& first = args[0];
  if (first == QLatin1String("STR_CONNECT")) {
    line.kind = TCommandLine::Kind::Connect;
  } else if (first == QLatin1String("STR_DROP")) {
    line.kind = TCommandLine::Kind::Drop;
  } else if (first == QLatin1String("STR_DROP_ALL")) {
    line.kind = TCommandLine::Kind::DropAll;
  } else if (args.size() >= 2 && !args[1].isEmpty()) {
    line.kind = TCommandLine::Kind::Install;
    bool number = false;
    // Text that is no number falls to "EN" as well. With the folder C:\Monitor the next line gives
    // C:\Monitor\SYSTEM\, whether or not the argument ended in a backslash.
    line.language = first.toInt(&number) == 1049 && number ? "RU" : "EN";
    line.systemFolder = withBackslash(args[1]) + "SYSTEM\\";
  }
  return line;
}

QString UsageText() {
  return QStringLiteral(
      "Usage: schemaprep <language id> <install folder>   install the database\n"
      "                                                   (1049: Russian, else English)\n"
      "       schemaprep STR_CONNECT                      choose and store a connection\n"
      "       schemaprep STR_DROP [language folder]       drop the stored database when\n"
      "                                                   the relay program is installed\n"
      "       schemaprep STR_DROP_ALL [language folder]   drop the stored database\n");
}

// Accepts the whole IPv4 block that starts with 127, the IPv6 loopback ::1 and the mapped form,
// where bytes 12 to 15 hold the IPv4 address and byte 12 must be 127. Only numeric addresses
// parse, so a host name such as "localhost" gives false.
bool IsLoopbackAddress(const QString& address) {
  const QByteArray text = address.trimmed().toLatin1();
  unsigned char v4[4];
  if (inet_pton(AF_INET, text.constData(), v4) == 1) return v4[0] == 127;
  unsigned char v6[16];
  if (inet_pton(AF_INET6, text.constData(), v6) != 1) return false;
  static const unsigned char kLoop[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (memcmp(v6, kLoop, 16) == 0) return true;
  return memcmp(v6, kMapped, 12) == 0 && v6[12] == 127;
}

TMainLogic::TMainLogic(TCommandLine line, TConnectionDialog& dialog, QString scriptFolder)
    : line_(std::move(line)), dialog_(dialog), scriptFolder_(std::move(scriptFolder)) {
  cBase_.setCommandTimeout(kCommandTimeoutSeconds);
  cBase_.setConnectTimeout(kConnectTimeoutSeconds);
}

void TMainLogic::FormCreate() {
  // Failure is the starting value, so a window closed without finished work reports it.
  exitCode_ = 1;
  firstClick_ = true;
  state_.caption = Txt(108);
  state_.groupCaption = Txt(109);
  state_.nameLabel = Txt(110);
  state_.listLabel = Txt(113);
  state_.cancelCaption = Txt(114);
  state_.installCaption = Txt(115);
  switch (line_.kind) {
    case TCommandLine::Kind::Connect:
      state_.caption = Txt(105);
      state_.groupCaption = Txt(106);
      state_.nameVisible = false;
      state_.label4Visible = true;
      state_.label4Text = Txt(107);
      break;
    case TCommandLine::Kind::Drop:
    case TCommandLine::Kind::DropAll:
      if (line_.kind == TCommandLine::Kind::Drop && !RelayProgramPresent())
        state_.closeTimer = true;
      databaseConnection_ = LoadConnection();
      // As the session will open it: the last "Initial Catalog", trimmed.
      databaseName_ =
          platform::ado::ConnectionString::parse(databaseConnection_).value("Initial Catalog");
      state_.caption = Txt(101);
      state_.nameText = databaseName_;
      state_.nameEnabled = false;
      state_.cancelCaption = Txt(104);
      state_.installCaption = Txt(103);
      state_.label5Visible = true;
      state_.label5Text = Txt(102);
      break;
    case TCommandLine::Kind::Install:
    case TCommandLine::Kind::Usage:
      break;
  }
}

// Returns whether the window should close. The first install click keeps it open even when listing
// failed, and the next one goes on to Install, which tests what the first click left. An install
// reaches exit code 0 only by succeeding; the connect and drop runs set it once their call
// returns, whatever box was shown.
bool TMainLogic::InstallClick(const QString& nameText) {
  switch (line_.kind) {
    case TCommandLine::Kind::Install:
      if (firstClick_) {
        ListDatabases();
        firstClick_ = false;
        return false;
      }
      Install(nameText);
      return true;
    case TCommandLine::Kind::Connect:
      ChooseConnection();
      exitCode_ = 0;
      return true;
    case TCommandLine::Kind::Drop:
    case TCommandLine::Kind::DropAll:
      DropDatabase(databaseConnection_, databaseName_);
      exitCode_ = 0;
      return true;
    case TCommandLine::Kind::Usage:
      break;
  }
  return true;
}

bool TMainLogic::RelayProgramPresent() const {
  reg::RegKey halvo;
  if (halvo.create(reg::Hive::LocalMachine, kHalvoKey) != reg::kErrorSuccess) return false;
  // Without a folder the name alone would be looked for in the current one.
  const QString folderLog = readString(halvo, "FolderLog").trimmed();
  return !folderLog.isEmpty() && QFile::exists(nativePath(withBackslash(folderLog) + "camrelay.exe"));
}

std::optional<QString> TMainLogic::PromptConnection() {
  std::optional<QString> result = dialog_.Edit(kDialogSeed);
  // The seed coming back unchanged counts as a cancel.
  if (!result || *result == kDialogSeed) return std::nullopt;
  // The data-link dialog leaves out what was not filled in.
  auto cs = platform::ado::ConnectionString::parse(*result);
  // Only a catalog that is named but empty is taken out; otherwise the string returns exactly as
  // the dialog gave it.
  if (cs.has("Initial Catalog") && cs.value("Initial Catalog").isEmpty()) {
    cs.remove("Initial Catalog");
    return cs.toString();
  }
  return result;
}

bool TMainLogic::StoreConnection(const QString& connection, QString* error) {
  std::string why;
  auto sealed = platform::sealkit::encrypts(connection.toStdString(), &why);
  reg::RegKey machine;
  // Sealing is tested first, so when it fails the registry is not touched and why holds the
  // reason; otherwise the reason is the key's.
  if (sealed && machine.create(reg::Hive::LocalMachine, kMachineKey) == reg::kErrorSuccess &&
      machine.setString("MONCONNECT", *sealed) == reg::kErrorSuccess)
    return true;
  if (error) *error = QString::fromStdString(sealed ? machine.lastErrorText() : why);
  return false;
}

// An empty result stands alike for no key, no value and a value that does not decipher.
// DropDatabase turns it into a message instead of opening anything.
QString TMainLogic::LoadConnection() {
  reg::RegKey machine;
  if (machine.create(reg::Hive::LocalMachine, kMachineKey) != reg::kErrorSuccess) return {};
  const QString sealed = readString(machine, "MONCONNECT");
  if (sealed.isEmpty()) return {};
  auto plain = platform::sealkit::decrypts(sealed.toStdString());
  return plain ? QString::fromStdString(*plain) : QString();
}

// Opens its own session, so the caller's is left as it was, and shows a box itself when the
// question cannot be answered; a plain no is left for the caller to report.
bool TMainLogic::IsLocalServer(const QString& connection) {
  platform::ado::Connection probe;
  probe.setConnectTimeout(kConnectTimeoutSeconds);
  QString error;
  if (!probe.open(connection, &error)) {
    errorBox(138, error);
    return false;
  }
  // A socket folder or a loopback address on our side, and the server saw
  // the session arrive on a socket or a loopback address on its side.
  const auto endpoint = probe.endpoint();
  QSqlQuery q(probe.database());
  if (!endpoint || !q.exec(kServerAddressSql) || !q.next()) {
    errorBox(139);
    return false;
  }
  // Both ends must agree: behind a forwarded port the client may see a loopback address while the
  // server reports another one, which gives false. A null server address means a socket and counts
  // as local.
  const bool clientLocal = endpoint->unixSocket || IsLoopbackAddress(endpoint->address);
  const bool serverLocal = q.value(0).isNull() || IsLoopbackAddress(q.value(0).toString());
  return clientLocal && serverLocal;
}

void TMainLogic::ListDatabases() {
  cBase_.close();
  const std::optional<QString> chosen = PromptConnection();
  if (!chosen) {
    errorBox(137);
    return;
  }
  // Kept from here on even if a later step fails: the second click then runs on it, and the server
  // is checked anew before the scripts.
  serverConnection_ = *chosen;
  QString error;
  if (!cBase_.open(serverConnection_, &error)) {
    errorBox(138, error);
    return;
  }
  if (!IsLocalServer(serverConnection_)) {
    errorBox(140);
    return;
  }
  QSqlQuery qGet(cBase_.database());
  if (!qGet.exec(kListDatabasesSql)) {
    errorBox(138, qGet.lastError().text());
    return;
  }
  // Reached only after the checks above, so a failed listing leaves the list empty and Listed
  // finds nothing.
  state_.databases.clear();
  while (qGet.next()) state_.databases << qGet.value(0).toString().trimmed();
  state_.height = kListedHeight;
  state_.listVisible = true;
}

void TMainLogic::ChooseConnection() {
  cBase_.close();
  const std::optional<QString> chosen = PromptConnection();
  if (!chosen) {
    errorBox(116);
    return;
  }
  // PromptConnection has removed an empty catalog, so this also refuses a connection whose catalog
  // was left blank.
  if (!chosen->contains("Initial Catalog")) {
    errorBox(117);
    return;
  }
  QString error;
  if (!cBase_.open(*chosen, &error)) {
    errorBox(118, error);
    return;
  }
  if (!StoreConnection(*chosen, &error)) {
    errorBox(kTextNotStored, error);
    return;
  }
  informationBox(119);
}

bool TMainLogic::Listed(const QString& name) const {
  const QString wanted = name.trimmed().toUpper();
  for (const QString& listed : state_.databases)
    if (listed.trimmed().toUpper() == wanted) return true;
  return false;
}

void TMainLogic::Install(const QString& nameText) {
  const QString name = nameText.trimmed();
  if (name.isEmpty()) {
    errorBox(126);
    return;
  }
  // Only a plain name reaches the scripts and the statements.
  if (!isPlainDatabaseName(name)) {
    errorBox(kTextBadName, name);
    return;
  }
  // No server was chosen: an empty string would name a default server.
  if (serverConnection_.isEmpty()) {
    errorBox(118, Txt(137));
    return;
  }
  // A name not listed skips the question. For a listed one, No installs without an export, Yes
  // exports first, and only an export that fails stops here, with the exit code still 1.
  if (Listed(name) &&
      prompter().message(TMsgKind::Confirmation, FormatText(Txt(127), {name}), mbYes | mbNo) ==
          TModalResult::Yes &&
      !ExportObjectList(name))
    return;
  RunInstall(name);
}

// Runs as the preflight, after the connection opens and before the schema script. existed is
// written only when the result is true, so the caller's starting value holds after a failure.
bool TMainLogic::CheckBeforeScripts(platform::ado::Connection& c, const QString& name,
                                    bool* existed, QString* message) {
  if (!IsLocalServer(c.connectionString())) {
    *message = Txt(140);
    return false;
  }
  QSqlQuery q(c.database());
  q.prepare(kDatabaseExistsSql);
  q.bindValue(":name", name);
  if (!q.exec() || !q.next()) {
    *message = FormatText(Txt(238), {q.lastError().text()});
    return false;
  }
  *existed = q.value(0).toInt() > 0;
  return true;
}

void TMainLogic::RunInstall(const QString& name) {
  // The server is checked again on the connection the scripts run on, and
  // whether the database is there already: only one this run makes is
  // dropped when the install fails.
  bool checked = false;
  // Starts as true, so that without a finished check the database counts as an older one and is
  // kept.
  bool existedBefore = true;
  TDbScripts scripts(cBase_, scriptFolder_);
  scripts.setPreflight([&](platform::ado::Connection& c, QString* message) {
    checked = CheckBeforeScripts(c, name, &existedBefore, message);
    return checked;
  });
  // A copy, since run appends the catalog to it. serverConnection_ stays as chosen, so
  // DatabaseExists does not depend on the new database having been made.
  QString connection = serverConnection_;
  const TScriptOutcome out = scripts.run(name, connection, line_.language);
  databaseConnection_ = connection;
  if (out.ok) {
    QString error;
    if (!StoreConnection(databaseConnection_, &error)) {
      errorBox(kTextNotStored, error);
      return;
    }
    informationBox(136);
    exitCode_ = 0;
    return;
  }
  switch (out.failure) {
    case TScriptFailure::Connect: errorBox(118, out.message); break;
    case TScriptFailure::Refused: errorBox(out.message); break;
    case TScriptFailure::BadName: errorBox(kTextBadName, name); break;
    case TScriptFailure::Script:
    case TScriptFailure::None: errorBox(238, out.message); break;
  }
  exitCode_ = 1;
  // Cleans up only when the check finished, found no such database and one exists now. The
  // connection passed names the new database if the schema script got through, and is the plain
  // server connection otherwise.
  if (checked && !existedBefore && DatabaseExists(name)) DropDatabase(databaseConnection_, name);
}

bool TMainLogic::DatabaseExists(const QString& name) const {
  platform::ado::Connection probe;
  probe.setConnectTimeout(kConnectTimeoutSeconds);
  // No connection gives false, so the caller drops nothing on a guess.
  if (!probe.open(serverConnection_)) return false;
  QSqlQuery q(probe.database());
  q.prepare(kDatabaseExistsSql);
  q.bindValue(":name", name);
  return q.exec() && q.next() && q.value(0).toInt() > 0;
}

bool TMainLogic::ExportObjectList(const QString& name) {
  databaseConnection_ = serverConnection_ + ";Initial Catalog=" + name;
  QString error;
  if (!cBase_.open(databaseConnection_, &error)) {
    errorBox(128, error);
    return false;
  }
  QSqlQuery qGet(cBase_.database());
  if (!qGet.exec(kObjectListSql)) {
    errorBox(128, qGet.lastError().text());
    return false;
  }
  QStringList values;
  // With ac_id 7, Terminal_ID T100 and Name Main the entry is "T100_7_Main". An empty table writes
  // no files, and existing ones stay.
  while (qGet.next())
    values << qGet.value(1).toString().trimmed() + "_" + qGet.value(0).toString().trimmed() + "_" +
                  qGet.value(2).toString().trimmed();
  // A list that cannot be saved is said, and the install goes on.
  if (!values.isEmpty() && !WriteObjectList(values, &error)) errorBox(kTextListNotSaved, error);
  return true;
}

bool TMainLogic::WriteObjectList(const QStringList& values, QString* error) const {
  std::string made;
  if (!platform::winpath::createFolders(line_.systemFolder.toStdString(), &made)) {
    *error = QString::fromStdString(made);
    return false;
  }
  // Two entries A and B give the lines [ATM], 1=A and 2=B, each ended by CR LF; the numbers start
  // at 1 while the list index starts at 0.
  QByteArray text = "[ATM]\r\n";
  for (int i = 0; i < values.size(); ++i)
    text += QByteArray::number(i + 1) + "=" + ToCodePage(values[i]) + "\r\n";
  // Each list goes through the temporary file, flushed to disk, and is
  // renamed over the old one, so that a list is either the new one whole or
  // the old one, also after a power loss, and a failure with either file is
  // said.
  const QString tmp = nativePath(line_.systemFolder + "atmtable.tmp");
  QStringList failures;
  // The second file is tried even when the first failed, and one temporary name serves both, as
  // the first replacement is over before the second begins. With both failing, error holds the two
  // texts joined by "; ".
  for (const char* target : {"atmtable.ini", "atmtable2.ini"}) {
    const QString path = nativePath(line_.systemFolder + target);
    QString why;
    if (!ReplaceFile(path, tmp, text, &why)) failures << why;
  }
  *error = failures.join("; ");
  return failures.isEmpty();
}

bool TMainLogic::ReplaceFile(const QString& path, const QString& tmp, const QByteArray& text,
                             QString* error) {
  std::string why;
  if (platform::winpath::replaceFileSynced(QFile::encodeName(path).toStdString(),
                                           QFile::encodeName(tmp).toStdString(),
                                           std::string_view(text.constData(), text.size()), &why))
    return true;
  *error = QFile::decodeName(QByteArray::fromStdString(why));
  return false;
}

// Serves the drop runs and the cleanup after a failed install. That a connection is stored, opens
// and is local and that the name is plain is tested before anything is changed; each refusal shows
// a box and returns false.
bool TMainLogic::DropDatabase(const QString& connection, const QString& name) {
  cBase_.close();
  // Nothing stored (or nothing that deciphers): no default server is tried.
  if (connection.isEmpty()) {
    errorBox(120, Txt(116));
    return false;
  }
  QString error;
  if (!cBase_.open(connection, &error)) {
    errorBox(120, error);
    return false;
  }
  if (!IsLocalServer(connection)) {
    errorBox(122);
    return false;
  }
  if (!isPlainDatabaseName(name)) {
    errorBox(kTextBadName, name);
    return false;
  }
  // PostgreSQL refuses to drop the database a session is connected to, so this session must be
  // elsewhere first.
  if (!cBase_.execute("use master", &error)) {
    errorBox(123, error);
    return false;
  }
  const QString quoted = quotedIdentifier(name);
  // The single-user step: no new sessions, the others ended. A step that
  // fails lets sessions in again, so the database stays usable.
  const QString reopen = "alter database " + quoted + " allow_connections true";
  QSqlQuery others(cBase_.database());
  others.prepare(
      "select pg_terminate_backend(pid) from pg_stat_activity "
      "where datname = :name and pid <> pg_backend_pid()");
  others.bindValue(":name", name);
  // New sessions are barred before the old ones are ended, as a client could otherwise reconnect
  // in between. When the first statement fails the second is not sent, and both failures take the
  // same way out.
  if (!cBase_.execute("alter database " + quoted + " allow_connections false", &error) ||
      !others.exec()) {
    cBase_.execute(reopen);
    errorBox(124);
    return false;
  }
  if (!cBase_.execute("drop database " + quoted + " with (force)", &error)) {
    cBase_.execute(reopen);
    errorBox(125);
    return false;
  }
  return true;
}

}  // namespace schemaprep
