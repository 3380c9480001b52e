// A query on the old database that is compiled once and then run for one
// value after another, the value bound as text (never spliced into the SQL).
// It only tells whether the query yields a row.
#pragma once

#include "Common/Extend/SQLite3Utils/Sqlite.h"

class SourceLookup {
 public:
  // sql has exactly one "?"; it is compiled on SourceDb on first use.
  explicit SourceLookup(const char16_t* sql) : sql_(sql) {}
  ~SourceLookup();
  SourceLookup(const SourceLookup&) = delete;
  SourceLookup& operator=(const SourceLookup&) = delete;

  // True when the query yields a row for value; throws IDBException* on a
  // database error.
  bool matches(const char16_t* value);

 private:
  const char16_t* sql_;
  sqlite3_stmt* statement_ = nullptr;
};
