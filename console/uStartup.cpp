#include "uStartup.h"

#include <QSqlQuery>
#include <QVariant>

#include "registry/RegKey.h"
#include "sealkit/Sealkit.h"
#include "uAppData.h"
#include "uBase.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uMainLogic.h"
#include "uProc.h"
#include "uPrompter.h"
#include "ui18n.h"
#include "zelkolvex/Zelkolvex.h"

namespace reg = platform::registry;

namespace {

QString readString(reg::RegKey& key, const char* name) {
  std::string v;
  return key.queryString(name, v) == reg::kErrorSuccess ? QString::fromStdString(v) : QString();
}

QString withTrailingBackslash(QString folder) {
  folder = folder.trimmed();
  if (!folder.isEmpty() && !folder.endsWith('\\')) folder += '\\';
  return folder;
}

}  // namespace

void TStartup::ReadMachineSettings() {
  TConsoleGlobals& g = Globals();
  reg::RegKey machine;
  if (machine.create(reg::Hive::LocalMachine, kMachineKey) == reg::kErrorSuccess) {
    g.StoredConnection = readString(machine, "MONCONNECT");
    g.RequestFolder = readString(machine, "PATH_TO_SEND_REQ");
  }
  g.ConnectionString.clear();
  if (!g.StoredConnection.isEmpty()) {
    std::string error;
    auto plain = platform::sealkit::decrypts(g.StoredConnection.toStdString(), &error);
    if (plain) g.ConnectionString = QString::fromStdString(*plain);
    else Glb::WriteLog("The stored connection string cannot be deciphered: " +
                       QString::fromStdString(error), 1);
  }
  reg::RegKey halvo;
  if (halvo.create(reg::Hive::LocalMachine, kHalvoKey) == reg::kErrorSuccess)
    g.HostFolder = withTrailingBackslash(readString(halvo, "FolderLog"));
}

std::optional<QString> TStartup::PromptConnectionString() {
  if (!Glb::Confirm(Txt(832)) || stopped()) return std::nullopt;
  const bool useDefault = Glb::Confirm(Txt(833));
  if (stopped()) return std::nullopt;
  if (useDefault) {
    reg::RegKey machine;
    QString fallback = kBuiltInDefault;
    if (machine.open(reg::Hive::LocalMachine, kMachineKey) == reg::kErrorSuccess) {
      const QString setting = readString(machine, kDefaultConnectionValue);
      if (!setting.isEmpty()) fallback = setting;
    }
    Glb::WriteLog("Default DB connection string is defined");
    return fallback;
  }
  const QString seed = "Provider=SQLOLEDB.1";
  for (;;) {
    std::optional<QString> chosen = dialog_.Edit(seed);
    if (stopped()) return std::nullopt;
    if (chosen && *chosen != seed) {
      Glb::WriteLog("DB connection string is defined");
      return chosen;
    }
    if (!Glb::Confirm(Txt(832)) || stopped()) return std::nullopt;
  }
}

std::optional<QString> TStartup::askAgain(int text, const QString& detail) {
  const QString message = detail.isNull() ? Txt(text) : FormatText(Txt(text), {detail});
  Glb::WriteLog(message, 1);
  CPr::ShowError(message);
  return PromptConnectionString();
}

bool TStartup::Connect() {
  TConsoleGlobals& g = Globals();
  const QString fromRegistry = g.ConnectionString;
  if (g.ConnectionString.isEmpty()) {
    std::optional<QString> chosen = PromptConnectionString();
    if (stopped()) return false;
    if (!chosen) {
      CPr::ShowInfo(Txt(816));
      return false;
    }
    g.ConnectionString = *chosen;
  }
  auto fail = [this] {
    if (stopped()) return false;
    Glb::WriteLog(Txt(816), 1);
    CPr::ShowError(Txt(816));
    return false;
  };
  while (!dm_.IsOpen()) {
    QString error;
    if (!dm_.Open(g.ConnectionString, &error)) {
      std::optional<QString> chosen = askAgain(830, error);
      if (!chosen || stopped()) return fail();
      g.ConnectionString = *chosen;
      continue;
    }
    QSqlQuery& q = dm_.qGet();
    q.finish();
    if (!q.exec(TdmBase::kClientVersionSql)) {
      g.ConnectionString.clear();
      dm_.Close();
      std::optional<QString> chosen = askAgain(831, QString());
      if (!chosen || stopped()) return fail();
      g.ConnectionString = *chosen;
      continue;
    }
    q.finish();
    // A string the operator chose is stored only once it has worked.
    if (!g.ConnectionString.isEmpty() && g.ConnectionString != fromRegistry &&
        StoreConnection(g.ConnectionString))
      Glb::WriteLog("Connection string saved");
  }
  return true;
}

bool TStartup::StoreConnection(const QString& connectionString) {
  std::string error;
  auto sealed = platform::sealkit::encrypts(connectionString.toStdString(), &error);
  reg::RegKey machine;
  if (sealed && machine.create(reg::Hive::LocalMachine, kMachineKey) == reg::kErrorSuccess &&
      machine.setString("MONCONNECT", *sealed) == reg::kErrorSuccess) {
    Globals().StoredConnection = QString::fromStdString(*sealed);
    return true;
  }
  Glb::WriteLog("The connection string could not be stored: " +
                    QString::fromStdString(sealed ? machine.lastErrorText() : error),
                1);
  return false;
}

void TStartup::AfterConnect() {
  TConsoleGlobals& g = Globals();
  QSqlQuery& q = dm_.qGet();
  Glb::ReopenQuery(q, QString("select cast(%1 as timestamp)").arg("'30000101'"));
  if (q.next()) g.OpenEndDate = platform::ado::columnValue(q, 0).toDateTime();
  q.finish();

  int steps = 0;
  QString message;
  if (!dm_.CheckVersion(steps, message)) Glb::ShowFail(message);
  if (stopped()) return;
  QString indexError;
  if (!dm_.EnsureIndexes(&indexError)) Glb::WriteLog("Monitoring views: " + indexError, 1);
  AppData::LoadParams();
  settingsLoaded_ = true;
  Glb::ReopenQuery(q, "select ClientVersion,isTermo from sys_constant");
  if (q.next()) {
    const QString version = q.value(0).toString();
    if (version.trimmed() != TdmBase::kClientVersion) {
      const QString text = FormatText(Txt(195), {TdmBase::kClientVersion, version});
      Glb::WriteLog(text, 1);
      CPr::ShowInfo(text);
    }
  }
  q.finish();
  if (stopped()) return;
  // Start-up has succeeded once connected: an import that fails is reported
  // and the console goes on running.
  try {
    TMainLogic(dm_.cBase().database()).ImportObjectList(g.HostFolder);
  } catch (const EConsoleError& e) {
    LogAndShowError(e.message());
  } catch (const std::exception& e) {
    LogAndShowError(QString::fromUtf8(e.what()));
  }
  if (stopped()) return;
  platform::zelkolvex::ZelConnect("127.0.0.1", "2222", "");
}

bool TStartup::ChangeConnection() {
  std::optional<QString> chosen = PromptConnectionString();
  if (!chosen) return false;
  if (!StoreConnection(*chosen)) return false;
  reg::RegKey loader;
  if (loader.create(reg::Hive::LocalMachine, kLoaderKey) == reg::kErrorSuccess)
    loader.setString("MONCONNECTCHECK", "");
  CPr::ShowInfo(Txt(834));
  return true;
}
