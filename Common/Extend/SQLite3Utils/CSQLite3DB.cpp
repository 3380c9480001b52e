/*
 * Implements the SQLite connection: it opens a file, runs update and query SQL, counts nested
 * transactions and hands out recordsets and prepared statements. Most failures become a heap
 * CSQLite3Exception thrown by pointer through ThrowDBError, and the catcher must release it. All
 * SQL is prepared through compile. runStatement and execQuery prepare again when SQLite reports
 * SQLITE_SCHEMA, up to kSchemaRetries extra passes. transactionDepth_ is read and written only
 * under the critical section. open must succeed before the other calls, and close commits any
 * pending transaction before it ends the handle.
 */
#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/ConnectionHold.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "Common/Extend/SQLite3Utils/CSQLite3Exception.h"
#include "Common/Extend/SQLite3Utils/CSQLite3Query.h"
#include "Common/Extend/SQLite3Utils/CSQLite3Statement.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"

namespace {

// How often a statement is prepared again after SQLITE_SCHEMA before the error stands.
constexpr int kSchemaRetries = 4;

// sqlite3_errmsg16 gives its text as void; the cast only gives that native-order UTF-16 text the
// char16_t type.
const char16_t* LastError(sqlite3* db) { return static_cast<const char16_t*>(sqlite3_errmsg16(db)); }

// Reports the failed lock allocation to debug output and a message box; the constructor then
// leaves lock_ null and the object is still built.
void ReportLockAllocationFailure() {
  char report[1024];
  std::memset(report, 0, sizeof report);
  std::snprintf(report, sizeof report - 1,
                "Memory Allocate Failure Module=DAvu, File=%s, Line=%d, FunctionName=%s\n",
                "..\\..\\Common\\Extend\\SQLite3Utils", 170, "CSQLite3DB");
  OutputDebugStringA(report);
  MessageBoxA(nullptr, "CSQLite3DB Module Memory Allocate Failure\n", "memory error", MB_OK);
}

// Parses the leading decimal number of a text the way _wtoi does.
int WideToInt(const char16_t* text) {
  // A null text reads as 0, the same as a text with no digits.
  if (text == nullptr) return 0;
  while (*text == u' ' || (*text >= u'\t' && *text <= u'\r')) ++text;
  bool negative = false;
  // Only one sign is taken, so "--5" and "+-5" both read as 0.
  if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
  long long value = 0;
  while (*text >= u'0' && *text <= u'9') {
    value = value * 10 + (*text++ - u'0');
    // Caps the magnitude at 2^31 so that no digit string can overflow long long; "-2147483648"
    // gives 2147483648, which is negated to INT_MIN exactly.
    if (value > 0x7FFFFFFFLL) value = 0x80000000LL;
  }
  value = negative ? -value : value;
  // A positive value past INT_MAX saturates: "99999999999" is capped at 2^31 by the loop and then
  // at 2147483647 here.
  if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
  return static_cast<int>(value);
}

}  // namespace

// nothrow new returns null when allocation fails; the new object starts at one reference, which
// the caller owns.
IDBConnection* CreateDBConnection() { return new (std::nothrow) CSQLite3DB(); }

CSQLite3DB::CSQLite3DB() {
  lock_ = new (std::nothrow) CRITICAL_SECTION;
  if (lock_ == nullptr) {
    ReportLockAllocationFailure();
    return;
  }
  InitializeCriticalSection(lock_);
}

// A destructor must not throw, so an error from close (a refused commit or close) is caught and
// its exception object released here.
CSQLite3DB::~CSQLite3DB() {
  try {
    close();
  } catch (CSQLite3Exception* e) {
    e->release();
  }
  if (lock_ != nullptr) {
    DeleteCriticalSection(lock_);
    delete lock_;
    lock_ = nullptr;
  }
}

int CSQLite3DB::addRef() { return ++refCount_; }

// A count of 1 means the caller holds the last reference, so the object deletes itself and returns
// 0. The protected destructor leaves release as the only way to delete it.
int CSQLite3DB::release() {
  if (refCount_ == 1) {
    delete this;
    return 0;
  }
  return --refCount_;
}

void CSQLite3DB::checkOpen() const {
  if (db_ == nullptr) ThrowDBError(CPPSQLITE_ERROR, u"Database not open");
}

