/*
 * Keeps values in registry keys of the local machine hive, addressed by root, volume name and key.
 * Calls that take a volume build path_ first; the shorter forms work on the path_ left by an
 * earlier call. Reads and writes pass their buffer through data_ and dataLength_. Listing keeps
 * its place in enumKey_ and enumIndex_, which GetFirst sets up and GetNext moves on. As all of
 * this is shared state, one object must not serve two threads or two listings at once. Results are
 * 1 for success and 0 for failure, without a reason.
 */
#include "quelmar_os/qCOS_Store.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "machine/CaseFold.h"
#include "registry/RegKey.h"
#include "registry/Registry.h"

namespace reg = platform::registry;

namespace {

constexpr const char* kDefaultValue = "VALUE";
constexpr std::size_t kRenameNameChars = 254;
constexpr std::size_t kRenameDataBytes = 1023;

// Text types get a zero added when they are read; other types are handed over as raw bytes.
bool isText(std::uint32_t type) {
  return type == static_cast<std::uint32_t>(reg::ValueType::String) ||
         type == static_cast<std::uint32_t>(reg::ValueType::ExpandString);
}

// Copies a name into a buffer of size bytes; false (buffer cleared) when it does not fit.
bool copyName(const std::string& name, char* out, std::uint32_t size) {
  if (out == nullptr || size == 0) return false;
  // The zero counts too: a name of 9 characters needs a size of 10.
  if (name.size() + 1 > size) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, name.c_str(), name.size() + 1);
  return true;
}

// The key path as case-folded parts, for comparing two keys.
std::vector<std::string> foldedParts(const std::string& path) {
  auto parts = reg::splitKeyPath(path);
  // A path that cannot be split gives no parts, which Rename refuses for the old key.
  if (!parts) return {};
  std::vector<std::string> out;
  // Registry key names ignore case, so both paths are folded before they are compared.
  for (const std::string& p : parts.value()) out.push_back(platform::foldCase(p));
  return out;
}

}  // namespace

qCOS_Store::qCOS_Store(const char* root, const char* const* volumes, int volumeCount,
                       std::uint32_t type)
    : root_(root), volumes_(volumes), volumeCount_(volumeCount), type_(type) {}

qCOS_Store::qCOS_Store(std::uint32_t type) : type_(type) {}

qCOS_Store::~qCOS_Store() { qCOS_Store_RegClose(); }

int qCOS_Store::qCOS_Store_SetVolume(int volume) {
  // The order matters: the index and the table are checked before the entry is read.
  if (volume < 0 || volume >= volumeCount_ || volumes_ == nullptr || volumes_[volume] == nullptr)
    return 0;
  // Root and volume are joined without a separator, so the root has to end with a backslash:
  // "SOFTWARE\X\" and "V1" give "SOFTWARE\X\V1".
  const std::string path = std::string(root_ != nullptr ? root_ : "") + volumes_[volume];
  // The length must stay below the buffer size to leave room for the zero. A path that is too long
  // leaves path_ as it was.
  if (path.size() >= sizeof path_) return 0;
  std::memcpy(path_, path.c_str(), path.size() + 1);
  return 1;
}

int qCOS_Store::qCOS_Store_SetPath(int volume, const char* key) {
  // This already changes path_. If the key then makes the path too long, path_ names the volume
  // itself, so after a 0 no call that relies on path_ should follow.
  if (qCOS_Store_SetVolume(volume) == 0) return 0;
  const std::string path = std::string(path_) + "\\" + (key != nullptr ? key : "");
  if (path.size() >= sizeof path_) return 0;
  std::memcpy(path_, path.c_str(), path.size() + 1);
  return 1;
}

int qCOS_Store::qCOS_Store_Get(int volume, const char* key, const char* valueName, void* buffer,
                               std::uint32_t size) {
  // Cleared before the path is built, so a bad volume or key leaves an empty text and not the
  // buffer's old content.
  if (buffer != nullptr && size > 0) static_cast<char*>(buffer)[0] = '\0';
  if (qCOS_Store_SetPath(volume, key) == 0) return 0;
  return qCOS_Store_Get(valueName, buffer, size);
}

