#include "registry/KeyPath.h"

#include "machine/CaseFold.h"

namespace platform::registry {

namespace {

// UTF-8 characters: every byte that is not a continuation byte starts one.
size_t countChars(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

const char* hiveName(Hive hive) {
  return hive == Hive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

const char* hiveShortName(Hive hive) { return hive == Hive::LocalMachine ? "HKLM" : "HKCU"; }

Result<std::vector<std::string>> splitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty()) {
      if (part.find('\0') != std::string_view::npos)
        return Status(Error::InvalidArgument, "a key name may not contain a NUL character");
      if (countChars(part) > kMaxKeyNameChars)
        return Status(Error::InvalidArgument, "key name longer than 255 characters: " +
                                                  std::string(part.substr(0, 40)) + "...");
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts;
}

std::string joinKeyPath(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '\\';
    out += p;
  }
  return out;
}

Status checkValueName(std::string_view name) {
  if (name.find('\0') != std::string_view::npos)
    return Status(Error::InvalidArgument, "a value name may not contain a NUL character");
  if (countChars(name) > kMaxValueNameChars)
    return Status(Error::InvalidArgument, "value name longer than 16383 characters");
  return {};
}

Result<RootedKey> parseRootedKey(std::string_view text) {
  size_t sep = text.find('\\');
  std::string_view root = text.substr(0, sep);
  std::string folded = foldCase(root);
  RootedKey key;
  if (folded == "hklm" || folded == "hkey_local_machine") {
    key.hive = Hive::LocalMachine;
  } else if (folded == "hkcu" || folded == "hkey_current_user") {
    key.hive = Hive::CurrentUser;
  } else {
    return Status(Error::InvalidArgument,
                  "unknown root key '" + std::string(root) +
                      "' (HKLM, HKCU, HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER)");
  }
  if (sep != std::string_view::npos) key.path = std::string(text.substr(sep + 1));
  return key;
}

}  // namespace platform::registry
