#pragma once

#include "Common/Extend/SQLite3Utils/IDBConnection.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "platform/CriticalSection.h"

// The SQLite connection. Its lock guards only the transaction depth.
class CSQLite3DB : public IDBConnection {
 public:
  CSQLite3DB();
  CSQLite3DB(const CSQLite3DB&) = delete;
  CSQLite3DB& operator=(const CSQLite3DB&) = delete;

  int addRef() override;
  int release() override;
  bool hasTable(const char16_t* name) override;
  int execUpdate(const char16_t* sql) override;
  int transaction(int action) override;
  void execQuery(const char16_t* sql, IDBRecordset** recordset) override;
  IDBStatement* compileStatement(const char16_t* sql, IDBStatement** statement) override;

  // Who may call into the connection: threads at once (SQLite holds the
  // connection's lock around every call), or one thread at a time (no lock:
  // a connection written row by row then pays nothing for it).
  enum class Threads { kShared, kOneAtATime };
  // Opens the file and applies the busy timeout; throws on failure (the
  // handle stays stored so that close can end it). A file created by the
  // open is UTF-16, either way.
  void open(const char16_t* path, Threads threads = Threads::kShared);
  // Commits a pending transaction and closes the file; nothing when not open.
  // A transaction whose commit SQLite refuses is lost with the handle.
  void close();
  // Commits an open transaction of any depth; returns the SQLite result
  // (SQLITE_ABORT when SQLite had already rolled the transaction back).
  int commitPending();
  // The first column of the first row as a number (as _wtoi reads its text).
  int queryScalar(const char16_t* sql);
  // Prepares a statement without stepping it; throws on failure.
  sqlite3_stmt* compile(const char16_t* sql);

  sqlite3* handle() const { return db_; }
  int transactionDepth() const { return transactionDepth_; }
  // Milliseconds to wait for a locked file, from now on.
  void setBusyTimeout(int milliseconds);

 protected:
  ~CSQLite3DB() override;

 private:
  // Prepares, steps and finalizes sql, preparing again while finalize
  // reports a schema change (a few passes at most). Returns the step result
  // through stepResult and the final finalize result.
  int runStatement(const char16_t* sql, int& stepResult);
  void checkOpen() const;
  // SQLite can end a transaction itself (a conflict resolved by ROLLBACK, a
  // full disk); the levels counted for it are then void and reset to 0.
  // True when that happened. Called with the lock held and a handle open.
  bool forgetTransactionEndedBySQLite();

  int refCount_ = 1;
  CRITICAL_SECTION* lock_ = nullptr;
  int transactionDepth_ = 0;
  sqlite3* db_ = nullptr;
  int busyTimeoutMs_ = 60000;
};
