/*
 * Wraps one SQLite connection on a keyed file. The constructor opens the file, keys it and proves
 * the key with a first read. The other methods run SQL and counts, and turn every unexpected
 * result into a DatabaseError whose kind ErrorKindOf derives from the result code. The busy
 * timeout set at open applies to every later statement, so a lock becomes kLocked only after that
 * wait. Table names built into SQL text go through QuoteIdentifier.
 */
#include "cli/keyed_database.h"

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "hostapi/import_terms.h"

DatabaseError::Kind ErrorKindOf(int result) {
  // Masks to the primary code because extended result codes are switched on at open; for example
  // SQLITE_BUSY_SNAPSHOT & 0xFF is SQLITE_BUSY.
  switch (result & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return DatabaseError::Kind::kLocked;
    case SQLITE_NOTADB:
      return DatabaseError::Kind::kNotDatabase;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return DatabaseError::Kind::kReadOnly;
    default:
      return DatabaseError::Kind::kOther;
  }
}

KeyedDatabase::KeyedDatabase(const std::string& path, const std::string& key, bool create)
    : KeyedDatabase(path, key, create ? OpenMode::kCreate : OpenMode::kReadWrite) {}

// Only a read-only open that fails with a kReadOnly kind is retried, once, read-write. Every other
// failure, and any failure of the retry, propagates to the caller.
KeyedDatabase::KeyedDatabase(const std::string& path, const std::string& key, OpenMode mode) : path_(path) {
  try {
    open(mode, key);
  } catch (const DatabaseError& e) {
    // A read-only connection cannot roll back the journal a killed writer
    // left; any writer would, so this reader may too.
    if (mode != OpenMode::kReadOnly || e.kind() != DatabaseError::Kind::kReadOnly) throw;
    open(OpenMode::kReadWrite, key);
  }
}

void KeyedDatabase::open(OpenMode mode, const std::string& key) {
  const int flags = mode == OpenMode::kReadOnly    ? SQLITE_OPEN_READONLY
                    : mode == OpenMode::kReadWrite ? SQLITE_OPEN_READWRITE
                                                   : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int opened = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
  if (opened != SQLITE_OK) {
    // When sqlite3_open_v2 failed without making a handle, only the result code's text is
    // available; otherwise the handle carries the message. sqlite3_close accepts a null handle.
    const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError("cannot open " + path_ + ": " + reason, ErrorKindOf(opened));
  }
  sqlite3_extended_result_codes(db_, 1);
  // Set before keying, so the first read below already waits out a lock instead of failing at
  // once.
  sqlite3_busy_timeout(db_, ImportBusyTimeoutMs());
  // The length is passed explicitly, so the whole key string is used, including any zero bytes.
  sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
  // The key is only tried on the first read.
  const int read = sqlite3_exec(db_, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
  if (read == SQLITE_OK) return;
  // A wrong key and a file that is no database both come back as NOTADB, so the message cannot
  // tell them apart. A lock on this first read maps to kLocked.
  const DatabaseError::Kind kind = ErrorKindOf(read);
  const std::string reason = kind == DatabaseError::Kind::kLocked ? "the file is locked by another program"
                             : kind == DatabaseError::Kind::kNotDatabase
                                 ? "not a database, or the passphrase does not match"
                                 : sqlite3_errmsg(db_);
  // A constructor that throws never runs the destructor, so open closes and clears the handle
  // itself on each failure path.
  sqlite3_close(db_);
  db_ = nullptr;
  throw DatabaseError("cannot read " + path_ + ": " + reason, kind);
}

KeyedDatabase::~KeyedDatabase() { sqlite3_close(db_); }

// Reports how SQLite actually opened the file: a read-write request can still yield a read-only
// connection.
bool KeyedDatabase::readOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

void KeyedDatabase::check(int result, int expected, const char* what) const {
  if (result != expected)
    throw DatabaseError(path_ + ": " + what + ": " + sqlite3_errmsg(db_), ErrorKindOf(result));
}

void KeyedDatabase::exec(const std::string& sql) {
  char* error = nullptr;
  // sqlite3_exec's own message is preferred and must be released with sqlite3_free. sqlite3_errmsg
  // is the fallback when none was allocated.
  const int result = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  if (result != SQLITE_OK) {
    const std::string reason = error != nullptr ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw DatabaseError(path_ + ": " + reason, ErrorKindOf(result));
  }
}

bool KeyedDatabase::hasTable(const std::string& table) {
  sqlite3_stmt* statement = nullptr;
  check(sqlite3_prepare_v2(db_, "select count(*) from sqlite_master where type = 'table' and name = ?", -1,
                           &statement, nullptr),
        SQLITE_OK, "looking up a table");
  // SQLITE_TRANSIENT makes SQLite copy the name, so the binding does not depend on the string's
  // lifetime.
  sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  // A step that does not return a row counts as not found rather than throwing.
  const bool found = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) > 0;
  sqlite3_finalize(statement);
  return found;
}

std::optional<long long> KeyedDatabase::countRows(const std::string& table) {
  // Checking first turns a missing table into nullopt instead of a prepare error.
  if (!hasTable(table)) return std::nullopt;
  return queryCount("select count(*) from " + QuoteIdentifier(table));
}

long long KeyedDatabase::queryCount(const std::string& sql, const std::vector<int>& values, const char* what) {
  sqlite3_stmt* statement = nullptr;
  check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK, what);
  // Parameters are bound by position starting at 1, matching the ? marks left to right.
  for (std::size_t i = 0; i < values.size(); ++i) sqlite3_bind_int(statement, static_cast<int>(i + 1), values[i]);
  const int stepped = sqlite3_step(statement);
  // The count is read and the statement finalized before the step's result is checked, so the
  // statement is freed even when check throws. A failed step yields 0 but never returns it.
  const long long count = stepped == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
  sqlite3_finalize(statement);
  check(stepped, SQLITE_ROW, what);
  return count;
}

// Wraps the name in double quotes and doubles each embedded one: a"b becomes "a""b".
std::string QuoteIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}
