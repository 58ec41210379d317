#include "uProc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include "uFormat.h"
#include "uGlobal.h"
#include "uPrompter.h"
#include "ui18n.h"
#include "winpath/WinPath.h"

#ifndef ZRN_VERSION_MAJOR
#define ZRN_VERSION_MAJOR 0
#define ZRN_VERSION_MINOR 0
#define ZRN_VERSION_PATCH 0
#define ZRN_VERSION_TWEAK 0
#endif

bool CPr::Confirm(const QString& text) { return Glb::Confirm(text); }

void CPr::ShowError(const QString& text) { prompter().message(TMsgKind::Error, text, mbOK); }

void CPr::ShowInfo(const QString& text) { prompter().message(TMsgKind::Information, text, mbOK); }

void CPr::ShowWarning(const QString& text) { prompter().message(TMsgKind::Warning, text, mbOK); }

QString CPr::NativePath(const QString& path) {
  const bool windows = path.contains('\\') || (path.size() >= 2 && path[1] == ':');
  if (!windows) return path;
  return QString::fromStdString(platform::winpath::toNative(path.toStdString()).string());
}

bool CPr::SaveBytesToFile(const QString& fileName, const QByteArray& bytes, QString& error) {
  const QString native = NativePath(fileName);
  const QString folder = QFileInfo(native).path();
  const bool bare = !fileName.contains('/') && !fileName.contains('\\');
  if (!bare && !QDir().mkpath(folder)) {
    error = FormatText(Txt(725), {folder, QFileInfo(native).fileName()});
    return false;
  }
  // Written aside and renamed, so a failed write leaves the old file whole.
  QSaveFile f(native);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    error = f.errorString();
    return false;
  }
  return true;
}

bool CPr::SaveStringToFile(const QString& fileName, const QString& text, QString& error) {
  return SaveBytesToFile(fileName, text.toUtf8(), error);
}

bool CPr::LoadFileToString(const QString& fileName, QString& text, QString& error) {
  QFile f(NativePath(fileName));
  if (!f.open(QIODevice::ReadOnly)) {
    error = f.errorString();
    return false;
  }
  text = QString::fromUtf8(f.readAll());
  return true;
}

QString CPr::NewGUIDText(bool stripped) {
  const QUuid id = QUuid::createUuid();
  return stripped ? id.toString(QUuid::Id128).toUpper() : id.toString(QUuid::WithBraces).toUpper();
}

void CPr::ReopenQuery(QSqlQuery& query, const QString& sql) { Glb::ReopenQuery(query, sql); }

QString CPr::CommaToDot(const QString& text) {
  QString out = text;
  return out.replace(',', '.');
}

QString CPr::ReplaceText(const QString& text, const QString& oldText, const QString& newText) {
  if (oldText.isEmpty()) return text;
  QString out = text;
  return out.replace(oldText, newText, Qt::CaseInsensitive);
}

void CPr::SetBusy(bool) {}

QString CPr::SQLDate(const QDateTime& date) { return date.toString("yyyyMMdd") + " 00:00:00"; }

QString CPr::SQLDateTime(const QDateTime& date) { return Glb::SQLDateTime(date); }

QString CPr::HexToStr(const QString& text) {
  auto digit = [](QChar c) {
    bool ok = false;
    const int v = QString(c).toInt(&ok, 16);
    return ok ? v : 0;
  };
  QString out;
  for (int i = 0; i + 1 < text.size(); i += 2)
    out += QChar(digit(text[i]) * 16 + digit(text[i + 1]));
  return out;
}

bool CPr::SelectFolder(QString& folder) {
  QCoreApplication::processEvents();
  std::optional<QString> chosen = prompter().selectFolder(folder);
  if (!chosen) return false;
  folder = *chosen;
  return true;
}

void CPr::SplitFirst(QString& text, const QString& separator, QString& token) {
  const int at = text.indexOf(separator);
  if (at < 0) {
    token = text;
    text.clear();
    return;
  }
  token = text.left(at);
  text = text.mid(at + separator.size());
}

bool CPr::GetFileVersion(const QString& fileName, int& major, int& minor, int& release,
                         int& build) {
  major = minor = release = build = 0;
  const QFileInfo file(NativePath(fileName));
  const QFileInfo self(QCoreApplication::applicationFilePath());
  if (!file.exists() || file.canonicalFilePath() != self.canonicalFilePath()) return false;
  major = ZRN_VERSION_MAJOR;
  minor = ZRN_VERSION_MINOR;
  release = ZRN_VERSION_PATCH;
  build = ZRN_VERSION_TWEAK;
  return true;
}

bool CPr::IsNullOrEmpty(const QVariant& value) { return !value.isValid() || value.isNull(); }
