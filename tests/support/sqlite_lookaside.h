// Whether SQLite serves small buffers of a connection from its lookaside
// pool instead of malloc. A buffer freed into that pool stays readable, so a
// use after free of it goes unseen by AddressSanitizer.
#pragma once

#include "Common/Extend/SQLite3Utils/Sqlite.h"

// Opens a connection in memory, has it compile and run a few statements and
// asks whether any of that came from the pool.
inline bool SqliteUsesLookaside() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  sqlite3_exec(db, "create table t(x); insert into t values('a text'); select upper(x) from t;", nullptr,
               nullptr, nullptr);
  int current = 0;
  int highest = 0;
  sqlite3_db_status(db, SQLITE_DBSTATUS_LOOKASIDE_USED, &current, &highest, 0);
  sqlite3_close(db);
  return highest > 0;
}
