#pragma once
// RegistryKey: one open registry key of the client library. Opens a path
// under HKLM and falls back to HKCU, creates it when asked, reads text and
// integer values with a default and writes integers as text. Nothing is
// reported: a key that cannot be opened reads as missing values. Owned by
// its user, not copyable; one thread at a time.

#include "mfc/String.h"
#include "registry/RegKey.h"

class RegistryKey {
 public:
  static constexpr DWORD kReadBufferBytes = 10240;
  static constexpr size_t kMaxValueName = 259;

  // Opens the path under HKLM (with `root` 0 also under HKCU); when still not
  // open and `create` is set, creates it under `root` (HKLM when 0, then HKCU).
  // An access mask of 0 stands for full access.
  explicit RegistryKey(const char* path, bool create = false, HKEY root = 0, DWORD accessMask = 0);
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey();

  // The value read into a buffer of bufferSize bytes, whatever its type;
  // the default (when given) for an empty text, a missing value or a closed
  // key. A value that does not fit the buffer reads as missing.
  CString GetString(const char* valueName, const char* defaultText = nullptr,
                    DWORD bufferSize = kReadBufferBytes) const;
  // atoi of the text; the default when it is empty.
  int GetInt(const char* valueName, int defaultValue) const;
  // Creates the path as the constructor would; whether the key is open.
  bool Create(const char* path, HKEY root = 0);
  // Writes "%d" as a text value with its terminating zero.
  bool SetInt(const char* valueName, int value);
  // Writes a text value with its terminating zero.
  bool SetString(const char* valueName, const char* text);
  // A 4-byte number value (REG_DWORD); false when it is missing or of
  // another type, or the key is closed.
  bool GetDword(const char* valueName, DWORD& out) const;
  bool SetDword(const char* valueName, DWORD value);
  // Whether the value exists (whatever its type).
  bool HasValue(const char* valueName) const;

  bool IsOpen() const { return status_ == 0; }
  long GetStatus() const { return status_; }
  const CString& GetPath() const { return path_; }
  // Which hive the key was opened in (meaningful when open).
  platform::registry::Hive GetHive() const { return key_.hive(); }

 private:
  bool createUnder(HKEY root);

  long status_ = platform::registry::kErrorFileNotFound;  // Win32 result of the last open
  platform::registry::RegKey key_;
  CString path_;
  DWORD accessMask_;
};
