#pragma once
// The registry store: one hive (HKLM, or one user's HKCU) in a SQLite file
// under the stand-in root. Keys and values are found without regard to case,
// keep the spelling they were created with and are listed in the order they
// were created. Every change is one transaction, so several processes may
// read and write at once and a failed change leaves the file as it was. A
// damaged file is reported and never written. Shared (shared_ptr) by the keys
// opened on it; Thread: any (calls are serialised on one connection).

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "registry/KeyPath.h"
#include "registry/Result.h"
#include "registry/Value.h"

namespace platform::registry {

namespace detail {
class Db;
}

// One step of a change applied with Store::apply().
struct Change {
  enum class Kind { CreateKey, DeleteKey, WriteValue, DeleteValue };
  Kind kind = Kind::CreateKey;
  std::string key;         // path relative to the hive
  std::string name;        // value name (WriteValue, DeleteValue)
  Value value;             // WriteValue
  bool missingOk = false;  // DeleteKey, DeleteValue: a missing target is no error

  static Change createKey(std::string key);
  static Change deleteKey(std::string key, bool missingOk = false);
  static Change writeValue(std::string key, std::string name, Value value);
  static Change deleteValue(std::string key, std::string name, bool missingOk = false);
};

class Store {
 public:
  // Milliseconds a call waits for another process's write to finish.
  static constexpr int kBusyTimeoutMs = 10000;

  // The hive's file: <root>/registry/HKLM.db, <root>/registry/HKCU/<user>.db
  // (user from platform::machineUserName()). Creates the folders.
  static Result<std::filesystem::path> hiveFile(Hive hive);
  // The store of a hive, shared with every other caller in this process that
  // has it open. Creates an empty store when the file is missing.
  static Result<std::shared_ptr<Store>> open(Hive hive);
  // A store in a file of its own (a new connection, not shared).
  static Result<std::shared_ptr<Store>> openFile(const std::filesystem::path& file);

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::filesystem::path& file() const { return file_; }

  // Creates the key and its missing parents; true when the key was created,
  // false when it was there already.
  Result<bool> createKey(std::string_view key);
  Result<bool> keyExists(std::string_view key);
  // Deletes the key with all its sub-keys and values. The root may not be deleted.
  Status deleteKey(std::string_view key);

  Result<Value> readValue(std::string_view key, std::string_view name);
  // The key must exist. Overwriting keeps the value's place and its spelling.
  Status writeValue(std::string_view key, std::string_view name, const Value& value);
  Status deleteValue(std::string_view key, std::string_view name);

  Result<std::vector<std::string>> subKeys(std::string_view key);
  Result<std::vector<NamedValue>> values(std::string_view key);

  // All steps in one transaction: all of them take effect or none.
  Status apply(const std::vector<Change>& changes);

 private:
  Store(std::filesystem::path file, std::string label, std::unique_ptr<detail::Db> db);
  static Result<std::shared_ptr<Store>> openLabelled(const std::filesystem::path& file,
                                                     std::string label);
  template <class T, class Body>
  Result<T> run(bool write, Body&& body);

  const std::filesystem::path file_;
  const std::string label_;  // the hive name in texts for people, "" for a plain file
  std::mutex mutex_;
  std::unique_ptr<detail::Db> db_;  // guarded by mutex_
};

}  // namespace platform::registry