int qCOS_Store::qCOS_Store_Get(int volume, const char* key, void* buffer, std::uint32_t size) {
  return qCOS_Store_Get(volume, key, kDefaultValue, buffer, size);
}

int qCOS_Store::qCOS_Store_Get(const char* valueName, void* buffer, std::uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  static_cast<char*>(buffer)[0] = '\0';
  data_ = buffer;
  // For text one byte is held back for the zero: a size of 16 admits at most 15 bytes.
  dataLength_ = isText(type_) ? size - 1 : size;
  if (qCOS_Store_RegGet(valueName) == 0) return 0;
  // dataLength_ is now the stored size. An empty value counts as not found, and a value must be
  // smaller than the buffer for binary types too: 16 bytes need a size of 17.
  if (dataLength_ == 0 || dataLength_ >= size) return 0;
  if (isText(type_)) static_cast<char*>(buffer)[dataLength_] = '\0';
  return 1;
}

int qCOS_Store::qCOS_Store_Put(int volume, const char* key, const char* valueName, const void* data,
                               std::uint32_t length) {
  if (qCOS_Store_SetPath(volume, key) == 0) return 0;
  return qCOS_Store_Put(valueName, data, length);
}

int qCOS_Store::qCOS_Store_Put(int volume, const char* key, const void* data,
                               std::uint32_t length) {
  return qCOS_Store_Put(volume, key, kDefaultValue, data, length);
}

int qCOS_Store::qCOS_Store_Put(const char* valueName, const void* data, std::uint32_t length) {
  // Null data is allowed with length 0 and writes an empty value, which qCOS_Store_Get then
  // reports as 0.
  if (data == nullptr && length > 0) return 0;
  // The const is cast away because reads and writes share data_; RegPut only reads through it.
  data_ = const_cast<void*>(data);
  dataLength_ = length;
  return qCOS_Store_RegPut(valueName);
}

int qCOS_Store::qCOS_Store_Ins(int volume, const char* key, const void* data,
                               std::uint32_t length) {
  // This is a plain Put, with no check whether the key exists already.
  return qCOS_Store_Put(volume, key, data, length);
}

int qCOS_Store::qCOS_Store_Del(int volume, const char* key) {
  if (qCOS_Store_SetPath(volume, key) == 0) return 0;
  return qCOS_Store_RegDel();
}

int qCOS_Store::qCOS_Store_Del(int volume, const char* key, const char* valueName) {
  if (qCOS_Store_SetPath(volume, key) == 0) return 0;
  return qCOS_Store_RegDel(valueName);
}

int qCOS_Store::qCOS_Store_RegGet(const char* valueName) {
  try {
    reg::RegKey key;
    if (key.open(reg::Hive::LocalMachine, path_) != reg::kErrorSuccess) return 0;
    reg::Value value;
    if (key.queryValue(valueName != nullptr ? valueName : "", value) != reg::kErrorSuccess)
      return 0;
    // On entry dataLength_ is the room in data_, on success the size read. A value that is too
    // large fails before a byte is copied.
    if (value.data.size() > dataLength_) return 0;  // ERROR_MORE_DATA
    if (!value.data.empty()) std::memcpy(data_, value.data.data(), value.data.size());
    dataLength_ = static_cast<std::uint32_t>(value.data.size());
    return 1;
  } catch (...) {
    return 0;
  }
}

