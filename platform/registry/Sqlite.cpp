/*
 * Wraps a SQLite connection and its prepared statements in objects that release them, and turns
 * failing result codes into a thrown SqlError. Statements report through their connection's
 * fail(), which adds SQLite's message and the system errno; kindOf() then sorts such an error into
 * the few kinds a caller has to tell apart. A statement is bound, stepped until step() returns
 * false, and reset before it is bound again.
 */
#include "registry/Sqlite.h"

#include <sqlite3.h>

#include <cerrno>

namespace platform::registry::detail {

SqlKind kindOf(const SqlError& error) {
  // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
  // 0xFF is 5, SQLITE_BUSY.
  switch (error.code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return SqlKind::Busy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return SqlKind::Damaged;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return SqlKind::Denied;
    case SQLITE_CANTOPEN:
      // SQLite gives this code for many causes; only errno tells a refused file from, say, a
      // missing folder.
      return error.systemErrno == EACCES || error.systemErrno == EPERM ? SqlKind::Denied
                                                                       : SqlKind::Other;
    default:
      return SqlKind::Other;
  }
}

Db::Db(const std::filesystem::path& file) {
  // NOMUTEX leaves out SQLite's own lock on the connection, so callers must not use one Db from
  // two threads at once.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
  if (db_ != nullptr) sqlite3_extended_result_codes(db_, 1);
  if (rc != SQLITE_OK) {
    // The destructor does not run for a constructor that throws.
    SqlError error{rc, db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc),
                   db_ != nullptr ? sqlite3_system_errno(db_) : 0};
    // A failed open can still hand back a connection that must be closed. The error is filled in
    // before this, as the message belongs to the connection.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw error;
  }
}

Db::~Db() { sqlite3_close_v2(db_); }

// Reads message and errno at once, before another call on the connection replaces them. It always
// throws, which is why step() needs no return after it.
void Db::fail(int code) const {
  std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  int sys = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
  throw SqlError{code, std::move(message), sys};
}

void Db::setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

void Db::setDefensive() {
  int rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  if (rc != SQLITE_OK) fail(rc);
}

// Runs one or several statements separated by semicolons; any rows they give are dropped.
void Db::exec(const char* sql) {
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(rc);
}

// For places that no exception may leave. It replaces the connection's current message, so an
// earlier error must have been captured before.
bool Db::execNoThrow(const char* sql) noexcept {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Belongs to the connection, not to a statement, so read it before the next insert.
std::int64_t Db::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int Db::changes() const { return sqlite3_changes(db_); }

// The length is passed, so sql needs no closing NUL; only the first statement in it is compiled.
// After a failed prepare stmt_ is null and nothing is left to free.
Stmt::Stmt(Db& db, std::string_view sql) : db_(db) {
  int rc =
      sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) db_.fail(rc);
}

Stmt::~Stmt() { sqlite3_finalize(stmt_); }

// Parameters count from 1, while the columns read below count from 0.
Stmt& Stmt::bind(int index, std::int64_t number) {
  int rc = sqlite3_bind_int64(stmt_, index, number);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before step().
Stmt& Stmt::bindText(int index, std::string_view text) {
  // A null pointer would bind NULL; an empty text must stay an empty text.
  int rc = sqlite3_bind_text(stmt_, index, text.empty() ? "" : text.data(),
                             static_cast<int>(text.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

Stmt& Stmt::bindBlob(int index, const std::vector<std::uint8_t>& bytes) {
  // data() of an empty vector may be null, which would bind NULL instead of a blob of no bytes.
  int rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                         : sqlite3_bind_blob(stmt_, index, bytes.data(),
                                             static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) db_.fail(rc);
  return *this;
}

bool Stmt::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_.fail(rc);
}

// Clearing the bindings sets each parameter to NULL, so no value carries over from the last run.
// The result of sqlite3_reset only repeats an error step() has already thrown.
void Stmt::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t Stmt::columnInt(int index) const { return sqlite3_column_int64(stmt_, index); }

std::string Stmt::columnText(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  // Asked for after the text, since fetching the text may convert the value and change its size.
  // The explicit size also keeps NULs inside the text.
  int size = sqlite3_column_bytes(stmt_, index);
  return text != nullptr ? std::string(text, static_cast<size_t>(size)) : std::string();
}

std::vector<std::uint8_t> Stmt::columnBlob(int index) const {
  const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
  int size = sqlite3_column_bytes(stmt_, index);
  // SQLite gives a null pointer for an empty blob too, so NULL and empty both come back as an
  // empty vector.
  if (blob == nullptr || size <= 0) return {};
  return std::vector<std::uint8_t>(blob, blob + size);
}

}  // namespace platform::registry::detail
