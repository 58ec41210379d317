#include "uOptionsLogic.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "ado/Connection.h"
#include "uAppData.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "uProc.h"
#include "ui18n.h"

namespace {

// A typed null, so the driver binds an integer null.
QVariant intOrNull(const std::optional<int>& v) {
  return v ? QVariant(*v) : QVariant(QMetaType::fromType<int>());
}

std::optional<int> optionalInt(const QVariant& v) {
  if (v.isNull()) return std::nullopt;
  return v.toInt();
}

}  // namespace

TOptionsValues TOptionsLogic::Load() const {
  TOptionsValues v;
  const TViewSettings& s = ViewSettings();
  v.NEXTCOLS = s.NEXTCOLS;
  v.VIEWCOLSCOUNT = s.VIEWCOLSCOUNT;
  v.COLWIDTH = s.COLWIDTH;
  v.QUERYCOLS = s.QUERYCOLS;
  v.RELOAD = s.RELOAD;
  v.MAXCAUSEFAILS = s.MAXCAUSEFAILS;
  v.requestFolder = Globals().RequestFolder;

  QSqlQuery q(db_);
  if (!q.exec(kSelectSql)) throw EConsoleError(Glb::SqlErrorText(q));
  if (q.next()) {
    v.logErase = optionalInt(q.value(0));
    v.isStat = q.value(1).toInt() != 0;
    if (!q.value(2).isNull())
      v.statLast = platform::ado::columnValue(q, 2).toDateTime().toString("dd.MM.yyyy hh:mm:ss");
    v.statDay = optionalInt(q.value(3));
  }
  v.termo = true;
  return v;
}

TApplyResult TOptionsLogic::Apply(const TOptionsValues& values,
                                  const std::function<void()>& beforeSave) {
  TViewSettings& s = ViewSettings();
  s.NEXTCOLS = values.NEXTCOLS;
  s.RELOAD = values.RELOAD;
  s.VIEWCOLSCOUNT = values.VIEWCOLSCOUNT;
  s.COLWIDTH = values.COLWIDTH;
  s.QUERYCOLS = values.QUERYCOLS;
  s.MAXCAUSEFAILS = values.MAXCAUSEFAILS;
  Globals().RequestFolder = values.requestFolder;
  const int isTermo = values.termo ? 1 : 0;

  QString message;
  if (!AppData::CheckParams(message)) {
    Glb::ShowFail(message);
    return TApplyResult::Corrected;
  }
  if (beforeSave) beforeSave();

  QStringList errors;
  QString saveError;
  if (!AppData::SaveParams(&saveError)) errors << saveError;

  QSqlQuery q(db_);
  q.prepare(kUpdateSql);
  q.bindValue(":e", intOrNull(values.logErase));
  q.bindValue(":t", isTermo);
  q.bindValue(":d", intOrNull(values.statDay));
  if (!q.exec()) errors << Glb::SqlErrorText(q);
  if (!errors.isEmpty()) throw EConsoleError(errors.join("\n"));
  return TApplyResult::Applied;
}

QString TOptionsLogic::FolderStart() {
  const QString folder = Globals().RequestFolder;
  if (folder.trimmed().isEmpty()) return QString();
  return QFileInfo(CPr::NativePath(folder)).isDir() ? folder : QString();
}

std::optional<QString> TOptionsLogic::AcceptFolder(const QString& chosen) {
  QString folder = chosen.trimmed();
  const QString native = CPr::NativePath(folder);
  const bool usable =
      !folder.isEmpty() && (QFileInfo(native).isDir() || QDir().mkpath(native));
  if (!usable) {
    Glb::ShowFail(FormatText(Txt(491), {chosen}));
    return std::nullopt;
  }
  // A native folder (outside the stand-in root) takes the native separator.
  const QChar separator = folder.startsWith('/') ? QChar('/') : QChar('\\');
  if (!folder.endsWith(separator)) folder += separator;
  return folder;
}

std::optional<QString> TOptionsLogic::SelectRequestFolder() {
  QString folder = FolderStart();
  if (!CPr::SelectFolder(folder)) return std::nullopt;
  return AcceptFolder(folder);
}
