#include "uUserCommands.h"

#include <algorithm>
#include <string>

#include "registry/RegKey.h"
#include "uGlobal.h"

namespace reg = platform::registry;

namespace userCommands {

namespace {

QString indexed(const char* prefix, int j) {
  return QString("%1%2").arg(prefix).arg(j, 6, 10, QChar('0'));
}

QString text(const reg::RegKey& key, const QString& name) {
  std::string value;
  if (key.queryString(name.toStdString(), value) != reg::kErrorSuccess) return QString();
  return QString::fromStdString(value);
}

bool openKey(reg::RegKey& key) {
  return key.open(reg::Hive::CurrentUser, kKey) == reg::kErrorSuccess;
}

// The editor names a command's values with six digits, one to 999999.
constexpr int kMaxCommands = 999999;

// The highest index any command value of the key carries (0: none), so that
// a count beyond what was ever written reads nothing that is not there.
int highestWritten(const reg::RegKey& key) {
  std::vector<std::string> names;
  if (key.valueNames(names) != reg::kErrorSuccess) return 0;
  int highest = 0;
  for (const std::string& n : names) {
    const QString name = QString::fromStdString(n);
    for (const char* prefix : {"Descr_Menu_", "Path_Menu_", "Params_Menu_"}) {
      if (!name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) continue;
      const QString digits = name.mid(int(qstrlen(prefix)));
      bool ok = false;
      const int j = digits.toInt(&ok);
      if (ok && digits.size() == 6 && j <= kMaxCommands) highest = std::max(highest, j);
    }
  }
  return highest;
}

int countOf(const reg::RegKey& key) {
  const QString value = text(key, "Count");
  bool ok = false;
  const qlonglong count = value.trimmed().toLongLong(&ok);
  if (!ok || count < 0) {
    Glb::WriteLog(QString("The user commands' Count \"%1\" is no number of commands; taken as 0")
                      .arg(value.left(40)),
                  1);
    return 0;
  }
  if (count == 0) return 0;
  // A count the editor cannot have written is read only as far as values
  // were written.
  const int written = highestWritten(key);
  if (count <= written) return int(count);
  Glb::WriteLog(QString("The user commands' Count \"%1\" is more than the %2 written; %2 read")
                    .arg(value.left(40))
                    .arg(written),
                1);
  return written;
}

TUserCommand readFrom(const reg::RegKey& key, int j) {
  return {text(key, DescrName(j)), text(key, PathName(j)), text(key, ParamsName(j))};
}

}  // namespace

QString DescrName(int j) { return indexed("Descr_Menu_", j); }
QString PathName(int j) { return indexed("Path_Menu_", j); }
QString ParamsName(int j) { return indexed("Params_Menu_", j); }

bool ReadCount(int& count) {
  reg::RegKey key;
  count = 0;
  if (!openKey(key)) return false;
  count = countOf(key);
  return true;
}

bool ReadOne(int j, TUserCommand& command) {
  reg::RegKey key;
  if (!openKey(key)) return false;
  command = readFrom(key, j);
  return true;
}

bool Load(std::vector<TUserCommand>& commands) {
  commands.clear();
  reg::RegKey key;
  if (!openKey(key)) return false;
  const int count = countOf(key);
  for (int j = 1; j <= count; ++j) commands.push_back(readFrom(key, j));
  return true;
}

bool Save(const std::vector<TUserCommand>& commands, QString& error) {
  reg::RegKey key;
  if (key.create(reg::Hive::CurrentUser, kKey) != reg::kErrorSuccess) {
    error = QString::fromStdString(key.lastErrorText());
    return false;
  }
  auto put = [&](const QString& name, const QString& value) {
    if (key.setString(name.toStdString(), value.toStdString()) == reg::kErrorSuccess) return true;
    error = QString::fromStdString(key.lastErrorText());
    return false;
  };
  if (!put("Count", QString::number(commands.size()))) return false;
  for (size_t r = 0; r < commands.size(); ++r) {
    const int j = int(r) + 1;
    const TUserCommand& c = commands[r];
    if (!put(DescrName(j), c.caption) || !put(PathName(j), c.path) ||
        !put(ParamsName(j), c.params))
      return false;
  }
  return true;
}

}  // namespace userCommands
