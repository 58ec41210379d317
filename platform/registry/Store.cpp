/*
 * Keeps registry hives, trees of keys with typed values, in one SQLite file each. Opening goes
 * from the hive to its path, then through a per-process cache, and prepareFile refuses a foreign
 * or damaged file before changing it. Each Store operation hands a lambda to run(), which holds
 * the store's mutex and one transaction around it while the helpers ending in In do the SQL.
 * Helpers report trouble by throwing Failure, the SQLite wrappers by throwing SqlError; run() and
 * openLabelled() turn both into a Status, so parsing and lookups belong inside them.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <new>
#include <optional>
#include <thread>

#include "machine/CaseFold.h"
#include "machine/Machine.h"
#include "registry/Registry.h"
#include "registry/Sqlite.h"

namespace platform::registry {

namespace fs = std::filesystem;
using detail::Db;
using detail::SqlError;
using detail::SqlKind;
using detail::Stmt;

namespace {

// "ZREG": marks a file as ours, so that no other SQLite file is ever written.
constexpr std::int64_t kApplicationId = 0x5A524547;
// Goes with the user_version literal in kSchema: inspect() calls a file with a higher number Newer
// and one with this number or less Ours.
constexpr std::int64_t kSchemaVersion = 1;
// Path walks start at this row, which kSchema inserts with parent NULL, so an empty path names the
// root.
constexpr std::int64_t kRootId = 1;

constexpr const char* kSchema = R"sql(
CREATE TABLE reg_key(
  id     INTEGER PRIMARY KEY,
  parent INTEGER REFERENCES reg_key(id) ON DELETE CASCADE,
  name   TEXT NOT NULL,
  fold   TEXT NOT NULL);
CREATE UNIQUE INDEX reg_key_child ON reg_key(parent, fold);
CREATE TABLE reg_value(
  id     INTEGER PRIMARY KEY,
  key    INTEGER NOT NULL REFERENCES reg_key(id) ON DELETE CASCADE,
  name   TEXT NOT NULL,
  fold   TEXT NOT NULL,
  type   INTEGER NOT NULL,
  data   BLOB NOT NULL,
  UNIQUE(key, fold));
INSERT INTO reg_key(id, parent, name, fold) VALUES(1, NULL, '', '');
PRAGMA application_id = 1515341127;
PRAGMA user_version = 1;
)sql";
// The SQL text has to spell the id out in decimal; this stops the build if the two drift apart.
static_assert(kApplicationId == 1515341127);

using Parts = std::vector<std::string>;

// Thrown inside this file only; run() turns it into a Status.
struct Failure {
  Error error;
  std::string text;
};

// The kind picks the Error code, so that a caller can tell a file in use from a damaged one. The
// SQLite text goes into each message, the extended result code into the one for damage.
Status statusFor(const fs::path& file, const SqlError& e) {
  const std::string where = "registry file " + file.string();
  switch (kindOf(e)) {
    case SqlKind::Damaged:
      return Status(Error::Damaged, where + " is damaged (" + e.message + ", SQLite error " +
                                        std::to_string(e.code) + "); it was left unchanged");
    case SqlKind::Busy:
      return Status(Error::Busy, where + " is held by another process (" + e.message + ")");
    case SqlKind::Denied:
      return Status(Error::AccessDenied, where + ": access denied (" + e.message + ")");
    case SqlKind::Other:
      break;
  }
  return Status(Error::Io, where + ": " + e.message);
}

// Rolls back unless committed.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at the start, so a body that reads first and writes later
  // cannot find midway that another process has become the writer. A BEGIN that fails throws from
  // the constructor; the destructor then does not run, and there is nothing to roll back.
  Transaction(Db& db, bool write) : db_(db) { db_.exec(write ? "BEGIN IMMEDIATE" : "BEGIN"); }
  ~Transaction() {
    // Reached with done_ false when an exception unwinds the scope, so this must not throw.
    if (!done_) db_.execNoThrow("ROLLBACK");
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit() {
    db_.exec("COMMIT");
    // Set after COMMIT has succeeded: if COMMIT throws, the destructor still rolls back and the
    // connection is free for the next transaction.
    done_ = true;
  }

 private:
  Db& db_;
  bool done_ = false;
};

// First column of the first row, or 0 when the query gives no row.
std::int64_t queryInt(Db& db, const char* sql) {
  Stmt s(db, sql);
  return s.step() ? s.columnInt(0) : 0;
}

enum class FileState { Empty, Ours, Foreign, Newer };

// Reads the file without changing it. Run it inside a transaction, as its queries make sense
// together only on one snapshot.
FileState inspect(Db& db) {
  std::int64_t id = queryInt(db, "PRAGMA application_id");
  if (id == kApplicationId)
    return queryInt(db, "PRAGMA user_version") > kSchemaVersion ? FileState::Newer
                                                                : FileState::Ours;
  // SQLite reports application_id 0 for a file that never set one, so 0 alone does not mean a new
  // file. One with id 0 and three tables has a count above 0 and ends up Foreign.
  if (id == 0 && queryInt(db, "SELECT count(*) FROM sqlite_master") == 0) return FileState::Empty;
  return FileState::Foreign;
}

// Throws for the two states that must not be touched; Empty and Ours pass.
void refuse(const fs::path& file, FileState state) {
  if (state == FileState::Foreign)
    throw Failure{Error::Damaged, "registry file " + file.string() +
                                      " is not a registry store; it was left unchanged"};
  if (state == FileState::Newer)
    throw Failure{Error::Damaged, "registry file " + file.string() +
                                      " was written by a newer version; it was left unchanged"};
}

// quick_check gives the single row "ok" for a sound file and otherwise rows that describe
// problems, of which the first goes into the message.
void checkIntegrity(Db& db, const fs::path& file) {
  Stmt s(db, "PRAGMA quick_check");
  std::string first = s.step() ? s.columnText(0) : std::string("no result");
  if (first != "ok")
    throw Failure{Error::Damaged, "registry file " + file.string() + " is damaged (" + first +
                                      "); it was left unchanged"};
}

// Switching needs the file to itself; the busy handler does not cover every
// case of the switch, so wait here for the other openers.
void switchToWal(Db& db) {
  // A steady clock, so that setting the system time neither cuts the wait short nor stretches it.
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(Store::kBusyTimeoutMs);
  std::string mode;
  for (;;) {
    try {
      // The statement lives inside the try block, so it is finalized before the sleep and does not
      // itself stand in the way of the next attempt.
      Stmt s(db, "PRAGMA journal_mode = WAL");
      if (s.step()) mode = s.columnText(0);
      break;
    } catch (const SqlError& e) {
      if (kindOf(e) != SqlKind::Busy || std::chrono::steady_clock::now() > deadline) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // SQLite answers with the mode now in force and raises no error when it cannot change it, so the
  // answer has to be compared.
  if (mode != "wal")
    throw Failure{Error::Io, "cannot use write-ahead logging (journal mode " + mode + ")"};
}

// Brings a fresh connection to a usable state. The order matters: connection settings first, then
// a look at the file, then the refusals, and after those the steps that write.
void prepareFile(Db& db, const fs::path& file) {
  db.setBusyTimeout(Store::kBusyTimeoutMs);
  db.setDefensive();
  db.exec("PRAGMA foreign_keys = ON");
  // In write-ahead mode a commit is atomic without a flush to disk of its
  // own; a power loss may take the last changes, as with the Windows
  // registry's lazy flush, but never leaves one half-written. Flushing every
  // commit made each write wait for all the disk's other pending data.
  db.exec("PRAGMA synchronous = NORMAL");
  FileState state;
  {
    // One snapshot: another process may be creating the schema meanwhile.
    Transaction read(db, false);
    state = inspect(db);
    // Ends the read before switchToWal(), since the journal mode cannot be switched to WAL inside
    // a transaction.
    read.commit();
  }
  refuse(file, state);
  if (state == FileState::Empty) {
    // A new file goes to write-ahead mode first, so that making its schema
    // needs no rollback journal either.
    switchToWal(db);
    Transaction txn(db, true);
    // Between the first look and this write lock another process may have made the schema. Then
    // the state is now Ours, kSchema is skipped and the empty transaction commits.
    state = inspect(db);  // another process may have been first
    refuse(file, state);
    if (state == FileState::Empty) db.exec(kSchema);
    txn.commit();
    return;
  }
  // Checked before the switch, because going to write-ahead mode writes to the file and a damaged
  // one must stay as it was.
  checkIntegrity(db, file);
  switchToWal(db);
}

// Turns a bad path into a Failure, so call it where run() can catch it.
Parts parse(std::string_view key) {
  auto parts = splitKeyPath(key);
  if (!parts) throw Failure{parts.error(), parts.errorText()};
  return std::move(parts.value());
}

void checkName(std::string_view name) {
  if (Status s = checkValueName(name); !s) throw Failure{s.error(), s.text()};
}

// Looks up the folded name, the same form createKeyIn() stores; the unique index on (parent, fold)
// allows one match at most.
std::optional<std::int64_t> findChild(Db& db, std::int64_t parent, std::string_view name) {
  Stmt s(db, "SELECT id FROM reg_key WHERE parent = ?1 AND fold = ?2");
  s.bind(1, parent).bindText(2, foldCase(name));
  if (!s.step()) return std::nullopt;
  return s.columnInt(0);
}

// Walks down one level per part and stops at the first that is missing. With no parts the loop
// does not run and the root id comes back.
std::optional<std::int64_t> findKey(Db& db, const Parts& parts) {
  std::int64_t id = kRootId;
  for (const auto& part : parts) {
    auto child = findChild(db, id, part);
    if (!child) return std::nullopt;
    id = *child;
  }
  return id;
}

// Texts for people name the key with its hive.
class Namer {
 public:
  // Keeps a reference, so the label must outlive the Namer; run() passes the store's own label_.
  explicit Namer(const std::string& label) : label_(label) {}
  std::string key(const Parts& parts) const {
    std::string path = joinKeyPath(parts);
    if (label_.empty()) return path.empty() ? std::string("the root key") : path;
    return path.empty() ? label_ : label_ + "\\" + path;
  }

 private:
  const std::string& label_;
};

std::int64_t requireKey(Db& db, const Parts& parts, const Namer& namer) {
  auto id = findKey(db, parts);
  if (!id) throw Failure{Error::NotFound, "key " + namer.key(parts) + " does not exist"};
  return *id;
}

// Creates the missing levels and tells whether the last one is new. For A\B\C with A present, A is
// found, B and C are inserted, and the result is true; a second call finds all three and returns
// false, as does the empty path.
bool createKeyIn(Db& db, const Parts& parts) {
  std::int64_t id = kRootId;
  bool created = false;
  for (const auto& part : parts) {
    if (auto child = findChild(db, id, part)) {
      id = *child;
      created = false;
      continue;
    }
    Stmt s(db, "INSERT INTO reg_key(parent, name, fold) VALUES(?1, ?2, ?3)");
    s.bind(1, id).bindText(2, part).bindText(3, foldCase(part));
    s.step();
    // Must follow the insert directly: the new row's id is the parent for the next part.
    id = db.lastInsertId();
    created = true;
  }
  return created;
}

void deleteKeyIn(Db& db, const Parts& parts, bool missingOk, const Namer& namer) {
  if (parts.empty())
    throw Failure{Error::InvalidArgument,
                  "the root key " + namer.key(parts) + " cannot be deleted"};
  auto id = findKey(db, parts);
  if (!id) {
    if (missingOk) return;
    throw Failure{Error::NotFound, "key " + namer.key(parts) + " does not exist"};
  }
  // Collects the key's id and those of all its descendants: it starts with ?1 and keeps adding
  // rows whose parent is already in the tree.
  static constexpr const char* kTree =
      "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
      "SELECT k.id FROM reg_key k JOIN tree ON k.parent = tree.id) ";
  // Values go first, while the key rows that the walk follows are still there.
  Stmt values(db, std::string(kTree) + "DELETE FROM reg_value WHERE key IN tree");
  values.bind(1, *id).step();
  Stmt keys(db, std::string(kTree) + "DELETE FROM reg_key WHERE id IN tree");
  keys.bind(1, *id).step();
}

// Does not create the key: a missing one is NotFound, so in a list of changes its createKey has to
// come earlier.
void writeValueIn(Db& db, const Parts& parts, std::string_view name, const Value& value,
                  const Namer& namer) {
  checkName(name);
  std::int64_t key = requireKey(db, parts, namer);
  // The upsert keeps the row, so the value keeps its place and its spelling.
  Stmt s(db,
         "INSERT INTO reg_value(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
         "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
  s.bind(1, key).bindText(2, name).bindText(3, foldCase(name));
  s.bind(4, static_cast<std::int64_t>(value.type)).bindBlob(5, value.data);
  s.step();
}

void deleteValueIn(Db& db, const Parts& parts, std::string_view name, bool missingOk,
                   const Namer& namer) {
  checkName(name);
  auto key = findKey(db, parts);
  if (!key) {
    if (missingOk) return;
    throw Failure{Error::NotFound, "key " + namer.key(parts) + " does not exist"};
  }
  Stmt s(db, "DELETE FROM reg_value WHERE key = ?1 AND fold = ?2");
  s.bind(1, *key).bindText(2, foldCase(name)).step();
  // changes() counts the rows of the DELETE just run, so 0 means that no value had this folded
  // name.
  if (db.changes() == 0 && !missingOk)
    throw Failure{Error::NotFound,
                  "value '" + std::string(name) + "' does not exist in key " + namer.key(parts)};
}

// Runs inside the caller's transaction, so each change sees the effect of those before it, and a
// throw undoes them all.
void applyIn(Db& db, const Change& c, const Namer& namer) {
  Parts parts = parse(c.key);
  switch (c.kind) {
    case Change::Kind::CreateKey:
      createKeyIn(db, parts);
      return;
    case Change::Kind::DeleteKey:
      deleteKeyIn(db, parts, c.missingOk, namer);
      return;
    case Change::Kind::WriteValue:
      writeValueIn(db, parts, c.name, c.value, namer);
      return;
    case Change::Kind::DeleteValue:
      deleteValueIn(db, parts, c.name, c.missingOk, namer);
      return;
  }
}

// The name becomes a file name under HKCU. A slash would lead into another folder, as "a/b" would
// give b.db in a folder a, and a NUL would cut the path short.
bool validUserName(const std::string& user) {
  return !user.empty() && user != "." && user != ".." && user.find('/') == std::string::npos &&
         user.find('\0') == std::string::npos;
}

}  // namespace

// The four makers fill the fields that applyIn() reads for their kind and leave the others at
// their defaults.
Change Change::createKey(std::string key) {
  Change c;
  c.kind = Kind::CreateKey;
  c.key = std::move(key);
  return c;
}

Change Change::deleteKey(std::string key, bool missingOk) {
  Change c;
  c.kind = Kind::DeleteKey;
  c.key = std::move(key);
  c.missingOk = missingOk;
  return c;
}

Change Change::writeValue(std::string key, std::string name, Value value) {
  Change c;
  c.kind = Kind::WriteValue;
  c.key = std::move(key);
  c.name = std::move(name);
  c.value = std::move(value);
  return c;
}

Change Change::deleteValue(std::string key, std::string name, bool missingOk) {
  Change c;
  c.kind = Kind::DeleteValue;
  c.key = std::move(key);
  c.name = std::move(name);
  c.missingOk = missingOk;
  return c;
}

Store::Store(fs::path file, std::string label, std::unique_ptr<Db> db)
    : file_(std::move(file)), label_(std::move(label)), db_(std::move(db)) {}

Store::~Store() = default;

// Gives the path of the hive's file and makes the folders for it; the file itself is made when the
// store is opened.
Result<fs::path> Store::hiveFile(Hive hive) {
  std::error_code ec;
  fs::path folder = machineRoot() / "registry";
  if (!fs::exists(folder, ec)) {
    fs::create_directories(folder, ec);
    // Settings of every user live here; keep others out.
    ::chmod(folder.c_str(), S_IRWXU);
  }
  if (hive == Hive::LocalMachine) return folder / "HKLM.db";
  std::string user = machineUserName();
  if (!validUserName(user))
    return Status(Error::InvalidArgument,
                  "no usable user name for HKEY_CURRENT_USER ('" + user + "'); set STANDIN_USER");
  folder /= "HKCU";
  fs::create_directories(folder, ec);
  return folder / (user + ".db");
}

// The connection belongs to the unique_ptr from the start, so it is closed again if prepareFile()
// throws.
Result<std::shared_ptr<Store>> Store::openLabelled(const fs::path& file, std::string label) {
  try {
    auto db = std::make_unique<Db>(file);
    prepareFile(*db, file);
    return std::shared_ptr<Store>(new Store(file, std::move(label), std::move(db)));
  } catch (const SqlError& e) {
    return statusFor(file, e);
  } catch (const Failure& f) {
    return Status(f.error, f.text);
  } catch (const std::bad_alloc&) {
    return Status(Error::Io, "out of memory");
  }
}

Result<std::shared_ptr<Store>> Store::openFile(const fs::path& file) {
  return openLabelled(file, std::string());
}

Result<std::shared_ptr<Store>> Store::open(Hive hive) {
  auto file = hiveFile(hive);
  if (!file) return file.status();
  // One connection per file and process. A connection must not cross a
  // fork (its locks stay with the parent), hence the process id.
  struct Entry {
    fs::path file;
    pid_t pid;
    // Weak, so that the cache does not keep a store open: it closes when its last user lets go,
    // and the entry is dropped at a later open().
    std::weak_ptr<Store> store;
  };
  static std::mutex cacheMutex;
  static std::vector<Entry> cache;  // guarded by cacheMutex
  const pid_t pid = ::getpid();
  {
    std::scoped_lock lock(cacheMutex);
    std::erase_if(cache, [](const Entry& e) { return e.store.expired(); });
    for (const auto& e : cache)
      if (e.pid == pid && e.file == file.value())
        if (auto store = e.store.lock()) return store;
  }
  // Opened outside the lock: opening may wait for other processes.
  auto opened = openLabelled(file.value(), hiveName(hive));
  if (!opened) return opened;
  std::scoped_lock lock(cacheMutex);
  // Another thread may have opened the same file meanwhile. Its store wins, and ours is closed on
  // return, after the lock is released, because opened was declared before lock.
  for (const auto& e : cache)
    if (e.pid == pid && e.file == file.value())
      if (auto store = e.store.lock()) return store;
  cache.push_back({file.value(), pid, opened.value()});
  return opened;
}

template <class T, class Body>
Result<T> Store::run(bool write, Body&& body) {
  std::scoped_lock lock(mutex_);
  try {
    // Lives inside the try block: on a throw it rolls back before the handler builds the Status,
    // with the mutex still held. The body's statements are gone by the time commit() runs.
    Transaction txn(*db_, write);
    T result = body(*db_, Namer(label_));
    txn.commit();
    return Result<T>(std::move(result));
  } catch (const SqlError& e) {
    return statusFor(file_, e);
  } catch (const Failure& f) {
    return Status(f.error, f.text);
  } catch (const std::bad_alloc&) {
    return Status(Error::Io, "out of memory");
  }
}

Result<bool> Store::createKey(std::string_view key) {
  // The key is parsed inside the lambda, because a Failure thrown outside run() would reach the
  // caller as an exception.
  return run<bool>(true, [&](Db& db, const Namer&) { return createKeyIn(db, parse(key)); });
}

Result<bool> Store::keyExists(std::string_view key) {
  return run<bool>(false,
                   [&](Db& db, const Namer&) { return findKey(db, parse(key)).has_value(); });
}

Status Store::deleteKey(std::string_view key) {
  // run() needs a result type, so the body returns a dummy true and status() keeps just the
  // outcome.
  return run<bool>(true,
                   [&](Db& db, const Namer& namer) {
                     deleteKeyIn(db, parse(key), false, namer);
                     return true;
                   })
      .status();
}

Result<Value> Store::readValue(std::string_view key, std::string_view name) {
  return run<Value>(false, [&](Db& db, const Namer& namer) {
    Parts parts = parse(key);
    checkName(name);
    std::int64_t id = requireKey(db, parts, namer);
    Stmt s(db, "SELECT type, data FROM reg_value WHERE key = ?1 AND fold = ?2");
    s.bind(1, id).bindText(2, foldCase(name));
    if (!s.step())
      throw Failure{Error::NotFound,
                    "value '" + std::string(name) + "' does not exist in key " + namer.key(parts)};
    // The type code is cast as stored, so a code without a name in ValueType comes back unchanged.
    return Value{static_cast<ValueType>(s.columnInt(0)), s.columnBlob(1)};
  });
}

Status Store::writeValue(std::string_view key, std::string_view name, const Value& value) {
  return run<bool>(true,
                   [&](Db& db, const Namer& namer) {
                     writeValueIn(db, parse(key), name, value, namer);
                     return true;
                   })
      .status();
}

Status Store::deleteValue(std::string_view key, std::string_view name) {
  return run<bool>(true,
                   [&](Db& db, const Namer& namer) {
                     deleteValueIn(db, parse(key), name, false, namer);
                     return true;
                   })
      .status();
}

Result<std::vector<std::string>> Store::subKeys(std::string_view key) {
  return run<std::vector<std::string>>(false, [&](Db& db, const Namer& namer) {
    std::int64_t id = requireKey(db, parse(key), namer);
    // A new row gets an id above the highest in use, so this is the order of creation, not of the
    // alphabet.
    Stmt s(db, "SELECT name FROM reg_key WHERE parent = ?1 ORDER BY id");
    s.bind(1, id);
    std::vector<std::string> names;
    while (s.step()) names.push_back(s.columnText(0));
    return names;
  });
}

Result<std::vector<NamedValue>> Store::values(std::string_view key) {
  return run<std::vector<NamedValue>>(false, [&](Db& db, const Namer& namer) {
    std::int64_t id = requireKey(db, parse(key), namer);
    Stmt s(db, "SELECT name, type, data FROM reg_value WHERE key = ?1 ORDER BY id");
    s.bind(1, id);
    std::vector<NamedValue> values;
    while (s.step())
      values.push_back(
          {s.columnText(0), Value{static_cast<ValueType>(s.columnInt(1)), s.columnBlob(2)}});
    return values;
  });
}

Status Store::apply(const std::vector<Change>& changes) {
  return run<bool>(true,
                   [&](Db& db, const Namer& namer) {
                     // One transaction for the whole list: if the third of five changes fails, the
                     // first two are rolled back and the last two are not tried.
                     for (const auto& c : changes) applyIn(db, c, namer);
                     return true;
                   })
      .status();
}

}  // namespace platform::registry
