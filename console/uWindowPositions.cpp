#include "uWindowPositions.h"

#include "registry/RegKey.h"
#include "uAppData.h"

namespace reg = platform::registry;

QStringList PositionedForms() { return {"fView", "fView2", "fAlarm"}; }

QString PositionKey(const QString& form) {
  return QString(AppData::kKey) + "\\" + form + "\\Position";
}

namespace {

bool failed(reg::LStatus status, const reg::RegKey& key, QString* error) {
  if (status == reg::kErrorSuccess) return false;
  if (error != nullptr) *error = QString::fromStdString(key.lastErrorText());
  return true;
}

}  // namespace

bool SavePlacements(const QList<TFormPlacement>& forms, QString* error) {
  reg::RegKey root;
  if (failed(root.create(reg::Hive::CurrentUser, AppData::kKey), root, error)) return false;
  bool anyMaximized = false;
  for (const TFormPlacement& p : forms) {
    // A window closed by hand loses its saved place.
    const std::string sub = (p.form + "\\Position").toStdString();
    root.deleteSubKey(sub);
    if (!p.visibleMdiChild) continue;
    reg::RegKey key;
    if (failed(key.create(root, sub), key, error)) return false;
    anyMaximized = anyMaximized || p.maximized;
    for (auto [name, value] : {std::pair{"Width", p.width}, std::pair{"Height", p.height},
                               std::pair{"Left", p.left}, std::pair{"Top", p.top}})
      if (failed(key.setDword(name, static_cast<std::uint32_t>(value)), key, error)) return false;
  }
  return !failed(root.setDword("MAXIMIZED", anyMaximized ? 1 : 0), root, error);
}

QList<TFormPlacement> ReadPlacements(bool& maximized) {
  QList<TFormPlacement> out;
  maximized = true;
  reg::RegKey root;
  if (root.open(reg::Hive::CurrentUser, AppData::kKey) != reg::kErrorSuccess) return out;
  std::uint32_t flag = 1;
  if (root.queryDword("MAXIMIZED", flag) == reg::kErrorSuccess) maximized = flag != 0;
  for (const QString& form : PositionedForms()) {
    reg::RegKey key;
    if (key.open(root, (form + "\\Position").toStdString()) != reg::kErrorSuccess) continue;
    TFormPlacement p;
    p.form = form;
    p.visibleMdiChild = true;
    std::uint32_t w = 0, h = 0, l = 0, t = 0;
    key.queryDword("Width", w);
    key.queryDword("Height", h);
    key.queryDword("Left", l);
    key.queryDword("Top", t);
    p.width = static_cast<int>(w);
    p.height = static_cast<int>(h);
    p.left = static_cast<int>(l);
    p.top = static_cast<int>(t);
    out.append(p);
  }
  return out;
}
