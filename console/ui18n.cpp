#include "ui18n.h"

#include <QByteArray>
#include <QFile>
#include <QXmlStreamReader>
#include <filesystem>
#include <optional>
#include <system_error>

#include "machine/CaseFold.h"
#include "registry/RegKey.h"
#include "winpath/WinPath.h"

namespace fs = std::filesystem;

namespace {

const QString kResErr = QStringLiteral("res_err");
const QString kNoRes = QStringLiteral("no_res");

// Texts keep at most 255 characters, as a string-table buffer of 256 did.
constexpr qsizetype kMaxTextChars = 255;
// Language files are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxLanguageFileBytes = 16 * 1024 * 1024;
constexpr qint64 kMaxConfigFileBytes = 1024 * 1024;
// The start folder and at most three folders above it.
constexpr int kConfigFolders = 4;

const char* const kVeltraneKey = "SOFTWARE\\Kavrel\\Veltrane";
const char* const kHalvoKey = "SOFTWARE\\ZelSoft\\HALVO\\HalvoService";

bool isNativeForm(const QString& path) { return path.startsWith(QLatin1Char('/')); }

bool isSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

// Native folders take "/", Windows paths "\"; a folder ending with either
// separator gets none added.
QString joinPath(const QString& folder, const QString& name) {
  if (folder.isEmpty() || isSeparator(folder.back())) return folder + name;
  return folder + (isNativeForm(folder) ? QLatin1Char('/') : QLatin1Char('\\')) + name;
}

qsizetype partCount(const QString& path) {
  qsizetype parts = 0;
  for (qsizetype i = 0; i < path.size(); ++i)
    if (!isSeparator(path[i]) && (i == 0 || isSeparator(path[i - 1]))) ++parts;
  return parts;
}

// The folder above, or nothing at a root ("/", "C:\", "\\srv\share", a
// single relative part).
std::optional<QString> parentFolder(QString folder) {
  while (!folder.isEmpty() && isSeparator(folder.back())) folder.chop(1);
  if (folder.isEmpty()) return std::nullopt;
  if (folder.startsWith(QLatin1String("\\\\")) && partCount(folder) <= 2) return std::nullopt;
  if (folder.size() == 2 && folder[1] == QLatin1Char(':')) return std::nullopt;
  qsizetype cut = folder.size() - 1;
  while (cut >= 0 && !isSeparator(folder[cut])) --cut;
  if (cut < 0) return std::nullopt;
  QString parent = folder.left(cut);
  // Keep the separator of a root: "/", "\" and "C:\".
  if (parent.isEmpty() || (parent.size() == 2 && parent[1] == QLatin1Char(':')))
    parent = folder.left(cut + 1);
  return parent;
}

// The native file for a path in either form; a file name is matched without
// regard to case, as Windows would (toNative resolves Windows paths already).
fs::path nativeFile(const QString& path) {
  fs::path file = platform::winpath::toNative(path.toStdString());
  std::error_code ec;
  if (fs::exists(file, ec) || !file.has_parent_path()) return file;
  const std::string want = platform::foldCase(file.filename().string());
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (platform::foldCase(it->path().filename().string()) == want) return it->path();
  }
  return file;
}

bool isRegularFile(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

std::optional<QByteArray> readFile(const fs::path& file, qint64 maxBytes) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly) || f.size() > maxBytes) return std::nullopt;
  QByteArray data = f.read(maxBytes + 1);
  if (data.size() > maxBytes || f.error() != QFileDevice::NoError) return std::nullopt;
  return data;
}

// HKLM text value; empty when the key or value is missing or not a text.
QString readMachineText(const char* key, const char* name) {
  platform::registry::RegKey reg;
  if (reg.open(platform::registry::Hive::LocalMachine, key) != platform::registry::kErrorSuccess)
    return {};
  std::string text;
  if (reg.queryString(name, text) != platform::registry::kErrorSuccess) return {};
  return QString::fromStdString(text);
}

std::optional<fs::path> findProductConfig(const QString& start) {
  if (start.trimmed().isEmpty()) return std::nullopt;
  QString folder = start;
  for (int i = 0; i < kConfigFolders; ++i) {
    fs::path file = nativeFile(joinPath(folder, QStringLiteral("product.config")));
    if (isRegularFile(file)) return file;
    std::optional<QString> parent = parentFolder(folder);
    if (!parent) break;
    folder = *parent;
  }
  return std::nullopt;
}

