/*
 * Turns a library name from the settings into an ordered list of paths to try. libraryCandidates
 * first passes the name through nativeLibraryName, and its slash tests rely on backslashes being
 * converted by then.
 */
#include "LibraryPath.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace zelservice {

std::string programFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An unreadable link gives an empty string, which libraryCandidates treats as having no own
  // folder.
  return ec ? std::string() : exe.parent_path().string();
}

std::string nativeLibraryName(const std::string& name) {
  std::string native = name;
  for (char& c : native)
    if (c == '\\') c = '/';
  const std::string suffix = ".dll";
  // Strictly longer, so a bare ".dll" stays as it is, while "Sub\Link.DLL" becomes "Sub/Link.so".
  if (native.size() > suffix.size()) {
    std::string tail = native.substr(native.size() - suffix.size());
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == suffix) native = native.substr(0, native.size() - suffix.size()) + ".so";
  }
  return native;
}

std::vector<std::string> libraryCandidates(const std::string& name, const std::string& ownFolder,
                                           const std::string& libraryFolder) {
  const std::string native = nativeLibraryName(name);
  if (native.empty()) return {};
  if (native.front() == '/') return {native};
  std::vector<std::string> out;
  if (!ownFolder.empty()) out.push_back(ownFolder + "/" + native);
  if (native.find('/') == std::string::npos && !libraryFolder.empty() &&
      libraryFolder.front() == '/')
    out.push_back(libraryFolder + "/" + native);
  return out;
}

}  // namespace zelservice