int qCOS_Store::qCOS_Store_RegPut(const char* valueName) {
  try {
    reg::RegKey key;
    // create is used where the reads use open, so a Put to a new key makes the key.
    if (key.create(reg::Hive::LocalMachine, path_) != reg::kErrorSuccess) return 0;
    reg::Value value;
    // Values are written with the type given to the constructor, whatever type the stored value
    // had before.
    value.type = static_cast<reg::ValueType>(type_);
    const auto* bytes = static_cast<const std::uint8_t*>(data_);
    // data_ may be null when the length is 0, so the bytes are touched only when there are some.
    if (dataLength_ > 0) value.data.assign(bytes, bytes + dataLength_);
    return key.setValue(valueName != nullptr ? valueName : "", value) == reg::kErrorSuccess ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int qCOS_Store::qCOS_Store_RegDel() {
  try {
    // The path is root, volume and key: delete the key's last part below its parent.
    const std::string path = path_;
    // "R\V\K" opens "R\V" and deletes "K" in it.
    const std::size_t cut = path.rfind('\\');
    // An empty key leaves the path ending in a backslash and is refused here, so a missing key
    // name cannot delete the whole volume.
    if (cut == std::string::npos || cut + 1 >= path.size()) return 0;
    reg::RegKey parent;
    if (parent.open(reg::Hive::LocalMachine, path.substr(0, cut)) != reg::kErrorSuccess) return 0;
    return parent.deleteSubKey(path.substr(cut + 1)) == reg::kErrorSuccess ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int qCOS_Store::qCOS_Store_RegDel(const char* valueName) {
  try {
    reg::RegKey key;
    if (key.open(reg::Hive::LocalMachine, path_) != reg::kErrorSuccess) return 0;
    return key.deleteValue(valueName != nullptr ? valueName : "") == reg::kErrorSuccess ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void qCOS_Store::qCOS_Store_RegClose() {
  // Calling this without an open listing does nothing, so the destructor and SetSearchPath can
  // call it freely.
  if (enumKey_) enumKey_->close();
  enumKey_.reset();
}

int qCOS_Store::qCOS_Store_SetSearchPath(int volume) {
  // The earlier listing is closed first, so when this call fails GetNext finds no key and returns
  // 0.
  qCOS_Store_RegClose();
  if (qCOS_Store_SetVolume(volume) == 0) return 0;
  enumIndex_ = 0;
  try {
    auto key = std::make_unique<reg::RegKey>();
    // A missing volume key is created here, so listing a new volume leaves an empty key behind.
    if (key->create(reg::Hive::LocalMachine, path_) != reg::kErrorSuccess) return 0;
    enumKey_ = std::move(key);
    return 1;
  } catch (...) {
    return 0;
  }
}

int qCOS_Store::enumKey(char* name, std::uint32_t size) {
  if (!enumKey_) return 0;
  try {
    std::string found;
    // The end of the list is not told apart from an error: both give 0.
    if (enumKey_->enumKey(enumIndex_, found) != reg::kErrorSuccess) return 0;
    // The stand-in registry keeps no write times.
    lastWriteTime_ = 0;
    // A name that does not fit also gives 0, with an empty text in the buffer.
    return copyName(found, name, size) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int qCOS_Store::qCOS_Store_GetFirst(int volume, char* name, std::uint32_t size) {
  if (qCOS_Store_SetSearchPath(volume) == 0) return 0;
  return enumKey(name, size);
}

int qCOS_Store::qCOS_Store_GetNext(char* name, std::uint32_t size) {
  if (!enumKey_) return 0;
  // The index moves before the read: GetFirst reads entry 0, the first GetNext entry 1.
  ++enumIndex_;
  if (enumKey(name, size) == 1) return 1;
  // After the last entry or a failure the listing is closed, and further calls return 0 until
  // GetFirst starts a new one.
  qCOS_Store_RegClose();
  return 0;
}

int qCOS_Store::enumValue(char* name, std::uint32_t size, void* data, std::uint32_t& dataLength,
                          std::uint32_t& type) {
  // `dataLength` is the buffer size on entry and the value's length on success, so the caller must
  // set it again before each call.
  if (!enumKey_ || data == nullptr || dataLength == 0) return 0;
  try {
    std::string found;
    if (enumKey_->enumValue(enumIndex_, found) != reg::kErrorSuccess) return 0;
    reg::Value value;
    if (enumKey_->queryValue(found, value) != reg::kErrorSuccess) return 0;
    // One byte is held back for the zero whatever the type: a buffer of 64 takes values of up to
    // 63 bytes.
    const std::uint32_t room = dataLength - 1;
    if (value.data.size() > room || !copyName(found, name, size)) return 0;
    auto* bytes = static_cast<std::uint8_t*>(data);
    if (!value.data.empty()) std::memcpy(bytes, value.data.data(), value.data.size());
    type = static_cast<std::uint32_t>(value.type);
    if (isText(type)) {
      bytes[value.data.size()] = 0;
      // Text is counted up to its first zero, so a zero stored with it is left out: the 4 bytes of
      // "abc" and its zero give 3.
      dataLength = static_cast<std::uint32_t>(std::strlen(static_cast<char*>(data)));
    } else {
      dataLength = static_cast<std::uint32_t>(value.data.size());
    }
    dataLength_ = dataLength;
    return 1;
  } catch (...) {
    return 0;
  }
}

int qCOS_Store::qCOS_Store_GetFirst(int volume, char* name, std::uint32_t size, void* data,
                                    std::uint32_t& dataLength, std::uint32_t& type) {
  if (qCOS_Store_SetSearchPath(volume) == 0) return 0;
  return enumValue(name, size, data, dataLength, type);
}

int qCOS_Store::qCOS_Store_GetNext(char* name, std::uint32_t size, void* data,
                                   std::uint32_t& dataLength, std::uint32_t& type) {
  if (!enumKey_) return 0;
  ++enumIndex_;
  // Unlike the form that lists key names, this one leaves the listing open at the end, until the
  // next GetFirst or the destructor closes it.
  return enumValue(name, size, data, dataLength, type);
}

int qCOS_Store::qCOS_Store_Rename(int volume, const char* oldKey, const char* newKey) {
  if (oldKey == nullptr || newKey == nullptr) return 0;
  // SetPath serves here to build and check both paths; afterwards path_ stays at the new key.
  if (qCOS_Store_SetPath(volume, oldKey) == 0) return 0;
  const std::string oldPath = path_;
  if (qCOS_Store_SetPath(volume, newKey) == 0) return 0;
  const std::string newPath = path_;
  try {
    // Onto itself or below itself: deleting the old key would take the new one with it.
    const auto oldParts = foldedParts(oldPath);
    const auto newParts = foldedParts(newPath);
    if (oldParts.empty()) return 0;
    // Whole folded parts are compared: "R\V\A" to "R\v\a\B" is refused because the old parts begin
    // the new ones, while "R\V\AB" is allowed because "AB" differs from "A".
    if (newParts.size() >= oldParts.size() &&
        std::equal(oldParts.begin(), oldParts.end(), newParts.begin()))
      return 0;

    auto store = reg::Store::open(reg::Hive::LocalMachine);
    if (!store) return 0;
    std::vector<reg::NamedValue> values;
    auto read = store.value()->values(oldPath);
    if (read) {
      values = std::move(read.value());
    } else if (read.error() != reg::Error::NotFound) {
      return 0;
    }

    // The steps are only collected here and handed over in one apply at the end, so a return
    // before that leaves the registry as it was.
    std::vector<reg::Change> changes{reg::Change::createKey(newPath)};
    for (const reg::NamedValue& v : values) {
      // One value over the limits, 254 characters for the name or 1023 bytes of data, refuses the
      // whole rename and not just that value.
      if (v.name.size() > kRenameNameChars || v.value.data.size() > kRenameDataBytes) return 0;
      // Copied values keep their own type; only the empty value added below takes the store's
      // type.
      changes.push_back(reg::Change::writeValue(newPath, v.name, v.value));
    }
    if (values.empty()) {
      reg::Value empty;
      empty.type = static_cast<reg::ValueType>(type_);
      changes.push_back(reg::Change::writeValue(newPath, kDefaultValue, empty));
    }
    // The deletion comes last in the list, after the new key and its values.
    changes.push_back(reg::Change::deleteKey(oldPath, true));
    return store.value()->apply(changes) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