// The attribute `value` of the first <add key="Culture"> directly under the
// document element <appSettings>; nothing when the document is not one.
std::optional<QString> cultureEntry(const QByteArray& xmlText) {
  QXmlStreamReader xml(xmlText);
  std::optional<QString> culture;
  int depth = 0;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) --depth;
    if (token != QXmlStreamReader::StartElement) continue;
    ++depth;
    const bool plain = xml.namespaceUri().isEmpty();
    if (depth == 1 && (!plain || xml.qualifiedName() != QLatin1String("appSettings")))
      return std::nullopt;
    if (depth == 2 && !culture && plain && xml.qualifiedName() == QLatin1String("add") &&
        xml.attributes().value(QLatin1String("key")) == QLatin1String("Culture"))
      culture = xml.attributes().value(QLatin1String("value")).toString();
  }
  // A document that does not parse has no nodes at all.
  if (xml.hasError()) return std::nullopt;
  return culture;
}

// A culture names one folder inside Languages, never a way out of it.
bool isSafeCulture(const QString& culture) {
  return !culture.isEmpty() && !culture.contains(QLatin1Char('/')) &&
         !culture.contains(QLatin1Char('\\')) && !culture.contains(QLatin1Char(':')) &&
         !culture.contains(QLatin1String(".."));
}

QString folderFromConfig(const fs::path& config) {
  const std::optional<QByteArray> data = readFile(config, kMaxConfigFileBytes);
  if (!data) return {};
  const std::optional<QString> entry = cultureEntry(*data);
  if (!entry) return {};
  const QString culture = entry->trimmed();
  if (!isSafeCulture(culture)) return {};
  const QString installPath = readMachineText(kVeltraneKey, "InstallPath");
  if (installPath.isEmpty()) return {};
  return installPath + QStringLiteral("Languages\\") + culture + QLatin1Char('\\');
}

// The text of a line after its TAB with the escapes decoded; nothing for an
// unknown escape.
std::optional<QString> decodeText(QStringView raw) {
  QString text;
  text.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != QLatin1Char('\\')) {
      text += raw[i];
      continue;
    }
    if (++i >= raw.size()) return std::nullopt;
    switch (raw[i].unicode()) {
      case 'n':
        text += QLatin1Char('\n');
        break;
      case 't':
        text += QLatin1Char('\t');
        break;
      case '\\':
        text += QLatin1Char('\\');
        break;
      default:
        return std::nullopt;
    }
  }
  return text;
}

// At most kMaxTextChars UTF-16 units, without splitting a surrogate pair.
QString cutText(QString text) {
  if (text.size() <= kMaxTextChars) return text;
  qsizetype n = kMaxTextChars;
  if (text[n - 1].isHighSurrogate()) --n;
  text.truncate(n);
  return text;
}

// A malformed line adds nothing.
void parseLine(const QByteArray& bytes, QHash<int, QString>& texts) {
  const QString line = QString::fromUtf8(bytes);
  // Invalid UTF-8 does not survive the way back.
  if (line.toUtf8() != bytes) return;
  const qsizetype tab = line.indexOf(QLatin1Char('\t'));
  if (tab <= 0 || tab > 9) return;
  const QStringView idText = QStringView(line).left(tab);
  for (QChar c : idText)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return;
  const int id = idText.toInt();
  if (id <= 0) return;
  std::optional<QString> text = decodeText(QStringView(line).mid(tab + 1));
  if (!text) return;
  // A repeated id keeps its first text.
  if (!texts.contains(id)) texts.insert(id, cutText(*std::move(text)));
}

QHash<int, QString> parseLanguageFile(QByteArray data) {
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  QHash<int, QString> texts;
  for (QByteArray line : data.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty() || line.startsWith('#')) continue;
    parseLine(line, texts);
  }
  return texts;
}

std::unique_ptr<Ti18n>& installedLoader() {
  static std::unique_ptr<Ti18n> loader;
  return loader;
}

TDialogTexts& patchedDialogTexts() {
  static TDialogTexts texts;
  return texts;
}

struct DialogTextSlot {
  int consoleId;
  int installerId;
  QString TDialogTexts::*field;
};

// The order of fetching: &Retry has the last id but comes after &Abort.
const DialogTextSlot kDialogTextSlots[] = {
    {846, 239, &TDialogTexts::warning},     {847, 240, &TDialogTexts::error},
    {848, 241, &TDialogTexts::information}, {849, 242, &TDialogTexts::confirm},
    {850, 243, &TDialogTexts::yes},         {851, 244, &TDialogTexts::no},
    {852, 245, &TDialogTexts::ok},          {853, 246, &TDialogTexts::cancel},
    {854, 247, &TDialogTexts::help},        {855, 248, &TDialogTexts::helpNone},
    {856, 249, &TDialogTexts::helpCaption}, {857, 250, &TDialogTexts::abort},
    {862, 255, &TDialogTexts::retry},       {858, 251, &TDialogTexts::ignore},
    {859, 252, &TDialogTexts::all},         {860, 253, &TDialogTexts::noToAll},
    {861, 254, &TDialogTexts::yesToAll},
};

}  // namespace

