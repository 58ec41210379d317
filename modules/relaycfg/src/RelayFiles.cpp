/*
 * Finds, builds, replaces and reads the relay's ini files. Folders come from the machine's
 * registry with a closing backslash, so paths are made by plain appending, and an empty folder
 * stands for failure all the way through. A profile is gathered in memory and then swapped in as a
 * whole file under a named lock. Readers take no lock and depend on that whole-file replacement.
 */
#include "RelayFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CodePage.h"
#include "machine/CaseFold.h"
#include "namedlocks/NamedSemaphore.h"
#include "registry/RegKey.h"
#include "winpath/SyncedFile.h"
#include "winpath/WinPath.h"

namespace relaycfg {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

constexpr std::size_t kMaxFolderLog = 260;

bool sameText(const std::string& a, const std::string& b) {
  return platform::foldCase(a) == platform::foldCase(b);
}

// Text made up only of blanks gives an empty string.
std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

}  // namespace

std::string machineFolderSetting(const char* key, const char* value) {
  reg::RegKey k;
  std::string folder;
  if (k.open(reg::Hive::LocalMachine, key) != reg::kErrorSuccess ||
      k.queryString(value, folder) != reg::kErrorSuccess || folder.size() >= kMaxFolderLog)
    return {};
  // "C:\Halvo" becomes "C:\Halvo\", but an empty setting stays empty; otherwise it would turn into
  // "\" and callers could not tell that it is unset.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string relayFolder() { return machineFolderSetting(kHalvoServiceKey, kFolderLogValue); }

std::string systemFile(const std::string& folder, const std::string& name) {
  // Passing the emptiness on keeps callers from working with a relative "SYSTEM\" path.
  if (folder.empty()) return {};
  return folder + "SYSTEM\\" + name;
}

// Names match without regard to case, and the first spelling and position stay. Setting "ArchDel"
// to 3 and then "ARCHDEL" to 4 in one section leaves the single line "ArchDel=4".
void ProfileText::set(const std::string& section, const std::string& key,
                      const std::string& value) {
  auto s = sections_.begin();
  while (s != sections_.end() && !sameText(s->first, section)) ++s;
  // Inserting can move the vector's storage, so the iterator is taken anew from insert.
  if (s == sections_.end()) s = sections_.insert(s, {section, {}});
  for (auto& [name, old] : s->second)
    if (sameText(name, key)) {
      old = value;
      return;
    }
  s->second.emplace_back(key, value);
}

void ProfileText::setInt(const std::string& section, const std::string& key, int value) {
  set(section, key, std::to_string(value));
}

std::string ProfileText::text() const {
  std::string out;
  for (const auto& [section, keys] : sections_) {
    out += "[" + section + "]\r\n";
    for (const auto& [key, value] : keys) out += key + "=" + value + "\r\n";
  }
  return out;
}

WriteResult replaceProfile(const std::string& targetPath, const std::string& tempPath,
                           const ProfileText& profile) {
  WriteResult result;
  if (targetPath.empty() || tempPath.empty()) {
    result.error = "no relay folder";
    return result;
  }
  // A count of one with a maximum of one makes the semaphore a mutual exclusion between all
  // writers that use this name.
  platform::locks::NamedSemaphore lock = platform::locks::NamedSemaphore::create(kRelayLockName, 1, 1);
  if (!lock.valid()) {
    result.error = "lock " + std::string(kRelayLockName) + ": " + lock.errorText();
    return result;
  }
  std::string error;
  switch (lock.acquire(kRelayLockTimeoutMs, &error)) {
    case platform::locks::WaitResult::acquired:
    // Owned after a writer that died: the file is only ever replaced whole.
    case platform::locks::WaitResult::abandoned:
      break;
    case platform::locks::WaitResult::timedOut:
      result.error = "lock " + std::string(kRelayLockName) + " is busy";
      return result;
    case platform::locks::WaitResult::failed:
      result.error = "lock " + std::string(kRelayLockName) + ": " + error;
      return result;
  }
  const fs::path target = platform::winpath::toNative(targetPath);
  const fs::path temp = platform::winpath::toNative(tempPath);
  result.ok =
      platform::winpath::replaceFileSynced(target, temp, toCp1251(profile.text()), &result.error);
  // Reached after success and failure alike, so a failed replacement does not keep other writers
  // waiting; its reason is already in the result.
  lock.release();
  return result;
}

int profileInt(const std::string& path, const std::string& section, const std::string& key,
               int defaultValue) {
  // A file that cannot be opened yields no lines, so the default is returned.
  std::ifstream in(platform::winpath::toNative(path), std::ios::binary);
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    line = trimmed(line);
    if (!line.empty() && line.front() == '[') {
      const size_t end = line.find(']');
      // For "[Log]" the bracket is at 4 and substr(1, 3) gives "Log". A header without "]" closes
      // the current section, and its keys are passed over until the next good header.
      inSection = end != std::string::npos && sameText(trimmed(line.substr(1, end - 1)), section);
      continue;
    }
    const size_t eq = line.find('=');
    if (!inSection || eq == std::string::npos || !sameText(trimmed(line.substr(0, eq)), key))
      continue;
    // The first match decides. atoi takes leading digits, so "8888 x" is 8888, while an empty or
    // non-numeric value gives 0 and not the default.
    return std::atoi(trimmed(line.substr(eq + 1)).c_str());
  }
  return defaultValue;
}

std::vector<std::string> deviceFiles(const std::string& systemFolder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const fs::directory_entry& entry :
       fs::directory_iterator(platform::winpath::toNative(systemFolder), ec)) {
    const std::string name = platform::foldCase(entry.path().filename().string());
    // Seven is the length of "net.ini", the shortest match. The folded name serves only the
    // comparison; the list gets the spelling on disk, which a case-sensitive file system needs.
    if (name.size() >= 7 && name.starts_with("net") && name.ends_with(".ini") &&
        entry.is_regular_file(ec))
      names.push_back(entry.path().filename().string());
  }
  return names;
}

}  // namespace relaycfg
