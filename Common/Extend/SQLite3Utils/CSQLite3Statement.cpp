/*
 * Wraps a prepared statement for repeated runs. Parameters are bound, then execUpdate steps once
 * and resets the statement so it can run again; sqlite3_reset keeps the bindings. Errors are
 * thrown as CSQLite3Exception pointers. After finalize the statement is null: binds and execUpdate
 * throw, while reset and finalize return SQLITE_OK.
 */
#include "Common/Extend/SQLite3Utils/CSQLite3Statement.h"
#include "Common/Extend/SQLite3Utils/ConnectionHold.h"

#include "Common/Extend/SQLite3Utils/CSQLite3Exception.h"

namespace {
const char16_t* LastError(sqlite3* db) { return static_cast<const char16_t*>(sqlite3_errmsg16(db)); }
}  // namespace

CSQLite3Statement::CSQLite3Statement(sqlite3* db, sqlite3_stmt* statement)
    : db_(db), statement_(statement) {}

CSQLite3Statement::~CSQLite3Statement() {
  try {
    finalize();
  } catch (CSQLite3Exception* e) {
    e->release();
  }
}

int CSQLite3Statement::addRef() { return ++refCount_; }

int CSQLite3Statement::release() {
  if (refCount_ == 1) {
    delete this;
    return 0;
  }
  return --refCount_;
}

void CSQLite3Statement::checkStatement() const {
  if (statement_ == nullptr) ThrowDBError(CPPSQLITE_ERROR, u"Null Virtual Machine pointer");
}

int CSQLite3Statement::checkBinding(int result, const char16_t* message) const {
  if (result != SQLITE_OK) ThrowDBError(result, message);
  return 0;
}

int CSQLite3Statement::execUpdate() {
  if (db_ == nullptr) ThrowDBError(CPPSQLITE_ERROR, u"Database not open");
  checkStatement();
  const ConnectionHold hold(db_);
  // Only SQLITE_DONE counts as success. The change count is read before the reset and returned.
  if (sqlite3_step(statement_) == SQLITE_DONE) {
    const int changes = sqlite3_changes(db_);
    const int resetResult = sqlite3_reset(statement_);
    if (resetResult != SQLITE_OK) ThrowDBError(resetResult, LastError(db_));
    return changes;
  }
  // After a failed step, sqlite3_reset returns that step's error, and that is the code thrown.
  const int resetResult = sqlite3_reset(statement_);
  ThrowDBError(resetResult, LastError(db_));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may be freed right after.
// Parameter indexes start at 1.
int CSQLite3Statement::bindBlob(int index, const void* data, int length) {
  checkStatement();
  return checkBinding(sqlite3_bind_blob(statement_, index, data, length, SQLITE_TRANSIENT),
                      u"Error binding blob param");
}

int CSQLite3Statement::bindDouble(int index, double value) {
  checkStatement();
  return checkBinding(sqlite3_bind_double(statement_, index, value), u"Error binding double param");
}

int CSQLite3Statement::bindInt(int index, int value) {
  checkStatement();
  return checkBinding(sqlite3_bind_int(statement_, index, value), u"Error binding int param");
}

int CSQLite3Statement::bindInt64(int index, std::int64_t value) {
  checkStatement();
  return checkBinding(sqlite3_bind_int64(statement_, index, value), u"Error binding int64 param");
}

int CSQLite3Statement::bindText(int index, const char16_t* text) {
  checkStatement();
  // A length of -1 reads the text up to its zero terminator. SQLITE_TRANSIENT copies it.
  return checkBinding(sqlite3_bind_text16(statement_, index, text, -1, SQLITE_TRANSIENT),
                      u"Error binding string param");
}

int CSQLite3Statement::bindNull(int index) {
  checkStatement();
  return checkBinding(sqlite3_bind_null(statement_, index), u"Error binding NULL param");
}

int CSQLite3Statement::reset() {
  if (statement_ == nullptr) return SQLITE_OK;
  const ConnectionHold hold(db_);
  const int result = sqlite3_reset(statement_);
  if (result != SQLITE_OK) ThrowDBError(result, LastError(db_));
  return result;
}

int CSQLite3Statement::finalize() {
  if (statement_ == nullptr) return SQLITE_OK;
  const ConnectionHold hold(db_);
  const int result = sqlite3_finalize(statement_);
  statement_ = nullptr;
  if (result != SQLITE_OK) ThrowDBError(result, LastError(db_));
  return result;
}
