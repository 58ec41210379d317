/*
 * Decides which native file a plug-in name stands for and refuses names that lead out of the
 * plug-in folder. folderFromSetting() yields the normalised folder, which resolve() then needs as
 * its base. Both report a refusal as an empty result with a text in error. The checks work on the
 * path's text alone and do not resolve symbolic links.
 */
#include "PluginFolder.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "machine/CaseFold.h"
#include "quelmar_os/qCOS_Store.h"
#include "winpath/WinPath.h"

namespace taskos::plugin {

namespace {

constexpr const char* kRoot = "SOFTWARE\\QUELMAR\\";
constexpr const char* kVolumes[] = {"PLUGIN"};
constexpr const char* kFolderValue = "FOLDER";

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool climbs(const std::string& name) {
  std::size_t start = 0;
  // Runs one step past the end so that the last part is checked too. "a\..\b" climbs, while "a..b"
  // and "..." do not, as only a whole part counts.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !isSeparator(name[i])) continue;
    if (name.compare(start, i - start, "..") == 0 && i - start == 2) return true;
    start = i + 1;
  }
  return false;
}

// The name must not be empty. "C:\x" and "\x" are absolute; "C:x" is not, as it depends on the
// drive's current folder.
bool isAbsolute(const std::string& name) {
  if (isSeparator(name.front())) return true;
  return name.size() > 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
         isSeparator(name[2]);
}

// The native suffix where the Windows name has ".dll".
std::string nativeName(std::string name) {
  const std::string dll = ".dll";
  // "Foo.DLL" becomes "Foo.so"; a bare ".dll" and names with other endings stay as they are.
  if (name.size() > dll.size()) {
    std::string tail = name.substr(name.size() - dll.size());
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == dll) name.replace(name.size() - dll.size(), dll.size(), ".so");
  }
  return name;
}

// The file of that name in the folder, found without regard to case when
// the exact spelling is missing, as Windows would.
std::string inFolder(const std::string& folder, const std::string& name) {
  // A folder that cannot be read gives an empty listing instead of an exception. Without any match
  // the exact path is returned, so the result may name a file that does not exist.
  std::error_code ec;
  const std::filesystem::path exact = std::filesystem::path(folder) / name;
  if (std::filesystem::exists(exact, ec)) return exact.string();
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (platform::equalsNoCase(entry.path().filename().string(), name))
      return entry.path().string();
  return exact.string();
}

std::filesystem::path native(const std::string& path) {
  return platform::winpath::toNative(path).lexically_normal();
}

}  // namespace

std::string folderFromSetting(std::string& error) {
  qCOS_Store store(kRoot, kVolumes, 1, qCOS_Store::kTypeText);
  char value[qCOS_Store::kPathSize] = {};
  if (store.qCOS_Store_SetVolume(0) == 0 ||
      store.qCOS_Store_Get(kFolderValue, value, sizeof value) == 0) {
    error = "no plug-in folder is set";
    return {};
  }
  const std::string folder = value;
  // The climb test comes before native(), because normalising would fold ".." away and hide it.
  if (climbs(folder) || !isAbsolute(folder)) {
    error = "the plug-in folder is not an absolute path: " + folder;
    return {};
  }
  std::string out = native(folder).string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string resolve(const std::string& name, const std::string& folder, std::string& error) {
  if (name.empty() || name == "." || climbs(name)) {
    error = "refused plug-in name: " + name;
    return {};
  }
  bool bare = true;
  // A name without separators is looked up in the folder directly; only a name with a path needs
  // the containment test below.
  for (char c : name) bare = bare && !isSeparator(c);
  if (bare) return inFolder(folder, nativeName(name));
  if (!isAbsolute(name)) {
    error = "refused plug-in name: " + name;
    return {};
  }
  const std::filesystem::path file = native(nativeName(name));
  // With folder "/p", "/p/a/x.so" becomes "a/x.so" and passes, "/pq/x.so" becomes "../pq/x.so" and
  // is refused, and the folder itself becomes ".". Whole parts are compared, so a shared prefix is
  // not enough.
  const std::filesystem::path relative = file.lexically_relative(folder);
  if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".") {
    error = "plug-in outside its folder: " + name;
    return {};
  }
  return file.string();
}

}  // namespace taskos::plugin
