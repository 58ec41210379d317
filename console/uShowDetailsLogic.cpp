#include "uShowDetailsLogic.h"

#include "registry/RegKey.h"
#include "ui18n.h"

namespace pg = platform::grid;
namespace reg = platform::registry;

namespace {

struct TGeneralColumn {
  const char* field;
  int text;
  const char* lookUp;  // empty: a plain column
  bool visible;
};

// The general fields; the object's number, terminal, name and location
// show at first, the rest wait in the tick list.
const TGeneralColumn kGeneral[] = {
    {"ac_id", 240, "", true},          {"Terminal_Id", 241, "", true},
    {"Name", 242, "", true},           {"Location", 243, "", true},
    {"al_Object", 244, "", false},     {"Bind", 245, "", false},
    {"Dead", 246, "", false},          {"as_id", 247, "lpStatus", false},
    {"ao_id", 248, "lpOwner", false},  {"am_id", 249, "lpModel", true},
    {"aal_id", 250, "lpAccessLevel", false}, {"aed_id", 251, "lpExtDesc", false},
    {"adt_id", 252, "lpDecisType", false},   {"al_id_lv", 253, "lpLink", false},
    {"al_id_pdv", 254, "lpLink", false},     {"af_id", 255, "lpFrom", false},
    {"alo_id", 256, "lpLinkOper", false},    {"at_id", 257, "lpType", false},
    {"ast_id", 258, "lpService", false},     {"act_id", 259, "lpCash", false},
    {"asc_id", 260, "lpCompany", false},     {"CamCnt", 261, "", false},
    {"ArcMax", 262, "", false},        {"HddCnt", 263, "", false},
    {"VerSoft", 264, "", false},
};

constexpr int kFirstCameraText = 268;
constexpr int kFirstArchiveText = 300;
constexpr int kChannelMinWidth = 15;

// Channels 1 to 10 and 11 to 32 sit in two runs of columns.
QStringList channelFields(const char* prefix, int firstRun, int secondRun) {
  QStringList out;
  for (int n = firstRun; n < firstRun + 10; ++n) out << prefix + QString::number(n);
  for (int n = secondRun; n < secondRun + 22; ++n) out << prefix + QString::number(n);
  return out;
}

std::string text(const QString& s) { return s.toStdString(); }

}  // namespace

QStringList TShowDetailsLogic::ArchiveFields() { return channelFields("arc", 21, 71); }
QStringList TShowDetailsLogic::CameraFields() { return channelFields("cam", 11, 41); }

const QString& TShowDetailsLogic::Select() {
  static const QString select = [] {
    QStringList fields{"id"};
    for (const TGeneralColumn& c : kGeneral) fields << c.field;
    fields << ArchiveFields() << CameraFields();
    return "SELECT " + fields.join(", ") + " FROM atm_list";
  }();
  return select;
}

const QStringList& TShowDetailsLogic::LookUpSpecifiers() {
  static const QStringList specifiers{
      "lpModel~select am_id,name from atm_model",
      "lpLink~select al_id,name from atm_link",
      "lpLinkOper~select alo_id,name from atm_link_operator",
      "lpOwner~select ao_id,name from atm_owner",
      "lpFrom~select af_id,name from atm_form",
      "lpType~select at_id,name from atm_type",
      "lpStatus~select as_id,name from atm_status",
      "lpService~select ast_id,name from atm_service_type",
      "lpCash~select act_id,name from atm_cash_type",
      "lpCompany~select asc_id,name from atm_service_company",
      "lpAccessLevel~Select aal_id,aal_Name from atm_access_level order by aal_Name",
      "lpExtDesc~Select aed_id,aed_Name from atm_ext_desc order by aed_Name",
      "lpDecisType~Select adt_id,adt_Name from atm_decis_type order by adt_Name",
  };
  return specifiers;
}

TShowDetailsLogic::TBands TShowDetailsLogic::BuildColumns(pg::BandedModel& m, int generalBand,
                                                          int fixedBand) {
  TBands b{generalBand, fixedBand, 0, 0};
  m.beginUpdate();
  b.archives = m.addBand(Txt(355));
  b.cameras = m.addBand(Txt(356));
  m.band(fixedBand)->visible = false;
  for (const int id : {b.general, b.fixed, b.archives, b.cameras}) m.band(id)->movable = false;
  pg::Column key;
  key.fieldName = "id";
  key.band = key.homeBand = fixedBand;
  key.visible = key.inChooser = key.filtering = key.editable = false;
  m.addColumn(key);
  for (const TGeneralColumn& g : kGeneral) {
    pg::Column c;
    c.fieldName = g.field;
    c.band = c.homeBand = generalBand;
    c.autoWidth = true;
    c.visible = g.visible;
    c.editable = false;
    if (*g.lookUp != '\0') {
      c.editor = pg::EditorKind::LookupCombo;
      c.properties["LookUp"] = QString::fromLatin1(g.lookUp);
      c.properties["LookUpField"] = QString();
    }
    m.addColumn(c);
  }
  auto channels = [&m](const QStringList& fields, int band, pg::EditorKind editor) {
    for (const QString& f : fields) {
      pg::Column c;
      c.fieldName = f;
      c.band = c.homeBand = band;
      c.visible = false;
      c.editable = false;
      c.editor = editor;
      c.width = std::max(c.width, kChannelMinWidth);
      c.properties["MinWidth"] = kChannelMinWidth;
      m.addColumn(c);
    }
  };
  channels(ArchiveFields(), b.archives, pg::EditorKind::Text);
  channels(CameraFields(), b.cameras, pg::EditorKind::Check);
  m.endUpdate();
  Localize(m, b);
  ShowBands(m, b);
  return b;
}