Ti18n::Ti18n(const QString& name, const QString& folder, bool folderGiven)
    : folderGiven_(folderGiven) {
  LoadModule(folder, name);
}

QString Ti18n::GetString(int id) const {
  Q_ASSERT_X(id > 0, "Ti18n::GetString", "text ids start at 1");
  if (id <= 0 || !loaded_) return kResErr;
  const auto it = texts_.constFind(id);
  if (it == texts_.cend() || it->isEmpty()) return kNoRes;
  return *it;
}

void Ti18n::LoadModule(const QString& folder, const QString& name) {
  if (loaded_) return;
  const QString languageFolder = folderGiven_ ? folder : FindCultureFolder(folder);
  if (languageFolder.isEmpty()) return;
  const QString path = joinPath(languageFolder, name + QStringLiteral(".resources.dll"));
  const fs::path file = nativeFile(path);
  if (!isRegularFile(file)) {
    prompter().message(TMsgKind::Error,
                       QStringLiteral("File \"") + path + QStringLiteral("\" not found."), mbOK);
    return;
  }
  // Like a library that exists but does not load: no box, every text "res_err".
  std::optional<QByteArray> data = readFile(file, kMaxLanguageFileBytes);
  if (!data) return;
  texts_ = parseLanguageFile(*std::move(data));
  loaded_ = true;
  libraryPath_ = path;
}

QString Ti18n::FindCultureFolder(const QString& start) {
  if (const std::optional<fs::path> config = findProductConfig(start)) {
    const QString folder = folderFromConfig(*config);
    if (!folder.isEmpty()) return folder;
  }
  return readMachineText(kHalvoKey, "CulturePath");
}

Ti18n& i18n() {
  if (const auto& loader = installedLoader()) return *loader;
  static Ti18n unloaded(QString(), QString(), true);
  return unloaded;
}

void setI18n(std::unique_ptr<Ti18n> loader) { installedLoader() = std::move(loader); }

std::unique_ptr<Ti18n> CreateInstallerI18n(const QStringList& args, const QString& ownFolder) {
  const bool dropping = args.size() >= 2 && (args[0] == QLatin1String("STR_DROP") ||
                                             args[0] == QLatin1String("STR_DROP_ALL"));
  return std::make_unique<Ti18n>(QStringLiteral("tablewright"), dropping ? args[1] : ownFolder,
                                 true);
}

QString TDialogTexts::caption(TMsgKind kind) const {
  switch (kind) {
    case TMsgKind::Warning:
      return warning;
    case TMsgKind::Error:
      return error;
    case TMsgKind::Information:
      return information;
    case TMsgKind::Confirmation:
      return confirm;
    case TMsgKind::Custom:
      break;
  }
  return {};
}

QString TDialogTexts::button(TMsgButton b) const {
  switch (b) {
    case mbYes:
      return yes;
    case mbNo:
      return no;
    case mbOK:
      return ok;
    case mbCancel:
      return cancel;
    case mbAbort:
      return abort;
    case mbRetry:
      return retry;
    case mbIgnore:
      return ignore;
    case mbAll:
      return all;
    case mbNoToAll:
      return noToAll;
    case mbYesToAll:
      return yesToAll;
    case mbHelp:
      return help;
  }
  return {};
}

void PatchDialogTexts(const Ti18n& texts, bool installer) {
  TDialogTexts& patched = patchedDialogTexts();
  for (const DialogTextSlot& slot : kDialogTextSlots)
    patched.*slot.field = texts.GetString(installer ? slot.installerId : slot.consoleId);
}

const TDialogTexts& dialogTexts() { return patchedDialogTexts(); }

QList<int> DialogTextIds(bool installer) {
  QList<int> ids;
  for (const DialogTextSlot& slot : kDialogTextSlots)
    ids << (installer ? slot.installerId : slot.consoleId);
  return ids;
}

QLocale LanguageLocale() {
  QString path = i18n().LibraryPath();
  path.replace('\\', '/');
  const QStringList parts = path.split('/', Qt::SkipEmptyParts);
  if (parts.size() >= 2) {
    const QLocale named(QString(parts[parts.size() - 2]).replace('-', '_'));
    if (named.language() != QLocale::C) return named;
  }
  return QLocale::system();
}
