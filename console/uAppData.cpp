#include "uAppData.h"

#include <QRegularExpression>

#include "ado/ConnectionString.h"
#include "registry/RegKey.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "ui18n.h"

namespace reg = platform::registry;

namespace {

struct TIntSetting {
  const char* name;
  int TViewSettings::*field;
};

const TIntSetting kIntSettings[] = {
    {"NEXTCOLS", &TViewSettings::NEXTCOLS},       {"RELOAD", &TViewSettings::RELOAD},
    {"VIEWCOLSCOUNT", &TViewSettings::VIEWCOLSCOUNT}, {"COLWIDTH", &TViewSettings::COLWIDTH},
    {"QUERYCOLS", &TViewSettings::QUERYCOLS},     {"MAXCAUSEFAILS", &TViewSettings::MAXCAUSEFAILS},
};

}  // namespace

TViewSettings& ViewSettings() {
  static TViewSettings s;
  return s;
}

void AppData::LoadParams() {
  TViewSettings& s = ViewSettings();
  const int maxCauseFails = s.MAXCAUSEFAILS;
  s = TViewSettings{};
  s.MAXCAUSEFAILS = maxCauseFails;
  reg::RegKey key;
  if (key.create(reg::Hive::CurrentUser, kKey) == reg::kErrorSuccess) {
    for (const TIntSetting& setting : kIntSettings) {
      std::uint32_t v = 0;
      if (key.queryDword(setting.name, v) == reg::kErrorSuccess)
        s.*setting.field = static_cast<int>(v);
    }
    std::string folder;
    if (key.queryString("PATH_TO_SEND_REQ", folder) == reg::kErrorSuccess)
      Globals().RequestFolder = QString::fromStdString(folder);
  }
  QString dropped;
  CheckParams(dropped);
}

bool AppData::SaveParams(QString* error) {
  reg::RegKey key;
  reg::LStatus st = key.create(reg::Hive::CurrentUser, kKey);
  const TViewSettings& s = ViewSettings();
  for (const TIntSetting& setting : kIntSettings) {
    if (st != reg::kErrorSuccess) break;
    st = key.setDword(setting.name, static_cast<std::uint32_t>(s.*setting.field));
  }
  if (st == reg::kErrorSuccess)
    st = key.setString("PATH_TO_SEND_REQ", Globals().RequestFolder.toStdString());
  if (st != reg::kErrorSuccess) {
    if (error) *error = QString::fromStdString(key.lastErrorText());
    return false;
  }
  return true;
}

bool AppData::CheckParams(QString& message) {
  TViewSettings& s = ViewSettings();
  QStringList lines;
  bool reloadCorrected = false;
  auto add = [&](const QString& line) {
    // A first line after an uncorrected RELOAD starts with a line break.
    lines << ((lines.isEmpty() && !reloadCorrected) ? "\n" + line : line);
  };
  if (s.RELOAD <= 0) {
    s.RELOAD = 1;
    reloadCorrected = true;
    lines << FormatText(Txt(734), {"1"});
  }
  if (s.VIEWCOLSCOUNT < 3 * s.NEXTCOLS) {
    add(Txt(735));
    s.VIEWCOLSCOUNT = 3 * s.NEXTCOLS;
  }
  if (s.NEXTCOLS < 5) {
    s.NEXTCOLS = 5;
    add(FormatText(Txt(736), {"5"}));
  }
  if (s.VIEWCOLSCOUNT < 20) {
    s.VIEWCOLSCOUNT = 20;
    add(FormatText(Txt(737), {"20"}));
  }
  if (s.COLWIDTH < 100) {
    s.COLWIDTH = 100;
    add(FormatText(Txt(738), {"100"}));
  }
  if (s.QUERYCOLS < 5) {
    s.QUERYCOLS = 5;
    add(FormatText(Txt(739), {"5"}));
  }
  message = lines.join("\n");
  return lines.isEmpty();
}

QString AppData::EscapeQuotes(const QString& text) { return Glb::EscapeQuotes(text); }

QString AppData::GetInitialCatalog(const QString& connectionString) {
  return platform::ado::ConnectionString::parse(connectionString).value("Initial Catalog");
}

QDateTime AppData::ParseDateTime(const QString& text) {
  static const QRegularExpression re(
      R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{2,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:[.,](\d{1,3}))?)?)?\s*$)");
  const auto m = re.match(text);
  if (m.hasMatch()) {
    int year = m.captured(3).toInt();
    if (m.captured(3).size() <= 2) year += 2000;
    const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
    const QTime t = m.captured(4).isEmpty()
                        ? QTime(0, 0)
                        : QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                m.captured(6).toInt(), m.captured(7).leftJustified(3, '0').toInt());
    if (d.isValid() && t.isValid()) return QDateTime(d, t);
  }
  throw EConsoleError(FormatText(Txt(921), {text}));
}

QString AppData::AboutText() {
  static const QString text = Txt(404);
  return text;
}
