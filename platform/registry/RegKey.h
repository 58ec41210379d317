#pragma once
// Win32-flavoured access to the registry store: a key handle opened or
// created on a hive or under another open key, with reads and writes by value
// name that return Windows error codes. The base for the TRegistry-, CRegKey-
// and qCOS_Store-like classes. Owned by its user; movable, not copyable; one
// thread at a time per key (the Store below it is Thread: any).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "registry/Registry.h"

namespace platform::registry {

// Win32 error codes, with the values of winerror.h.
using LStatus = long;
inline constexpr LStatus kErrorSuccess = 0;              // ERROR_SUCCESS
inline constexpr LStatus kErrorFileNotFound = 2;         // ERROR_FILE_NOT_FOUND
inline constexpr LStatus kErrorAccessDenied = 5;         // ERROR_ACCESS_DENIED
inline constexpr LStatus kErrorInvalidHandle = 6;        // ERROR_INVALID_HANDLE
inline constexpr LStatus kErrorInvalidData = 13;         // ERROR_INVALID_DATA
inline constexpr LStatus kErrorInvalidParameter = 87;    // ERROR_INVALID_PARAMETER
inline constexpr LStatus kErrorBusy = 170;               // ERROR_BUSY
inline constexpr LStatus kErrorNoMoreItems = 259;        // ERROR_NO_MORE_ITEMS
inline constexpr LStatus kErrorRegistryCorrupt = 1015;   // ERROR_REGISTRY_CORRUPT
inline constexpr LStatus kErrorRegistryIoFailed = 1016;  // ERROR_REGISTRY_IO_FAILED

LStatus toWin32(Error error);

class RegKey {
 public:
  RegKey() = default;
  RegKey(RegKey&&) noexcept = default;
  RegKey& operator=(RegKey&&) noexcept = default;
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  // Opens an existing key (RegOpenKeyEx). An open key is closed first.
  LStatus open(Hive hive, std::string_view subKey);
  LStatus open(const RegKey& parent, std::string_view subKey);
  // Opens the key, creating it and its missing parents (RegCreateKeyEx);
  // *created tells which happened.
  LStatus create(Hive hive, std::string_view subKey, bool* created = nullptr);
  LStatus create(const RegKey& parent, std::string_view subKey, bool* created = nullptr);
  void close();
  bool isOpen() const { return store_ != nullptr; }

  Hive hive() const { return hive_; }
  // The path below the hive, parts joined with single backslashes.
  const std::string& path() const { return path_; }
  // The text for people of the last failure on this key.
  const std::string& lastErrorText() const { return lastError_; }

  LStatus queryValue(std::string_view name, Value& out) const;
  // kErrorInvalidData when the value has another type.
  LStatus queryString(std::string_view name, std::string& out) const;  // REG_SZ, REG_EXPAND_SZ
  LStatus queryDword(std::string_view name, std::uint32_t& out) const;
  LStatus queryBinary(std::string_view name, std::vector<std::uint8_t>& out) const;

  LStatus setValue(std::string_view name, const Value& value);
  LStatus setString(std::string_view name, std::string_view text);
  LStatus setDword(std::string_view name, std::uint32_t number);
  LStatus setBinary(std::string_view name, std::vector<std::uint8_t> bytes);
  LStatus deleteValue(std::string_view name);
  // Deletes a sub-key with everything below it (RegDeleteTree).
  LStatus deleteSubKey(std::string_view subKey);

  // In the order of creation, with the spelling of creation.
  LStatus subKeyNames(std::vector<std::string>& out) const;
  LStatus valueNames(std::vector<std::string>& out) const;
  // One name by index (RegEnumKeyEx, RegEnumValue); kErrorNoMoreItems past the end.
  LStatus enumKey(size_t index, std::string& name) const;
  LStatus enumValue(size_t index, std::string& name) const;

 private:
  LStatus openOn(std::shared_ptr<Store> store, Hive hive, std::string path, bool create,
                 bool* created);
  LStatus done(const Status& status) const;
  LStatus fail(LStatus code, std::string text) const;
  LStatus notOpen() const;
  std::string below(std::string_view subKey) const;

  std::shared_ptr<Store> store_;
  Hive hive_ = Hive::LocalMachine;
  std::string path_;
  mutable std::string lastError_;
};

}  // namespace platform::registry