void CSQLite3DB::open(const char16_t* path, Threads threads) {
  int result = SQLITE_OK;
  // kShared uses the library's default threading mode. The other branch opens with
  // SQLITE_OPEN_NOMUTEX, so ConnectionHold finds no mutex to lock.
  if (threads == Threads::kShared) {
    result = sqlite3_open16(path, &db_);
  } else {
    result = sqlite3_open_v2(Utf16ToUtf8(path).c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // As the UTF-16 open makes a new file; an existing one keeps its own
    // encoding (this reads nothing, so it comes before the key).
    if (result == SQLITE_OK) result = sqlite3_exec(db_, "pragma encoding = 'UTF-16'", nullptr, nullptr, nullptr);
  }
  // db_ stays set even after a failed open, so LastError can read that handle's message and close
  // can end it.
  if (result != SQLITE_OK) ThrowDBError(result, LastError(db_));
  // Applies the stored timeout, so a setBusyTimeout made before open takes effect here.
  sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

void CSQLite3DB::setBusyTimeout(int milliseconds) {
  busyTimeoutMs_ = milliseconds;
  if (db_ != nullptr) sqlite3_busy_timeout(db_, milliseconds);
}

// If the commit throws, or sqlite3_close fails (for example while statements are still
// unfinalized), db_ stays set and a later close can try again.
void CSQLite3DB::close() {
  if (db_ == nullptr) return;
  commitPending();
  const int result = sqlite3_close(db_);
  if (result != SQLITE_OK) ThrowDBError(result, LastError(db_));
  db_ = nullptr;
  // A transaction whose commit SQLite refused ended with the handle.
  CriticalSectionLock guard(lock_);
  // The depth is reset under the lock because transaction and commitPending read it under the same
  // lock.
  transactionDepth_ = 0;
}

int CSQLite3DB::runStatement(const char16_t* sql, int& stepResult) {
  int finalizeResult = SQLITE_OK;
  // Passes run from 0 to kSchemaRetries, so at most five prepares. A failed prepare throws from
  // compile and leaves the loop.
  for (int pass = 0; pass <= kSchemaRetries; ++pass) {
    sqlite3_stmt* statement = compile(sql);
    stepResult = sqlite3_step(statement);
    finalizeResult = sqlite3_finalize(statement);
    // Only SQLITE_SCHEMA prepares again; any other finalize result, including SQLITE_OK, ends the
    // loop.
    if (finalizeResult != SQLITE_SCHEMA) break;
  }
  return finalizeResult;
}

bool CSQLite3DB::forgetTransactionEndedBySQLite() {
  // A nonzero sqlite3_get_autocommit means no transaction is open on the handle. If levels are
  // still counted, SQLite must have ended the transaction itself: for example, depth 2 after a
  // conflict resolved by ROLLBACK becomes 0 and the method returns true.
  if (transactionDepth_ == 0 || sqlite3_get_autocommit(db_) == 0) return false;
  transactionDepth_ = 0;
  return true;
}

int CSQLite3DB::commitPending() {
  CriticalSectionLock guard(lock_);
  // The depth check comes before checkOpen, so with nothing pending this returns 0 even when the
  // file is closed.
  if (transactionDepth_ == 0) return 0;
  checkOpen();
  const ConnectionHold hold(db_);
  // Its work is gone already; committing now would only fail.
  if (forgetTransactionEndedBySQLite()) return SQLITE_ABORT;
  int stepResult = SQLITE_OK;
  // One SQL commit ends every nested level, because only the outermost begin reached SQLite.
  const int result = runStatement(u"commit transaction;", stepResult);
  // Only a step result of SQLITE_ERROR throws. Other failures, such as SQLITE_BUSY, are returned
  // with the depth kept, so the commit can be tried again.
  if (stepResult == SQLITE_ERROR) ThrowDBError(SQLITE_ERROR, LastError(db_));
  if (result == SQLITE_OK) transactionDepth_ = 0;
  return result;
}

// Returns the finalize result, not a count of changed rows. Step failures other than SQLITE_ERROR
// come back as that result instead of being thrown.
int CSQLite3DB::execUpdate(const char16_t* sql) {
  const ConnectionHold hold(db_);
  int stepResult = SQLITE_OK;
  const int result = runStatement(sql, stepResult);
  if (stepResult == SQLITE_ERROR) ThrowDBError(result, LastError(db_));
  return result;
}

// action 0 begins, 1 commits and 2 rolls back. The method returns 0 on success or a no-op and -1
// on a failure or an unknown action. Only the outermost begin and the last commit or rollback
// reach SQLite. For example, begin, begin (depth 2), rollback (depth 1, no SQL) and then commit
// runs a single SQL commit, so the inner rollback undoes nothing.
int CSQLite3DB::transaction(int action) {
  CriticalSectionLock guard(lock_);
  checkOpen();
  const char16_t* sql = nullptr;
  switch (action) {
    case 0: sql = u"begin transaction;"; break;
    case 1: sql = u"commit transaction;"; break;
    case 2: sql = u"rollback;"; break;
    default: return -1;
  }
  // A commit of work SQLite has thrown away fails; a rollback has nothing left to do.
  if (forgetTransactionEndedBySQLite() && action != 0) return action == 1 ? -1 : 0;
  if (action == 0 && transactionDepth_ > 0) {
    ++transactionDepth_;
    return 0;
  }
  if (action != 0) {
    // A commit or rollback with no counted transaction does nothing and returns 0.
    if (transactionDepth_ == 0) return 0;
    if (transactionDepth_ >= 2) {
      --transactionDepth_;
      return 0;
    }
  }
  int result = SQLITE_OK;
  try {
    int stepResult = SQLITE_OK;
    result = runStatement(sql, stepResult);
    if (stepResult == SQLITE_ERROR) result = SQLITE_ERROR;
  } catch (CSQLite3Exception* e) {
    result = e->getErrorCode();
    e->release();
  }
  // On failure the depth is left as it was.
  if (result != SQLITE_OK) return -1;
  transactionDepth_ += action == 0 ? 1 : -1;
  return 0;
}

// Any recordset the caller left in *recordset is released first. The SQL is then prepared and
// stepped once. On SQLITE_ROW or SQLITE_DONE the statement passes to a new CSQLite3Query, which is
// told whether no row exists. Any other result finalizes the statement and retries only on
// SQLITE_SCHEMA.
void CSQLite3DB::execQuery(const char16_t* sql, IDBRecordset** recordset) {
  if (recordset == nullptr) ThrowDBError(CPPSQLITE_ERROR, u"Invalid parameter");
  if (*recordset != nullptr) {
    OutputDebugStringA("IDBConnection::execQuery\xbc\xec\xb2\xe2\xb5\xbdIDBRecordset\xce\xaa\xb7\xc7\xbf\xd5\xd6\xb8\xd5\xeb\r\n");
    (*recordset)->release();
    *recordset = nullptr;
  }
  checkOpen();
  const ConnectionHold hold(db_);
  for (int pass = 0;; ++pass) {
    sqlite3_stmt* statement = compile(sql);
    const int result = sqlite3_step(statement);
    if (result == SQLITE_DONE || result == SQLITE_ROW) {
      *recordset = new CSQLite3Query(db_, statement, result == SQLITE_DONE);
      return;
    }
    const int finalizeResult = sqlite3_finalize(statement);
    // pass counts 0 to kSchemaRetries, so the fifth schema failure is thrown.
    if (finalizeResult != SQLITE_SCHEMA || pass >= kSchemaRetries)
      ThrowDBError(finalizeResult, LastError(db_));
  }
}

// Releases a leftover *statement as execQuery does. Returns the new wrapper, which is also stored
// in *statement, or null when allocation failed.
IDBStatement* CSQLite3DB::compileStatement(const char16_t* sql, IDBStatement** statement) {
  if (statement == nullptr) ThrowDBError(CPPSQLITE_ERROR, u"Invalid parameter");
  if (*statement != nullptr) {
    OutputDebugStringA("IDBConnection::compileStatement\xbc\xec\xb2\xe2\xb5\xbdIDBStatement\xce\xaa\xb7\xc7\xbf\xd5\xd6\xb8\xd5\xeb\r\n");
    (*statement)->release();
    *statement = nullptr;
  }
  checkOpen();
  sqlite3_stmt* compiled = compile(sql);
  *statement = new (std::nothrow) CSQLite3Statement(db_, compiled);
  // Without a wrapper to own it, the prepared statement is finalized here so that it is not left
  // open.
  if (*statement == nullptr) sqlite3_finalize(compiled);
  return *statement;
}

// Reads the first column of the first row through WideToInt: "42abc" gives 42, and a NULL value (a
// null text) gives 0. With no row or no column it releases the recordset and throws.
int CSQLite3DB::queryScalar(const char16_t* sql) {
  IDBRecordset* recordset = nullptr;
  execQuery(sql, &recordset);
  if (recordset != nullptr && !recordset->isEof() && recordset->getFieldCount() >= 1) {
    const int value = WideToInt(recordset->getValue(0));
    recordset->release();
    return value;
  }
  if (recordset != nullptr) recordset->release();
  ThrowDBError(CPPSQLITE_ERROR, u"Invalid scalar query");
}

bool CSQLite3DB::hasTable(const char16_t* name) {
  // The name travels as a bound value: any length, nothing spliced into SQL.
  const ConnectionHold hold(db_);
  sqlite3_stmt* statement =
      compile(u"select count(*) from sqlite_master where type='table' and name=?");
  // A null name binds the empty text. SQLITE_TRANSIENT makes SQLite copy the text before the call
  // returns.
  sqlite3_bind_text16(statement, 1, name ? name : u"", -1, SQLITE_TRANSIENT);
  const int result = sqlite3_step(statement);
  // The count is read before finalize, which frees the statement.
  const int count = result == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
  const int finalizeResult = sqlite3_finalize(statement);
  // On failure the code comes from finalize, which reports the step's error.
  if (result != SQLITE_ROW) ThrowDBError(finalizeResult, LastError(db_));
  return count > 0;
}

// Checks that the file is open, then prepares sql up to its zero terminator (-1). The tail is not
// asked for, so only the first statement in sql is prepared. The caller must finalize the result.
// The connection mutex is recursive, so this hold can nest inside a caller's hold.
sqlite3_stmt* CSQLite3DB::compile(const char16_t* sql) {
  checkOpen();
  const ConnectionHold hold(db_);
  sqlite3_stmt* statement = nullptr;
  const int result = sqlite3_prepare16_v2(db_, sql, -1, &statement, nullptr);
  if (result != SQLITE_OK) ThrowDBError(result, LastError(db_));
  return statement;
}
