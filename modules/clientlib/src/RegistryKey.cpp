/*
 * Wraps one registry key with typed reads and writes. The constructor looks in the machine hive
 * first and, depending on root, goes on to the user hive or creates the key. The outcome stays in
 * status_, where 0 means usable; reads and writes check it before they touch the key.
 */
#include "clientlib/RegistryKey.h"

#include <cstdlib>
#include <string>

#include "mfc/WinTypes.h"

using platform::registry::Hive;
using platform::registry::Value;
using platform::registry::ValueType;

namespace {

// Any root other than HKEY_CURRENT_USER, 0 included, means the machine hive.
Hive hiveOf(HKEY root) {
  return root == HKEY_CURRENT_USER ? Hive::CurrentUser : Hive::LocalMachine;
}

}  // namespace

RegistryKey::RegistryKey(const char* path, bool create, HKEY root, DWORD accessMask)
    : path_(path), accessMask_(accessMask) {
  // The store keeps no access rights: the mask only travels with the key.
  status_ = key_.open(Hive::LocalMachine, path_.str());
  // A root of 0 leaves the hive open, so the user hive is tried second.
  if (status_ != 0 && root == 0) status_ = key_.open(Hive::CurrentUser, path_.str());
  if (status_ != 0 && create) createUnder(root);
}

RegistryKey::~RegistryKey() {
  if (key_.isOpen()) key_.close();
}

// With root 0, a create refused in the machine hive is tried again in the user hive; status_ keeps
// the last result.
bool RegistryKey::createUnder(HKEY root) {
  status_ = key_.create(hiveOf(root), path_.str());
  if (status_ != 0 && root == 0) status_ = key_.create(Hive::CurrentUser, path_.str());
  return status_ == 0;
}

bool RegistryKey::Create(const char* path, HKEY root) {
  path_ = path;
  return createUnder(root);
}

// The default stands in for a closed key, a missing value, an empty text and one that is too long:
// with bufferSize 4, "abc" fits and "abcd" does not.
CString RegistryKey::GetString(const char* valueName, const char* defaultText,
                               DWORD bufferSize) const {
  CString text;
  if (status_ == 0) {
    std::string name = valueName != nullptr ? valueName : "";
    if (name.size() > kMaxValueName) name.resize(kMaxValueName);
    Value value;
    if (key_.queryValue(name, value) == 0) {
      // The bytes as they are, up to the first NUL, whatever the value's type;
      // the buffer must hold them and the terminator.
      std::string bytes(value.data.begin(), value.data.end());
      bytes = bytes.substr(0, bytes.find('\0'));
      if (bytes.size() < bufferSize) text = CString(std::move(bytes));
    }
  }
  if (text.IsEmpty() && defaultText != nullptr) return defaultText;
  return text;
}

int RegistryKey::GetInt(const char* valueName, int defaultValue) const {
  const CString text = GetString(valueName);
  // Text that is not a number gives 0, not the default.
  return text.IsEmpty() ? defaultValue : std::atoi(text);
}

// Stored as decimal text, the form GetInt reads; SetDword stores a number instead.
bool RegistryKey::SetInt(const char* valueName, int value) {
  CString text;
  text.Format("%d", value);
  return SetString(valueName, text);
}

// On failure out is left unchanged.
bool RegistryKey::GetDword(const char* valueName, DWORD& out) const {
  if (status_ != 0) return false;
  std::uint32_t number = 0;
  if (key_.queryDword(valueName != nullptr ? valueName : "", number) != 0) return false;
  out = number;
  return true;
}

bool RegistryKey::SetDword(const char* valueName, DWORD value) {
  if (status_ != 0) return false;
  return key_.setDword(valueName != nullptr ? valueName : "", value) == 0;
}

bool RegistryKey::HasValue(const char* valueName) const {
  if (status_ != 0) return false;
  Value value;
  return key_.queryValue(valueName != nullptr ? valueName : "", value) == 0;
}

bool RegistryKey::SetString(const char* valueName, const char* textValue) {
  if (status_ != 0) return false;
  const CString text = textValue != nullptr ? textValue : "";
  Value stored;
  stored.type = ValueType::String;
  // The + 1 takes the terminating NUL along, so "ab" is stored as three bytes.
  stored.data.assign(text.GetString(), text.GetString() + text.GetLength() + 1);
  return key_.setValue(valueName != nullptr ? valueName : "", stored) == 0;
}
