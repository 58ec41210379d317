#include "uStorer.h"

#include <QUuid>

#include "uProc.h"

namespace reg = platform::registry;

namespace {

// The name of a name=value line; empty for a line without '='.
QString nameOf(const QString& line) {
  const qsizetype eq = line.indexOf('=');
  return eq <= 0 ? QString() : line.left(eq);
}

QString valueOf(const QStringList& lines, const QString& name) {
  for (const QString& l : lines)
    if (nameOf(l).compare(name, Qt::CaseInsensitive) == 0) return l.mid(name.size() + 1);
  return QString();
}

QStringList withoutStamp(const QStringList& lines) {
  QStringList out;
  for (const QString& l : lines)
    if (nameOf(l).compare(TStorer::kStampName, Qt::CaseInsensitive) != 0) out << l;
  return out;
}

}  // namespace

TStorer::TStorer(const QString& key, const QString& name, const QString& iniText)
    : key_(key), name_(name) {
  if (!iniText.isEmpty()) parseDefaults(CPr::HexToStr(iniText));
  if (registry_.create(reg::Hive::CurrentUser, key_.toStdString()) != reg::kErrorSuccess)
    error_ = QString::fromStdString(registry_.lastErrorText());
}

std::unique_ptr<TStorer> TStorer::ForForm(const QString& name, const QString& iniText) {
  return std::make_unique<TStorer>(QString(kRootKey) + "\\" + name, name, iniText);
}

void TStorer::parseDefaults(const QString& text) {
  TSection* current = nullptr;
  for (QString line : text.split('\n')) {
    line = line.trimmed();
    if (line.startsWith('[') && line.endsWith(']')) {
      const QString section = line.mid(1, line.size() - 2);
      current = defaultSection(section);
      if (current == nullptr) current = &defaults_.emplace_back(section, QStringList());
    } else if (current != nullptr && !nameOf(line).isEmpty()) {
      current->second << line;
    }
  }
}

TStorer::TSection* TStorer::defaultSection(const QString& section) {
  for (TSection& s : defaults_)
    if (s.first.compare(section, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

const TStorer::TSection* TStorer::defaultSection(const QString& section) const {
  return const_cast<TStorer*>(this)->defaultSection(section);
}

QStringList TStorer::userLines(const QString& section) {
  QStringList lines;
  reg::RegKey key;
  const reg::LStatus opened =
      IsOpen() ? key.open(registry_, section.toStdString()) : reg::kErrorInvalidHandle;
  // A section never saved is no failure.
  if (opened != reg::kErrorSuccess) {
    readFailed_ = readFailed_ || opened != reg::kErrorFileNotFound;
    return lines;
  }
  std::vector<std::string> names;
  if (key.valueNames(names) != reg::kErrorSuccess) readFailed_ = true;
  for (const std::string& n : names) {
    std::string value;
    // A value of another type is no layout line.
    if (n.empty() || key.queryString(n, value) != reg::kErrorSuccess) continue;
    lines << QString::fromStdString(n) + "=" + QString::fromStdString(value);
  }
  return lines;
}

bool TStorer::Load(const QString& section, QStringList& lines) {
  lines = userLines(section);
  const TSection* def = defaultSection(section);
  const QString stamp = def ? valueOf(def->second, kStampName) : QString();
  if (lines.isEmpty() || (!stamp.isEmpty() && stamp != valueOf(lines, kStampName)))
    lines = def ? def->second : QStringList();
  lines = withoutStamp(lines);
  return !lines.isEmpty();
}

bool TStorer::LoadDefault(const QString& section, QStringList& lines) {
  const TSection* def = defaultSection(section);
  lines = def ? withoutStamp(def->second) : QStringList();
  return !lines.isEmpty();
}

bool TStorer::writeUser(const QString& section, const QStringList& lines) {
  if (!IsOpen()) return false;
  registry_.deleteSubKey(section.toStdString());
  reg::RegKey key;
  if (key.create(registry_, section.toStdString()) != reg::kErrorSuccess) {
    error_ = QString::fromStdString(key.lastErrorText());
    return false;
  }
  for (const QString& l : lines) {
    const QString name = nameOf(l);
    if (name.isEmpty()) continue;  // a damaged line is dropped, not stored nameless
    if (key.setString(name.toStdString(), l.mid(name.size() + 1).toStdString()) !=
        reg::kErrorSuccess) {
      error_ = QString::fromStdString(key.lastErrorText());
      return false;
    }
  }
  return true;
}

void TStorer::Save(const QString& section, const QStringList& lines) {
  QStringList out = withoutStamp(lines);
  const TSection* def = defaultSection(section);
  const QString stamp = def ? valueOf(def->second, kStampName) : QString();
  if (!stamp.isEmpty()) out << QString(kStampName) + "=" + stamp;
  writeUser(section, out);
}

bool TStorer::SaveDefault(const QString& section, const QStringList& lines, QString* error) {
  for (const QString& l : lines) {
    if (nameOf(l).isEmpty()) {
      if (error) *error = QString("%1: a line without a name: %2").arg(section, l);
      return false;
    }
  }
  TSection* def = defaultSection(section);
  if (def == nullptr) def = &defaults_.emplace_back(section, QStringList());
  def->second = withoutStamp(lines) << QString(kStampName) + "=" + NewStamp();
  if (writeUser(section, def->second)) return true;
  if (error) *error = error_;
  return false;
}

QString TStorer::DefaultsText() const {
  QString text;
  for (const TSection& s : defaults_) text += "[" + s.first + "]\n" + s.second.join('\n') + "\n";
  return text;
}

QString TStorer::NewStamp() { return "V" + QUuid::createUuid().toString(QUuid::Id128).toUpper(); }
