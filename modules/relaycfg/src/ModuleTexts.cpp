/*
 * Answers text lookups by number from one parsed language file that the whole process shares. The
 * file's folder is worked out by calling an export of a shared library in the platform's folder,
 * and the answer is accepted only when it lies inside that same folder. The first successful read
 * fills the cache, and a failed one leaves it empty so that the next lookup tries again. loadText
 * reads the cache directly, while moduleText turns to it only when the scope flag is set and
 * otherwise takes the built-in wording. One mutex guards both the cache and the flag.
 */
#include "ModuleTexts.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>

#include "BuiltInTexts.h"
#include "RelayFiles.h"
#include "machine/CaseFold.h"
#include "winpath/WinPath.h"

namespace relaycfg {
namespace {

constexpr std::size_t kFolderBuffer = 260;
constexpr const char* kSettingsLibrary = "prefstore.so";  // prefstore.dll
constexpr const char* kCultureExport = "GetCultureDirectoryA";
using CultureFn = int (*)(char* buffer, int size, const char* moduleFolder);

struct Library {
  std::mutex mutex;
  // nullopt means no file has been read yet; an empty map is a file that was read but held no
  // usable line, and it is kept.
  std::optional<std::map<int, std::string>> texts;  // guarded by mutex
  bool scoped = false;                               // guarded by mutex
};

Library& library() {
  static Library instance;
  return instance;
}

// The module file's folder in its Windows form.
std::string moduleFolder() {
  Dl_info info{};
  // The address of a function in this module makes dladdr report this module's file, not the host
  // program's.
  if (::dladdr(reinterpret_cast<void*>(&moduleFolder), &info) == 0 || info.dli_fname == nullptr)
    return {};
  return platform::winpath::toWindows(std::filesystem::path(info.dli_fname).parent_path());
}

// A Windows path that stays inside the folder: the folder's prefix (case
// ignored) and no ".." part.
bool inside(const std::string& path, const std::string& folder) {
  // The folder comes with its closing backslash, so a neighbour that merely starts alike fails:
  // "C:\Plat2\ru" is not inside "C:\Plat\".
  if (folder.empty() || path.size() < folder.size()) return false;
  if (platform::foldCase(path.substr(0, folder.size())) != platform::foldCase(folder)) return false;
  // The added backslashes let one search find ".." at the start, middle or end: "ru\.." becomes
  // "\ru\..\", while a name such as "a..b" passes. A forward slash is refused since the search
  // knows only backslashes.
  const std::string rest = "\\" + path.substr(folder.size()) + "\\";
  return rest.find("\\..\\") == std::string::npos && rest.find("/") == std::string::npos;
}

std::optional<std::string> decode(const std::string& raw) {
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      text += raw[i];
      continue;
    }
    // Moves on to the letter after the backslash; a backslash that ends the text has none and
    // spoils the whole text.
    if (++i == raw.size()) return std::nullopt;
    switch (raw[i]) {
      case 'n': text += '\n'; break;
      case 't': text += '\t'; break;
      case '\\': text += '\\'; break;
      default: return std::nullopt;
    }
  }
  return text;
}

// The caller must hold the mutex, both for this call and for as long as it uses the returned
// pointer into the cache.
std::optional<std::map<int, std::string>>* findLibrary(Library& lib) {
  if (!lib.texts) {
    const std::string folder = cultureFolder();
    if (!folder.empty()) lib.texts = readLanguageFile(platform::winpath::join(folder, kResourceLibraryName));
  }
  return &lib.texts;
}

}  // namespace

std::string platformFolder() { return machineFolderSetting(kPlatformKey, kInstallPathValue); }

std::string cultureFolder() {
  const std::string own = platformFolder();
  if (own.empty()) return {};
  const std::filesystem::path file = platform::winpath::toNative(own + kSettingsLibrary);
  // The library is unloaded on every way out, so its function may be called only in here and the
  // folder is copied out of the buffer first.
  std::unique_ptr<void, int (*)(void*)> handle(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL),
                                               ::dlclose);
  if (!handle) return {};
  auto culture = reinterpret_cast<CultureFn>(::dlsym(handle.get(), kCultureExport));
  if (culture == nullptr) return {};
  char buffer[kFolderBuffer] = {};
  // The result is not checked: a buffer left untouched stays all zeros and reads as an empty
  // folder, which inside() rejects.
  culture(buffer, sizeof buffer, moduleFolder().c_str());
  buffer[kFolderBuffer - 1] = '\0';
  const std::string folder = buffer;
  return inside(folder, own) ? folder : std::string();
}

std::optional<std::map<int, std::string>> readLanguageFile(const std::string& windowsPath) {
  std::ifstream in(platform::winpath::toNative(windowsPath), std::ios::binary);
  if (!in) return std::nullopt;
  std::map<int, std::string> texts;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    char* end = nullptr;
    const long id = std::strtol(line.c_str(), &end, 10);
    // The number must run right up to the tab, so "12a" before it drops the line. Values too big
    // for long come back as its limit and fail the range test.
    if (end != line.c_str() + tab || id <= 0 || id > 65535) continue;
    // When a number occurs twice, the later well-formed line wins.
    if (std::optional<std::string> text = decode(line.substr(tab + 1)))
      texts[static_cast<int>(id)] = *text;
  }
  return texts;
}

std::string loadText(int id) {
  Library& lib = library();
  std::scoped_lock lock(lib.mutex);
  const auto* texts = findLibrary(lib);
  if (!*texts) return kResourceError;
  const auto found = (*texts)->find(id);
  return found != (*texts)->end() ? found->second : std::string();
}

std::string moduleText(int id) {
  Library& lib = library();
  std::scoped_lock lock(lib.mutex);
  // While the file is in use, a number it lacks gives an empty text and not the built-in wording.
  if (lib.scoped && lib.texts) {
    const auto found = lib.texts->find(id);
    return found != lib.texts->end() ? found->second : std::string();
  }
  return builtInText(id);
}

ResourceScope::ResourceScope() {
  Library& lib = library();
  std::scoped_lock lock(lib.mutex);
  // The file is looked for here because moduleText never looks itself.
  findLibrary(lib);
  // Keeping the earlier flag lets an inner scope end without switching off the outer one.
  previous_ = lib.scoped;
  lib.scoped = true;
}

ResourceScope::~ResourceScope() {
  Library& lib = library();
  std::scoped_lock lock(lib.mutex);
  lib.scoped = previous_;
}

void forgetLanguageLibrary() {
  Library& lib = library();
  std::scoped_lock lock(lib.mutex);
  lib.texts.reset();
}

}  // namespace relaycfg
