#pragma once
// qCOS_Store: settings of the ATM side in HKEY_LOCAL_MACHINE under a root
// key path (ending in '\'), a table of volumes (sub-key names below the
// root) and a value type (1 = text). An entry is a volume number, a key
// below that volume and a value name ("VALUE" unless named). The root and
// the volume table belong to the caller and must outlive the store. Owned
// by its user; one thread at a time (it keeps the current path, buffer and
// enumeration). Operations answer 1 for success and 0 for failure; none
// throws. Every name and value is copied within the size the caller gives.

#include <cstdint>
#include <memory>

namespace platform::registry {
class RegKey;
}

class qCOS_Store {
 public:
  static constexpr std::uint32_t kTypeText = 1;  // REG_SZ
  static constexpr int kPathSize = 256;

  qCOS_Store(const char* root, const char* const* volumes, int volumeCount, std::uint32_t type);
  explicit qCOS_Store(std::uint32_t type);
  // Closes the enumeration key.
  virtual ~qCOS_Store();
  qCOS_Store(const qCOS_Store&) = delete;
  qCOS_Store& operator=(const qCOS_Store&) = delete;

  void qCOS_Store_SetRoot(const char* root) { root_ = root; }
  void qCOS_Store_SetVolumes(int count, const char* const* volumes) {
    volumeCount_ = count;
    volumes_ = volumes;
  }
  void qCOS_Store_SetType(std::uint32_t type) { type_ = type; }
  std::uint32_t qCOS_Store_GetType() const { return type_; }
  std::uint32_t qCOS_Store_GetDataLen() const { return dataLength_; }

  // The path becomes root and volume name; 0 for a volume out of range or a
  // path longer than 255 characters.
  int qCOS_Store_SetVolume(int volume);
  // The same followed by '\' and the key.
  int qCOS_Store_SetPath(int volume, const char* key);

  // Reads the value into buffer (size bytes; for the text type size - 1
  // bytes of room and a terminator after them). 1 when it was read and its
  // length is above 0 and below size; the first byte is cleared first.
  int qCOS_Store_Get(int volume, const char* key, const char* valueName, void* buffer,
                     std::uint32_t size);
  int qCOS_Store_Get(int volume, const char* key, void* buffer, std::uint32_t size);
  int qCOS_Store_Get(const char* valueName, void* buffer, std::uint32_t size);

  // Writes length bytes with the store's type, creating the key when missing.
  int qCOS_Store_Put(int volume, const char* key, const char* valueName, const void* data,
                     std::uint32_t length);
  int qCOS_Store_Put(int volume, const char* key, const void* data, std::uint32_t length);
  int qCOS_Store_Put(const char* valueName, const void* data, std::uint32_t length);
  int qCOS_Store_Ins(int volume, const char* key, const void* data, std::uint32_t length);

  // Deletes volume\key with everything below it, or one of its values.
  int qCOS_Store_Del(int volume, const char* key);
  int qCOS_Store_Del(int volume, const char* key, const char* valueName);

  // Opens the volume's key for an enumeration, creating it when missing.
  int qCOS_Store_SetSearchPath(int volume);
  // Sub-key names of the volume (a name that does not fit size - 1
  // characters answers 0). GetNext closes the enumeration at the end.
  int qCOS_Store_GetFirst(int volume, char* name, std::uint32_t size);
  int qCOS_Store_GetNext(char* name, std::uint32_t size);
  // Values of the volume: name, data (room: dataLength - 1 bytes), type. A
  // text value is terminated and its length is that of the text.
  int qCOS_Store_GetFirst(int volume, char* name, std::uint32_t size, void* data,
                          std::uint32_t& dataLength, std::uint32_t& type);
  int qCOS_Store_GetNext(char* name, std::uint32_t size, void* data, std::uint32_t& dataLength,
                         std::uint32_t& type);

  // Moves the values of volume\oldKey to volume\newKey (an empty "VALUE"
  // when it has none) and deletes the old key with its sub-keys, all in one
  // change: on failure nothing has changed. A rename onto the key itself or
  // onto one of its own sub-keys is refused.
  int qCOS_Store_Rename(int volume, const char* oldKey, const char* newKey);

 protected:
  // The registry work on the current path: data_ and dataLength_ carry the
  // buffer (its room on the way in) and the length.
  int qCOS_Store_RegGet(const char* valueName);
  int qCOS_Store_RegPut(const char* valueName);
  int qCOS_Store_RegDel();
  int qCOS_Store_RegDel(const char* valueName);
  void qCOS_Store_RegClose();

 private:
  int enumValue(char* name, std::uint32_t size, void* data, std::uint32_t& dataLength,
                std::uint32_t& type);
  int enumKey(char* name, std::uint32_t size);

  std::unique_ptr<platform::registry::RegKey> enumKey_;
  std::uint64_t lastWriteTime_ = 0;
  const char* root_ = nullptr;
  const char* const* volumes_ = nullptr;
  void* data_ = nullptr;
  char path_[kPathSize] = {};
  std::uint32_t enumIndex_ = 0;
  int volumeCount_ = 0;
  std::uint32_t type_;
  std::uint32_t dataLength_ = 0;
};
