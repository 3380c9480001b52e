/*
 * Declares the statement wrapper. It owns its sqlite3_stmt from construction until finalize. Its
 * reference count starts at 1, and the protected destructor leaves release as the only way to
 * delete it.
 */
#pragma once

#include "Common/Extend/SQLite3Utils/IDBStatement.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"

// The SQLite prepared statement; made by CSQLite3DB::compileStatement only.
class CSQLite3Statement : public IDBStatement {
 public:
  CSQLite3Statement(sqlite3* db, sqlite3_stmt* statement);
  CSQLite3Statement(const CSQLite3Statement&) = delete;
  CSQLite3Statement& operator=(const CSQLite3Statement&) = delete;

  int addRef() override;
  int release() override;
  int execUpdate() override;
  int bindBlob(int index, const void* data, int length) override;
  int bindDouble(int index, double value) override;
  int bindInt(int index, int value) override;
  int bindInt64(int index, std::int64_t value) override;
  int bindText(int index, const char16_t* text) override;
  int bindNull(int index) override;
  int reset() override;
  int finalize() override;

 protected:
  ~CSQLite3Statement() override;

 private:
  void checkStatement() const;
  int checkBinding(int result, const char16_t* message) const;

  sqlite3* db_;
  sqlite3_stmt* statement_;
  int refCount_ = 1;
};
