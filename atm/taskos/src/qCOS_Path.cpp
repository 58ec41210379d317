/*
 * Works on backslash-separated paths: ends one with a backslash, creates the folders one needs,
 * and lets the user pick a folder. Failures, exceptions included, come back as 0.
 */
#include "quelmar_os/qCOS_Path.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "FileSys.h"
#include "dialogs/Dialogs.h"
#include "quelmar_data/qCDATA_Text.h"

namespace {

constexpr std::size_t kMaxInitialPath = 511;

int createFolders(const std::string& path) {
  // Only what stands before the last backslash is created, parents first: "C:\a\b\f.txt" makes
  // "C:\a" and then "C:\a\b". The recursion ends at a drive, a root or an existing folder.
  const std::size_t cut = path.rfind('\\');
  if (cut == std::string::npos || cut == 0 || path[cut - 1] == ':') return 1;
  const std::string folder = path.substr(0, cut);
  if (taskos::sys::exists(folder)) return 1;
  if (createFolders(folder) == 0) return 0;
  // Another thread or process may have made it meanwhile.
  return taskos::sys::makeFolder(folder) || taskos::sys::exists(folder) ? 1 : 0;
}

}  // namespace

int qCOS_UniPath(char* path, int size) {
  if (path == nullptr || size < 1) return 0;
  const std::size_t n = strnlen(path, static_cast<std::size_t>(size));
  // An empty path stays empty, as adding a backslash would turn it into the root.
  if (n == 0 || path[n - 1] == '\\') return 1;
  // The backslash and the zero both need room: 8 characters fit in 10 bytes but not in 9.
  if (n + 2 > static_cast<std::size_t>(size)) return 0;
  path[n] = '\\';
  path[n + 1] = '\0';
  return 1;
}

int qCOS_CreatePath(const char* path) {
  if (path == nullptr) return 0;
  try {
    return createFolders(path);
  } catch (...) {
    return 0;
  }
}

int qCOS_DFile::qCOS_DFile_SelectDir(const char* title, char* path, int size) {
  if (path == nullptr || size < 1) return 0;
  try {
    const std::string initial(
        path,
        strnlen(path, std::min<std::size_t>(kMaxInitialPath, static_cast<std::size_t>(size))));
    auto picked = platform::dialogs::pickFolder(title != nullptr ? title : "", initial);
    if (!picked) return 0;
    qCDATA_Copy(picked->c_str(), path, size);
    return 1;
  } catch (...) {
    return 0;
  }
}
