// A connection to one database file.
#pragma once

#include "Common/Extend/SQLite3Utils/IBase.h"
#include "Common/Extend/SQLite3Utils/IDBRecordset.h"
#include "Common/Extend/SQLite3Utils/IDBStatement.h"

class IDBConnection : public IBase {
 public:
  virtual bool hasTable(const char16_t* name) = 0;
  // Runs one statement. Failures SQLite reports with a specific code are
  // returned (19 for a constraint); SQLITE_ERROR is thrown.
  virtual int execUpdate(const char16_t* sql) = 0;
  // 0 begin, 1 commit, 2 rollback; nested levels count, only the outermost
  // reaches SQLite. Returns 0, or -1 when SQLite refused, the action is
  // unknown, or a commit finds its transaction already rolled back by SQLite.
  virtual int transaction(int action) = 0;
  // Runs a query; *recordset receives a cursor on its first row (or at its end).
  virtual void execQuery(const char16_t* sql, IDBRecordset** recordset) = 0;
  // Compiles a statement into *statement and returns it; the caller owns it.
  virtual IDBStatement* compileStatement(const char16_t* sql, IDBStatement** statement) = 0;

 protected:
  ~IDBConnection() override = default;
};

// A new, unopened SQLite connection with one reference; null when out of memory.
IDBConnection* CreateDBConnection();
