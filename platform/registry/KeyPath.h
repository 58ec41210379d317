#pragma once
// Names in the registry: the two hives, key paths with backslashes, and the
// rules for key and value names. Names compare without regard to case
// (platform::foldCase: ASCII, Latin-1, Cyrillic) and keep the spelling they
// were created with. Free functions; Thread: any.

#include <string>
#include <string_view>
#include <vector>

#include "registry/Result.h"

namespace platform::registry {

enum class Hive { LocalMachine, CurrentUser };

// "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER".
const char* hiveName(Hive hive);
// "HKLM", "HKCU".
const char* hiveShortName(Hive hive);

inline constexpr size_t kMaxKeyNameChars = 255;
inline constexpr size_t kMaxValueNameChars = 16383;

// The parts of a key path relative to a hive. Leading, trailing and doubled
// backslashes are dropped ("\\a\\\\b\\" is {"a","b"}); "" is the hive's root.
// A part may not hold a NUL or exceed kMaxKeyNameChars characters.
Result<std::vector<std::string>> splitKeyPath(std::string_view path);
// Parts joined with single backslashes.
std::string joinKeyPath(const std::vector<std::string>& parts);

// A value name may be "" (the default value) but may not hold a NUL or exceed
// kMaxValueNameChars characters.
Status checkValueName(std::string_view name);

// A path that begins with its hive: "HKLM\\Software\\X" or
// "HKEY_CURRENT_USER\\Software" (the hive name in any case).
struct RootedKey {
  Hive hive = Hive::LocalMachine;
  std::string path;  // the rest, as given (not yet split)
};
Result<RootedKey> parseRootedKey(std::string_view text);

}  // namespace platform::registry
