// Holds a connection for the calls in scope. A connection opened for several
// threads at once has SQLite serialize each call, but a failed call's
// message is only the connection's last one while no other thread's call
// came in between.
#pragma once

#include "Common/Extend/SQLite3Utils/Sqlite.h"

class ConnectionHold {
 public:
  explicit ConnectionHold(sqlite3* db) : mutex_(db != nullptr ? sqlite3_db_mutex(db) : nullptr) {
    sqlite3_mutex_enter(mutex_);
  }
  ~ConnectionHold() { sqlite3_mutex_leave(mutex_); }
  ConnectionHold(const ConnectionHold&) = delete;
  ConnectionHold& operator=(const ConnectionHold&) = delete;

 private:
  // null: nothing to hold (no connection, one built single-threaded, or one
  // opened for one thread at a time)
  sqlite3_mutex* mutex_;
};
