/*
 * Keeps a panel's settings in the current user's registry hive, under keys built from the form's
 * name. The state is held as numbers and one binary date, the column ticks and widths as strings
 * in sections of their own. Loading the state overwrites only what is found, so the caller fills
 * in its defaults first; the column loaders return just the entries they could read. Saving
 * reports failure by its result.
 */
#include "uViewSettings.h"

#include <cstring>
#include <vector>

#include "registry/RegKey.h"
#include "uViewLogic.h"

namespace reg = platform::registry;

namespace viewreg {

namespace {

constexpr const char* kRoot = "\\Software\\ZelSoft\\MonitorTrelm\\";
constexpr qint64 kDayMs = 86'400'000;

std::string s(const QString& text) { return text.toStdString(); }

// A date as the console's day count, stored as an eight-byte double.
std::vector<std::uint8_t> dateBytes(const QDateTime& t) {
  // Days with the time as fraction: 129,600,000 ms is 1.5.
  const double days = double(view::WallMs(t)) / double(kDayMs);
  std::vector<std::uint8_t> out(sizeof days);
  std::memcpy(out.data(), &days, sizeof days);
  return out;
}

// Gives an invalid date for a value of the wrong size or outside the accepted range.
QDateTime dateOf(const std::vector<std::uint8_t>& bytes) {
  double days = 0;
  if (bytes.size() != sizeof days) return {};
  std::memcpy(&days, bytes.data(), sizeof days);
  // Written as a negation so that NaN, which fails every comparison, is refused too. The limits
  // also keep the product below within 64 bits.
  if (!(days > -700000.0 && days < 3000000.0)) return {};
  // Rounded, because most times of day are not exact as a fraction; cutting off could lose a
  // millisecond.
  return view::FromWallMs(std::llround(days * double(kDayMs)));
}

// Without a readable value the caller's stays. A stored -1 comes back as -1 through the unsigned
// type.
void readInt(const reg::RegKey& key, const char* name, int& value) {
  std::uint32_t v = 0;
  if (key.queryDword(name, v) == reg::kErrorSuccess) value = int(v);
}

void readBool(const reg::RegKey& key, const char* name, bool& value) {
  std::uint32_t v = 0;
  if (key.queryDword(name, v) == reg::kErrorSuccess) value = v != 0;
}

// The section of a sub-key, as an ini-style registry file keeps it.
QString section(const QString& form, const QString& sub) { return SubKey(form, sub) + form; }

}  // namespace

QString MainKey(const QString& form) { return QString(kRoot) + "\\" + form; }

// The root, the form, the sub-key and a closing backslash; section then appends the form's name
// once more.
QString SubKey(const QString& form, const QString& sub) {
  return QString(kRoot) + form + "\\" + sub + "\\";
}

void Load(const QString& form, TViewState& state, const QDateTime& firstLoad,
          const QDateTime& lastLoad) {
  reg::RegKey key;
  if (key.open(reg::Hive::CurrentUser, s(MainKey(form))) != reg::kErrorSuccess) return;
  readInt(key, "cbDd", state.DurationItem);
  readInt(key, "cbScale", state.ScaleItem);
  // The item indexes the scale list, here and in the panel, so it is held to 0 to 11. This comes
  // before the date, whose grid depends on it.
  state.ScaleItem = std::clamp(state.ScaleItem, 0, view::kScaleCount - 1);
  readBool(key, "btAutoReview", state.AutoReview);
  readBool(key, "btFlt", state.FilterScope);
  std::vector<std::uint8_t> bytes;
  if (key.queryBinary("DATESTR", bytes) != reg::kErrorSuccess) return;
  QDateTime start = dateOf(bytes);
  if (!start.isValid()) return;
  // Only with both load times known is the start brought between them.
  if (firstLoad.isValid() && lastLoad.isValid()) {
    if (start < firstLoad) start = firstLoad;
    if (start > lastLoad) start = lastLoad;
  }
  state.ViewStart = view::GridPoint(start, view::Scale(state.ScaleItem).ms);
}

// Each step runs only if the one before succeeded, so values written before a failure remain. An
// invalid ViewStart leaves the stored date untouched.
bool Save(const QString& form, const TViewState& state, QString* error) {
  reg::RegKey key;
  reg::LStatus st = key.create(reg::Hive::CurrentUser, s(MainKey(form)));
  if (st == reg::kErrorSuccess) st = key.setDword("cbDd", std::uint32_t(state.DurationItem));
  if (st == reg::kErrorSuccess) st = key.setDword("cbScale", std::uint32_t(state.ScaleItem));
  if (st == reg::kErrorSuccess) st = key.setDword("btAutoReview", state.AutoReview ? 1 : 0);
  if (st == reg::kErrorSuccess) st = key.setDword("btFlt", state.FilterScope ? 1 : 0);
  if (st == reg::kErrorSuccess && state.ViewStart.isValid())
    st = key.setBinary("DATESTR", dateBytes(state.ViewStart));
  if (st != reg::kErrorSuccess && error != nullptr)
    *error = QString::fromStdString(key.lastErrorText());
  return st == reg::kErrorSuccess;
}

QStringList LoadVisible(const QString& form, const QStringList& captions) {
  QStringList ticked;
  reg::RegKey key;
  if (key.open(reg::Hive::CurrentUser, s(section(form, "VisibleCols"))) != reg::kErrorSuccess)
    return ticked;
  for (const QString& caption : captions) {
    std::string v;
    // A non-empty string means ticked, whatever its text.
    if (key.queryString(s(caption), v) == reg::kErrorSuccess && !v.empty()) ticked << caption;
  }
  return ticked;
}

bool SaveVisible(const QString& form, const QStringList& captions, const QStringList& ticked) {
  reg::RegKey key;
  if (key.create(reg::Hive::CurrentUser, s(section(form, "VisibleCols"))) != reg::kErrorSuccess)
    return false;
  bool ok = true;
  for (const QString& caption : captions) {
    // Deleted in either case, so an unticked caption leaves no value behind.
    key.deleteValue(s(caption));
    // The write stands before ok in the condition, so later captions are still written after a
    // failure.
    if (ticked.contains(caption)) ok = key.setString(s(caption), "y") == reg::kErrorSuccess && ok;
  }
  return ok;
}

std::map<QString, int> LoadWidths(const QString& form, const QStringList& names) {
  std::map<QString, int> widths;
  // The second section is read over the first: 80 in ColsWidth and 120 in ColsWidthArc give 120.
  for (const char* sub : {"ColsWidth", "ColsWidthArc"}) {
    reg::RegKey key;
    if (key.open(reg::Hive::CurrentUser, s(section(form, sub))) != reg::kErrorSuccess) continue;
    for (const QString& name : names) {
      std::string v;
      if (key.queryString(s(name), v) != reg::kErrorSuccess) continue;
      bool number = false;
      const int w = QString::fromStdString(v).toInt(&number);
      // Text that is no number, or a width of 0 or less, leaves the name out of the map or at its
      // earlier width.
      if (number && w > 0) widths[name] = w;
    }
  }
  return widths;
}

bool SaveWidths(const QString& form, const std::map<QString, int>& widths) {
  reg::RegKey key;
  if (key.create(reg::Hive::CurrentUser, s(section(form, "ColsWidth"))) != reg::kErrorSuccess)
    return false;
  bool ok = true;
  for (const auto& [name, width] : widths) {
    // A width of 0 ends here with its value removed, so the next LoadWidths finds none in this
    // section.
    key.deleteValue(s(name));
    if (width > 0)
      ok = key.setString(s(name), s(QString::number(width))) == reg::kErrorSuccess && ok;
  }
  return ok;
}

}  // namespace viewreg
