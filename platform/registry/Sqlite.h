#pragma once
// Internal to the registry store: the one place that calls SQLite. RAII
// owners of a connection and a statement; a failing call throws SqlError,
// which the store turns into a Status before it leaves the library.
// Owned by Store; used under Store's mutex only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::registry::detail {

struct SqlError {
  int code;  // extended SQLite result code
  std::string message;
  int systemErrno;  // errno of the last failing system call, 0 if none
};

// What a failure means for the caller.
enum class SqlKind { Busy, Damaged, Denied, Other };
SqlKind kindOf(const SqlError& error);

class Db {
 public:
  // Opens (creating if missing) the file read-write with extended result codes.
  explicit Db(const std::filesystem::path& file);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void setBusyTimeout(int milliseconds);
  // Refuses statements that could corrupt the file (writable schema and the like).
  void setDefensive();
  void exec(const char* sql);
  // exec() that reports only through its result, for ROLLBACK in destructors.
  bool execNoThrow(const char* sql) noexcept;
  std::int64_t lastInsertId() const;
  int changes() const;
  sqlite3* handle() const { return db_; }
  [[noreturn]] void fail(int code) const;

 private:
  sqlite3* db_ = nullptr;
};

class Stmt {
 public:
  Stmt(Db& db, std::string_view sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& bind(int index, std::int64_t number);
  Stmt& bindText(int index, std::string_view text);
  // An empty blob is bound as a zero-length blob, never as NULL.
  Stmt& bindBlob(int index, const std::vector<std::uint8_t>& bytes);
  // True while there is a row; false when done.
  bool step();
  void reset();

  std::int64_t columnInt(int index) const;
  std::string columnText(int index) const;
  std::vector<std::uint8_t> columnBlob(int index) const;

 private:
  Db& db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace platform::registry::detail
