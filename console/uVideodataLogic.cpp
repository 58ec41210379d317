#include "uVideodataLogic.h"

#include <sys/stat.h>

#include <QSqlQuery>
#include <QThread>
#include <cerrno>

#include "process/CommandLine.h"
#include "registry/RegKey.h"
#include "uBase.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uSqlDialect.h"
#include "ui18n.h"
#include "winpath/WinPath.h"

namespace reg = platform::registry;

namespace {

QString readValue(const char* key, const char* name) {
  reg::RegKey k;
  std::string v;
  if (k.open(reg::Hive::LocalMachine, key) != reg::kErrorSuccess) return QString();
  return k.queryString(name, v) == reg::kErrorSuccess ? QString::fromStdString(v) : QString();
}

QString withBackslash(const QString& folder) {
  return folder.endsWith('\\') ? folder : folder + '\\';
}

// The value between double quotes, as one argument of a parameter text.
QString quoted(const QString& value) { return '"' + value + '"'; }

bool regularFileExists(const QString& windowsPath) {
  struct stat st {};
  const std::string native = platform::winpath::toNative(windowsPath.toStdString()).string();
  return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

TVideodataLogic::TVideodataLogic(TdmBase& dm, int acId) : dm_(dm), acId_(acId), start_(StartViewer) {
  const char* halvo = "Software\\Zelsoft\\HALVO\\HalvoService";
  ExportRoot = readValue(halvo, "ExportPath");
  const QString folderLog = readValue(halvo, "FolderLog");
  PictureViewer = withBackslash(folderLog) + "SYSTEM\\picshow.exe";
  QString drive = qEnvironmentVariable("SystemDrive");
  if (drive.isEmpty()) drive = "C:";
  MediaPlayer = withBackslash(drive) + "Program Files\\Windows Media Player\\wmplayer.exe";
  PlatformPlayer = withBackslash(readValue("SOFTWARE\\Kavrel\\Veltrane", "InstallPath")) +
                   "Tools\\Brimo_player.exe";
}

QString TVideodataLogic::SelectText() {
  return "SELECT fd_id, fail_date, cause_name, device_name, status_id, status_name, watched"
         " FROM vfaildata";
}

QString TVideodataLogic::WhereText() const { return QString("WHERE ac_id = %1").arg(acId_); }

QString TVideodataLogic::OrderText() { return "ORDER BY fail_date DESC, fd_id"; }

QString TVideodataLogic::BuildFilePath(const QString& root, int dataType, const QString& terminal,
                                       int camera, const QDateTime& t) {
  QString path = withBackslash(root);
  if (dataType == 0) path += "ALARM\\";
  if (dataType == 1) path += "AVI_ALR\\";
  path += t.toString("MM_yyyy") + "\\";
  path += QString("%1_%2_%3_%4")
              .arg(terminal)
              .arg(camera)
              .arg(t.toString("ddMMyy"), t.toString("hhmmsszzz"));
  if (dataType == 0) return path + ".jpg";
  if (dataType == 1 && regularFileExists(path + ".avi")) return path + ".avi";
  return path;
}

bool TVideodataLogic::FileMissing(const QString& windowsPath) {
  // Looked at, never opened: opening a pipe or a device could block or
  // change it, and a file that cannot be read just now is still there.
  struct stat st {};
  const std::string native = platform::winpath::toNative(windowsPath.toStdString()).string();
  if (::stat(native.c_str(), &st) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

std::vector<TAlarmFile> TVideodataLogic::GetAlarmFiles(int fdId) {
  QSqlQuery q(dm_.cBase().database());
  q.prepare(QString("SELECT fd2.fd_id, al.terminal_id, fd2.cam_id, fd2.cam_time, fd2.data_type,"
                    " fd2.path FROM fail_data fd1"
                    " INNER JOIN fail_data AS fd2 ON fd2.faa_id = fd1.faa_id"
                    " INNER JOIN " +
                    QString(sqld::kObjects) +
                    " AS al ON fd2.ac_id = al.ac_id"
                    " WHERE fd1.fd_id = :fd AND fd2.ds_id IN (%1)"
                    " ORDER BY fd2.cam_time, fd2.fd_id")
                .arg(kAvailable));
  q.bindValue(":fd", fdId);
  if (!q.exec()) throw EConsoleError(Glb::SqlErrorText(q));
  std::vector<TAlarmFile> files;
  while (q.next()) {
    TAlarmFile f{q.value(0).toInt(), q.value(5).toString(), q.value(4).toInt()};
    if (f.path.isEmpty()) {
      f.path = BuildFilePath(ExportRoot, f.dataType, q.value(1).toString(), q.value(2).toInt(),
                             platform::ado::columnValue(q, 3).toDateTime());
      QSqlQuery store(dm_.cBase().database());
      store.prepare("UPDATE fail_data SET path = :path WHERE fd_id = :fd");
      store.bindValue(":path", f.path);
      store.bindValue(":fd", f.fdId);
      if (!store.exec()) throw EConsoleError(Glb::SqlErrorText(store));
    }
    files.push_back(f);
  }
  return files;
}

std::optional<TViewerCall> TVideodataLogic::ViewerFor(const QString& path, int dataType) const {
  TViewerCall call;
  if (dataType == 0) {
    call = {PictureViewer, quoted(path)};
  } else if (dataType == 1 && path.contains(".avi", Qt::CaseInsensitive)) {
    call = {MediaPlayer, quoted(path)};
  } else if (dataType == 1) {
    call = {PlatformPlayer, " --source " + quoted(path) + " --topmost " + quoted("1") +
                                " --single " + quoted("1") + " --time " +
                                quoted("1970-01-01 00:00:00")};
  } else {
    return std::nullopt;
  }
  if (call.program.isEmpty() || path.isEmpty()) return std::nullopt;
  return call;
}

bool TVideodataLogic::OpenFile(const TAlarmFile& file, QString* error) {
  const std::optional<TViewerCall> call = ViewerFor(file.path, file.dataType);
  if (!call) {
    if (error) *error = "no viewer for " + file.path;
    return false;
  }
  return start_ && start_(*call, error);
}

int TVideodataLogic::Watch(int fdId, bool all, QStringList* viewerFailures,
                           QStringList* markFailures) {
  int opened = 0;
  bool first = true;
  for (const TAlarmFile& f : GetAlarmFiles(fdId)) {
    if (!all && f.fdId != fdId) continue;
    if (!first && PauseMs > 0) QThread::msleep(static_cast<unsigned long>(PauseMs));
    first = false;
    QString error;
    // A file counts as watched only once its viewer is up.
    if (!OpenFile(f, &error)) {
      if (viewerFailures) *viewerFailures << error;
      continue;
    }
    ++opened;
    if (!SetWatched(f.fdId, &error) && markFailures) *markFailures << error;
  }
  return opened;
}

int TVideodataLogic::FirstFileOfAlarm(int faaId) {
  QSqlQuery q(dm_.cBase().database());
  q.prepare("SELECT fd_id FROM fail_data WHERE ac_id = :ac AND faa_id = :faa ORDER BY fd_id LIMIT 1");
  q.bindValue(":ac", acId_);
  q.bindValue(":faa", faaId);
  if (!q.exec()) throw EConsoleError(Glb::SqlErrorText(q));
  return q.next() ? q.value(0).toInt() : 0;
}

bool TVideodataLogic::SetWatched(int fdId, QString* error) {
  QSqlQuery q(dm_.cBase().database());
  q.prepare("UPDATE fail_data SET watched = localtimestamp, ds_id = :ds"
            " WHERE fd_id = :fd AND watched IS NULL");
  q.bindValue(":ds", kWatched);
  q.bindValue(":fd", fdId);
  if (q.exec()) return true;
  if (error) *error = FormatText(Txt(190), {"TfVideodata.SetWatched", Glb::SqlErrorText(q)});
  return false;
}

bool TVideodataLogic::SetCancelled(int fdId, QString* error) {
  QSqlQuery q(dm_.cBase().database());
  q.prepare(QString("UPDATE fail_data SET ds_id = :ds WHERE fd_id = :fd AND ds_id IN (%1)")
                .arg(kCancellable));
  q.bindValue(":ds", kCancelled);
  q.bindValue(":fd", fdId);
  if (q.exec()) return true;
  if (error) *error = FormatText(Txt(190), {"TfVideodata.SetCancelled", Glb::SqlErrorText(q)});
  return false;
}

int TVideodataLogic::MarkMissingFiles() {
  QSqlQuery alarms(dm_.cBase().database());
  alarms.prepare(QString("SELECT MIN(fd_id) FROM fail_data WHERE ac_id = :ac AND ds_id IN (%1)"
                         " GROUP BY faa_id ORDER BY 1")
                     .arg(kAvailable));
  alarms.bindValue(":ac", acId_);
  if (!alarms.exec()) throw EConsoleError(Glb::SqlErrorText(alarms));
  std::vector<int> firsts;
  while (alarms.next()) firsts.push_back(alarms.value(0).toInt());
  int changed = 0;
  for (int fd : firsts)
    for (const TAlarmFile& f : GetAlarmFiles(fd)) {
      if (!FileMissing(f.path)) continue;
      QSqlQuery mark(dm_.cBase().database());
      mark.prepare("UPDATE fail_data SET ds_id = :ds WHERE fd_id = :fd");
      mark.bindValue(":ds", kMissing);
      mark.bindValue(":fd", f.fdId);
      if (!mark.exec()) throw EConsoleError(Glb::SqlErrorText(mark));
      changed += mark.numRowsAffected();
    }
  return changed;
}

QString TVideodataLogic::StatusName(int dsId) {
  QSqlQuery q(dm_.cBase().database());
  q.prepare("SELECT name FROM data_status WHERE ds_id = :ds LIMIT 1");
  q.bindValue(":ds", dsId);
  return q.exec() && q.next() ? q.value(0).toString() : QString();
}

QString TVideodataLogic::Caption() {
  QSqlQuery q(dm_.cBase().database());
  q.prepare("SELECT name, terminal_id FROM atm_list WHERE ac_id = :ac ORDER BY id LIMIT 1");
  q.bindValue(":ac", acId_);
  QString name, terminal;
  if (q.exec() && q.next()) {
    name = q.value(0).toString();
    terminal = q.value(1).toString();
  }
  return FormatText(Txt(893), {name, terminal});
}

namespace {

platform::process::StartedChildren& viewers() {
  static platform::process::StartedChildren children;
  return children;
}

}  // namespace

bool StartViewer(const TViewerCall& call, QString* error) {
  viewers().reapEnded();
  const platform::process::SpawnResult r =
      platform::process::shellOpen(call.program.toStdString(), call.parameters.toStdString());
  if (!r.ok) {
    if (error) *error = call.program + ": " + QString::fromStdString(r.error);
    return false;
  }
  viewers().add(r.pid);
  return true;
}
