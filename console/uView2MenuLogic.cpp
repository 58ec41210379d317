#include "uView2MenuLogic.h"

#include <QFileInfo>
#include <QSqlQuery>

#include "process/CommandLine.h"
#include "uBase.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uProc.h"
#include "uPrompter.h"
#include "ui18n.h"

namespace view2 {

namespace {

constexpr const char* kNoLink = "rs232";
constexpr const char* kLocalAddress = "127.0.0.1";
constexpr const char* kAddressMark = "<ip>";

int intValue(const QSqlRecord& r, const QString& name) {
  const int i = r.indexOf(name);
  return i < 0 ? 0 : r.value(i).toInt();
}

QString cameraCaption(int camera, int camId) {
  return FormatText(Glb::SharedText(217), {camera}) + " [" +
         (camId == 0 ? QString("?") : QString::number(camId)) + "]";
}

bool isNoLink(const QString& rayName) {
  return rayName.compare(kNoLink, Qt::CaseInsensitive) == 0;
}

}  // namespace

int CameraColumn(int camera) { return camera <= 10 ? camera + 10 : camera + 30; }

std::vector<TCameraItem> CameraItems(const QSqlRecord& atm, const TATMParam& tile) {
  std::vector<TCameraItem> items;
  const int count = std::min(intValue(atm, "camcnt"), kMaxCameras);
  const bool linkUp = tile.Cause2 == 0 && tile.Cause20 == 0;
  for (int c = 1; c <= count; ++c) {
    const QString n = QString::number(CameraColumn(c));
    TCameraItem item;
    item.camera = c;
    item.camId = intValue(atm, "camid" + n);
    item.caption = cameraCaption(c, item.camId);
    item.picture = intValue(atm, "cam" + n) != 0 && linkUp ? kCameraWorks : kCameraDown;
    items.push_back(item);
  }
  return items;
}

QString CommandLineText(const QStringList& argv) {
  QStringList parts;
  for (QString a : argv) {
    if (!a.isEmpty() && !a.contains(' ') && !a.contains('\t') && !a.contains('"')) {
      parts << a;
      continue;
    }
    parts << "\"" + a.replace("\"", "\\\"") + "\"";
  }
  return parts.join(' ');
}

}  // namespace view2

bool TView2MenuLogic::ObjectRow(int acId, QSqlRecord& row) {
  QSqlQuery q(dm_.cBase().database());
  q.prepare("select * from atm_list where ac_id=:ac_id");
  q.bindValue(":ac_id", acId);
  if (!q.exec()) throw EConsoleError(Glb::SqlErrorText(q));
  if (!q.next()) return false;
  row = q.record();
  return !q.next();
}

bool TView2MenuLogic::RayName(int acId, QString& rayName) {
  QSqlQuery q(dm_.cBase().database());
  q.prepare("select rayname from atm_ray_name where ht_id=2 and ac_id=:ac_id");
  q.bindValue(":ac_id", acId);
  if (!q.exec()) throw EConsoleError(Glb::SqlErrorText(q));
  if (!q.next()) return false;
  rayName = q.value(0).toString();
  return !q.next();
}

view2::TLiveVideo TView2MenuLogic::LiveVideo(const TATMParam& tile, int camera,
                                             const view2::TLiveSettings& settings) {
  view2::TLiveVideo out;
  auto refuse = [&](const QString& text) {
    out.error = text;
    return out;
  };
  if (settings.archiveForbidden) return refuse(Txt(218));
  if (tile.Cause2 != 0 || tile.Cause20 != 0) return refuse(Txt(219));
  if (settings.warnBeforeLive &&
      prompter().message(TMsgKind::Warning, Txt(898), mbOK | mbCancel) != TModalResult::OK)
    return out;
  QSqlRecord atm;
  if (!ObjectRow(tile.AcId, atm)) return out;
  const int camId =
      atm.value("camid" + QString::number(view2::CameraColumn(camera))).toInt();
  if (camId == 0) return refuse(Txt(220));
  QString rayName;
  if (!RayName(tile.AcId, rayName)) return refuse(Txt(221));
  if (view2::isNoLink(rayName)) return refuse(Txt(222));
  const QString viewer = settings.hostFolder + "system\\livepane.exe";
  const QString native = QString::fromStdString(
      platform::process::nativeProgramPath(viewer.toStdString()));
  if (!QFileInfo(native).isFile()) return refuse(FormatText(Txt(223), {viewer}));
  const QString title = tile.ObjectName + " - " + FormatText(Glb::SharedText(217), {camera}) +
                        " [" + QString::number(camId) + "]";
  out.argv = {native, rayName, QString::number(camId), QString::number(settings.cameraFps), title};
  out.start = true;
  return out;
}

QString TView2MenuLogic::CommandAddress(int acId) {
  QString rayName;
  if (RayName(acId, rayName) && !view2::isNoLink(rayName)) return rayName;
  return view2::kLocalAddress;
}

QStringList TView2MenuLogic::CommandArgv(const TUserCommand& command, const QString& address) {
  if (command.path.trimmed().isEmpty()) return {};
  QStringList argv{QString::fromStdString(
      platform::process::nativeProgramPath(command.path.trimmed().toStdString()))};
  bool replaced = false;
  for (const std::string& a : platform::process::splitCommandLine(
           ("x " + command.params).toStdString())) {
    argv << QString::fromStdString(a);
  }
  argv.removeAt(1);  // the stand-in program name the split needs
  for (int i = 1; i < argv.size() && !replaced; ++i) {
    const qsizetype at = argv[i].indexOf(view2::kAddressMark);
    if (at < 0) continue;
    argv[i].replace(at, qsizetype(strlen(view2::kAddressMark)), address);
    replaced = true;
  }
  return argv;
}
