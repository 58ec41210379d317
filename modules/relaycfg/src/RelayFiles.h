#pragma once
// The relay program's files as this module writes and reads them: its folder
// from the machine's settings, the names of camrelay.ini and of the device
// files, a profile text written beside the old file and renamed over it
// under the lock that every writer of relay ini files takes, and the integer
// keys the device files hold. Texts go to the files in Windows code page
// 1251. Free functions and small values; Thread: any.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace relaycfg {

inline constexpr const char* kHalvoServiceKey = "SOFTWARE\\ZelSoft\\HALVO\\HalvoService";
inline constexpr const char* kFolderLogValue = "FolderLog";
inline constexpr const char* kRelayLockName = "Tesq_camrelay_c";
// How long a writer waits for another writer of the relay files.
inline constexpr std::uint32_t kRelayLockTimeoutMs = 10000;

// A folder from the machine's settings (HKLM only), with a "\" appended;
// empty when missing or longer than a Windows path.
std::string machineFolderSetting(const char* key, const char* value);
// FolderLog of HKLM only (never the user's settings: it names the program
// that is run), with a "\" appended; empty when missing.
std::string relayFolder();
// "<folder>SYSTEM\<name>" in its Windows form; empty for an empty folder.
std::string systemFile(const std::string& folder, const std::string& name);

// A profile file's sections and keys in the order they were first set, as
// the profile-string functions leave them.
class ProfileText {
 public:
  void set(const std::string& section, const std::string& key, const std::string& value);
  void setInt(const std::string& section, const std::string& key, int value);
  // "[Section]\r\nkey=value\r\n..." in UTF-8.
  std::string text() const;
  bool empty() const { return sections_.empty(); }

 private:
  using Keys = std::vector<std::pair<std::string, std::string>>;
  std::vector<std::pair<std::string, Keys>> sections_;
};

struct WriteResult {
  bool ok = false;
  std::string error;
  explicit operator bool() const { return ok; }
};

// Holds the relay files' lock, waits for it at most kRelayLockTimeoutMs,
// writes the text in code page 1251 to the temporary file and renames it
// over the target (Windows paths). The old file stays whole until the
// rename; a failure leaves it and removes the temporary file.
WriteResult replaceProfile(const std::string& targetPath, const std::string& tempPath,
                           const ProfileText& profile);

// GetPrivateProfileInt: the key of the section in the file (names without
// regard to case), the default when the file, section or key is missing.
int profileInt(const std::string& path, const std::string& section, const std::string& key,
               int defaultValue);

// Names of the files in the folder (Windows path) matching "net*.ini"
// without regard to case, in the order the directory gives them.
std::vector<std::string> deviceFiles(const std::string& systemFolder);

}  // namespace relaycfg