void TShowDetailsLogic::Localize(pg::BandedModel& m, const TBands& bands) {
  m.beginUpdate();
  m.band(bands.general)->caption = Txt(354);
  m.band(bands.fixed)->caption = Txt(748);
  m.band(bands.archives)->caption = Txt(355);
  m.band(bands.cameras)->caption = Txt(356);
  for (const TGeneralColumn& g : kGeneral)
    if (const int i = m.columnIndex(g.field); i >= 0) m.column(i).caption = Txt(g.text);
  const QStringList cameras = CameraFields(), archives = ArchiveFields();
  for (int n = 0; n < cameras.size(); ++n) {
    if (const int i = m.columnIndex(cameras[n]); i >= 0)
      m.column(i).caption = Txt(kFirstCameraText + n);
    if (const int i = m.columnIndex(archives[n]); i >= 0)
      m.column(i).caption = Txt(kFirstArchiveText + n);
  }
  m.endUpdate();
}

std::vector<TShowDetailsLogic::TTick> TShowDetailsLogic::TickItems(const pg::BandedModel& m,
                                                                    int band) {
  std::vector<TTick> out;
  for (int i : m.bandColumns(band))
    if (m.column(i).inChooser) out.push_back({m.column(i).caption, m.column(i).visible});
  return out;
}

void TShowDetailsLogic::ApplyTick(pg::BandedModel& m, int band, const QString& text,
                                  bool checked) {
  m.beginUpdate();
  bool any = false;
  for (int i : m.bandColumns(band)) {
    if (m.column(i).caption == text) m.setColumnVisible(i, checked);
    any = any || m.column(i).visible;
  }
  m.setBandVisible(band, any);
  m.endUpdate();
}

void TShowDetailsLogic::ShowBands(pg::BandedModel& m, const TBands& bands) {
  m.beginUpdate();
  for (const int band : {bands.general, bands.archives, bands.cameras}) {
    bool any = false;
    for (int i : m.bandColumns(band)) any = any || m.column(i).visible;
    m.setBandVisible(band, any);
  }
  m.endUpdate();
}

QStringList TShowDetailsLogic::ColumnStates(const pg::BandedModel& m) {
  QStringList lines;
  for (const QString& line : m.storeLayout())
    if (line.startsWith("col.")) lines << line;
  for (int i = 0; i < m.columnCount(); ++i)
    lines << "tag." + m.column(i).fieldName + "=" + QString::number(m.column(i).tag);
  return lines;
}

bool TShowDetailsLogic::ApplyColumnStates(pg::BandedModel& m, const QStringList& lines) {
  bool applied = m.restoreLayout(lines);
  for (const QString& line : lines) {
    const qsizetype eq = line.indexOf('=');
    if (!line.startsWith("tag.") || eq < 0) continue;
    bool ok = false;
    const int tag = line.mid(eq + 1).toInt(&ok);
    const int col = m.columnIndex(line.mid(4, eq - 4));
    if (!ok || col < 0) continue;
    m.column(col).tag = tag;
    applied = true;
  }
  return applied;
}

bool TShowDetailsLogic::SaveState(const QString& formName, const TState& state, QString* error) {
  reg::RegKey key;
  reg::LStatus st = key.create(reg::Hive::CurrentUser, text(QString(kStateKey) + "\\" + formName));
  const std::pair<const char*, int> numbers[] = {
      {"Height", state.geometry.height()}, {"Left", state.geometry.left()},
      {"Top", state.geometry.top()},       {"Width", state.geometry.width()},
      {"WindowState", state.windowState},  {"plTopInpector.Height", state.inspectorHeight},
  };
  for (const auto& [name, value] : numbers) {
    if (st != reg::kErrorSuccess) break;
    st = key.setDword(name, static_cast<std::uint32_t>(value));
  }
  if (st == reg::kErrorSuccess) st = key.setString("Columns", text(state.columns.join('\n')));
  if (st == reg::kErrorSuccess) return true;
  if (error) *error = QString::fromStdString(key.lastErrorText());
  return false;
}

std::optional<TShowDetailsLogic::TState> TShowDetailsLogic::LoadState(const QString& formName) {
  reg::RegKey key;
  if (key.open(reg::Hive::CurrentUser, text(QString(kStateKey) + "\\" + formName)) !=
      reg::kErrorSuccess)
    return std::nullopt;
  auto number = [&key](const char* name, bool& ok) {
    std::uint32_t v = 0;
    ok = ok && key.queryDword(name, v) == reg::kErrorSuccess;
    return static_cast<int>(v);
  };
  bool ok = true;
  TState s;
  const int height = number("Height", ok), left = number("Left", ok), top = number("Top", ok),
            width = number("Width", ok);
  s.windowState = number("WindowState", ok);
  s.inspectorHeight = number("plTopInpector.Height", ok);
  if (!ok) return std::nullopt;
  s.geometry = QRect(left, top, width, height);
  std::string columns;
  if (key.queryString("Columns", columns) == reg::kErrorSuccess)
    s.columns = QString::fromStdString(columns).split('\n', Qt::SkipEmptyParts);
  return s;
}
