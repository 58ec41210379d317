/*
 * Gives registry keys a Win32-like face: calls return Windows error codes, and a readable text of
 * the last failure is kept beside them. An open key is no more than a shared Store and a
 * normalised path, and each read or write hands that path to the store again. The open and create
 * calls meet in openOn, which sets this state; the typed getters and setters go through queryValue
 * and setValue. Store errors pass through done(), while errors found here go through fail().
 */
#include "registry/RegKey.h"

namespace platform::registry {

// The switch has no default, so a compiler can warn when a new Error is not mapped; the return
// after it covers values outside the enum.
LStatus toWin32(Error error) {
  switch (error) {
    case Error::None:
      return kErrorSuccess;
    case Error::NotFound:
      return kErrorFileNotFound;
    case Error::InvalidArgument:
      return kErrorInvalidParameter;
    case Error::AccessDenied:
      return kErrorAccessDenied;
    case Error::Damaged:
      return kErrorRegistryCorrupt;
    case Error::Busy:
      return kErrorBusy;
    case Error::Io:
      return kErrorRegistryIoFailed;
  }
  return kErrorRegistryIoFailed;
}

// Also used for success, where it replaces an older error text with the text of the status. It is
// const because queries report through it too; lastError_ is mutable for that.
LStatus RegKey::done(const Status& status) const {
  lastError_ = status.text();
  return toWin32(status.error());
}

LStatus RegKey::fail(LStatus code, std::string text) const {
  lastError_ = std::move(text);
  return code;
}

LStatus RegKey::notOpen() const { return fail(kErrorInvalidHandle, "the key is not open"); }

// The hive's root has an empty path and must not add a leading backslash. The result is not
// normalised: below "Software", "X\\Y" keeps its doubled backslash until splitKeyPath drops it.
std::string RegKey::below(std::string_view subKey) const {
  if (path_.empty()) return std::string(subKey);
  return path_ + "\\" + std::string(subKey);
}

// Takes store and path by value because close() clears the members they may have come from when a
// key is opened relative to itself. The members are set only after the store has answered, so a
// failure in here leaves the key closed.
LStatus RegKey::openOn(std::shared_ptr<Store> store, Hive hive, std::string path, bool create,
                       bool* created) {
  close();
  auto parts = splitKeyPath(path);
  if (!parts) return done(parts.status());
  // The bool means "newly made" for createKey but "is there" for keyExists, so false is an error
  // only when opening.
  Result<bool> r = create ? store->createKey(path) : store->keyExists(path);
  if (!r) return done(r.status());
  if (!create && !r.value())
    return done(Status(Error::NotFound, std::string("key ") + hiveName(hive) + "\\" +
                                            joinKeyPath(parts.value()) + " does not exist"));
  // Written only on success; after a failure the caller's variable keeps its old value.
  if (created != nullptr) *created = create && r.value();
  store_ = std::move(store);
  hive_ = hive;
  path_ = joinKeyPath(parts.value());
  lastError_.clear();
  return kErrorSuccess;
}

LStatus RegKey::open(Hive hive, std::string_view subKey) {
  auto store = Store::open(hive);
  if (!store) return done(store.status());
  return openOn(store.value(), hive, std::string(subKey), false, nullptr);
}

LStatus RegKey::create(Hive hive, std::string_view subKey, bool* created) {
  auto store = Store::open(hive);
  if (!store) return done(store.status());
  return openOn(store.value(), hive, std::string(subKey), true, created);
}

LStatus RegKey::open(const RegKey& parent, std::string_view subKey) {
  // The error is recorded on this key, not on the parent, and a key already open here stays open.
  if (!parent.isOpen()) return notOpen();
  // Copied first: the parent may be this key.
  auto store = parent.store_;
  return openOn(std::move(store), parent.hive_, parent.below(subKey), false, nullptr);
}

LStatus RegKey::create(const RegKey& parent, std::string_view subKey, bool* created) {
  if (!parent.isOpen()) return notOpen();
  // As in open(), the store is copied and below() builds a new string, so parent may be this key.
  auto store = parent.store_;
  return openOn(std::move(store), parent.hive_, parent.below(subKey), true, created);
}

// Drops only this key's share of the store; other keys on it go on working. The last error text is
// kept and can still be read.
void RegKey::close() {
  store_.reset();
  path_.clear();
}

// out is written only on success, so a caller may fill it with a default beforehand. A successful
// read does not clear lastErrorText(); go by the return code.
LStatus RegKey::queryValue(std::string_view name, Value& out) const {
  if (!isOpen()) return notOpen();
  auto r = store_->readValue(path_, name);
  if (!r) return done(r.status());
  out = std::move(r.value());
  return kErrorSuccess;
}

// The value is read into a local first, so out also stays as it was when the type does not fit.
LStatus RegKey::queryString(std::string_view name, std::string& out) const {
  Value v;
  if (LStatus rc = queryValue(name, v); rc != kErrorSuccess) return rc;
  auto text = v.asText();
  if (!text)
    return fail(kErrorInvalidData,
                "value '" + std::string(name) + "' is " + typeName(v.type) + ", not text");
  out = std::move(*text);
  return kErrorSuccess;
}

LStatus RegKey::queryDword(std::string_view name, std::uint32_t& out) const {
  Value v;
  if (LStatus rc = queryValue(name, v); rc != kErrorSuccess) return rc;
  auto number = v.asDword();
  if (!number)
    return fail(kErrorInvalidData,
                "value '" + std::string(name) + "' is " + typeName(v.type) + ", not REG_DWORD");
  out = *number;
  return kErrorSuccess;
}

LStatus RegKey::queryBinary(std::string_view name, std::vector<std::uint8_t>& out) const {
  Value v;
  if (LStatus rc = queryValue(name, v); rc != kErrorSuccess) return rc;
  // Only this exact type passes. The raw bytes of a value of another type can be had with
  // queryValue.
  if (v.type != ValueType::Binary)
    return fail(kErrorInvalidData,
                "value '" + std::string(name) + "' is " + typeName(v.type) + ", not REG_BINARY");
  out = std::move(v.data);
  return kErrorSuccess;
}

LStatus RegKey::setValue(std::string_view name, const Value& value) {
  if (!isOpen()) return notOpen();
  return done(store_->writeValue(path_, name, value));
}

LStatus RegKey::setString(std::string_view name, std::string_view text) {
  return setValue(name, Value::text(text));
}

LStatus RegKey::setDword(std::string_view name, std::uint32_t number) {
  return setValue(name, Value::dword(number));
}

LStatus RegKey::setBinary(std::string_view name, std::vector<std::uint8_t> bytes) {
  return setValue(name, Value::binary(std::move(bytes)));
}

LStatus RegKey::deleteValue(std::string_view name) {
  if (!isOpen()) return notOpen();
  return done(store_->deleteValue(path_, name));
}

LStatus RegKey::deleteSubKey(std::string_view subKey) {
  if (!isOpen()) return notOpen();
  // Tests the parts, not the text, since "\" is not empty but names nothing: below() would make
  // "Software\\" of it, which is the path of this key.
  auto parts = splitKeyPath(subKey);
  if (!parts) return done(parts.status());
  // An empty name would be this key itself, which RegDeleteKey refuses.
  if (parts.value().empty())
    return done(Status(Error::InvalidArgument, "no sub-key named to delete"));
  return done(store_->deleteKey(below(subKey)));
}

LStatus RegKey::subKeyNames(std::vector<std::string>& out) const {
  if (!isOpen()) return notOpen();
  auto r = store_->subKeys(path_);
  if (!r) return done(r.status());
  out = std::move(r.value());
  return kErrorSuccess;
}

LStatus RegKey::valueNames(std::vector<std::string>& out) const {
  if (!isOpen()) return notOpen();
  auto r = store_->values(path_);
  if (!r) return done(r.status());
  // Cleared only after the read has worked, so a failure leaves the caller's list alone.
  out.clear();
  for (auto& v : r.value()) out.push_back(std::move(v.name));
  return kErrorSuccess;
}

// Reads the whole list again on each call, so an index holds only while the key does not change.
// With A, B and C, deleting A after index 0 makes index 1 give C and skips B; take subKeyNames()
// once when deleting in a loop.
LStatus RegKey::enumKey(size_t index, std::string& name) const {
  std::vector<std::string> names;
  if (LStatus rc = subKeyNames(names); rc != kErrorSuccess) return rc;
  // The normal end of a loop, so no error text is recorded.
  if (index >= names.size()) return kErrorNoMoreItems;
  name = std::move(names[index]);
  return kErrorSuccess;
}

// Behaves as enumKey does: the index refers to the list at the time of this call, and the values
// are read anew each time.
LStatus RegKey::enumValue(size_t index, std::string& name) const {
  std::vector<std::string> names;
  if (LStatus rc = valueNames(names); rc != kErrorSuccess) return rc;
  if (index >= names.size()) return kErrorNoMoreItems;
  name = std::move(names[index]);
  return kErrorSuccess;
}

}  // namespace platform::registry
