// An insert compiled once per table copy and run once per row with bound
// values: each value is bound as the kind of its place (text stays text,
// integers stay integers), so no value can change the statement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/IDBConnection.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"

class InsertStatement {
 public:
  // Compiles sql (with ? for every value) on db; throws on failure.
  InsertStatement(IDBConnection* db, const char16_t* sql);
  ~InsertStatement();
  InsertStatement(const InsertStatement&) = delete;
  InsertStatement& operator=(const InsertStatement&) = delete;

  // Bind the next value, from the first place on.
  InsertStatement& text(const char16_t* value);
  InsertStatement& text(const std::u16string& value) { return text(value.c_str()); }
  InsertStatement& int32(int value);
  InsertStatement& int64(std::int64_t value);
  // Bytes as they are; isNull binds NULL.
  InsertStatement& blob(const unsigned char* data, int length, bool isNull);
  // A text of `length` bytes, UTF-8 or UTF-16 in the host's byte order,
  // without a copy: the bytes must stay as they are until the next value
  // is bound to this place. SQLite converts it only when the file's
  // encoding differs.
  InsertStatement& textBytes(const void* bytes, int length, bool utf8);

  // Runs the insert with the values bound since the last run. Returns true
  // when the row was written, false when the target refused it by a
  // constraint (a duplicate key, a CHECK, a trigger's RAISE(ABORT)) or let it
  // go unwritten (ON CONFLICT IGNORE, RAISE(IGNORE)): such a row is skipped
  // and counted. Every other failure throws, and so does a refusal that
  // ended the transaction (ON CONFLICT ROLLBACK, RAISE(ROLLBACK)). Throws
  // too when not every place received a value.
  bool run();
  // The values a run takes.
  int places() const { return placeCount_; }
  // Rows this statement has written.
  std::int64_t written() const { return written_; }
  // Rows the target refused, and why it refused the first of them.
  std::int64_t refused() const { return refused_; }
  const std::u16string& firstRefusal() const { return firstRefusal_; }

 private:
  // Counts a refused row; the first one's reason is kept.
  void noteRefusal(const std::u16string& reason);

  IDBConnection* db_ = nullptr;
  IDBStatement* statement_ = nullptr;
  sqlite3_stmt* compiled_ = nullptr;  // statement_'s own, for binding values
  int placeCount_ = 0;
  int next_ = 1;
  std::int64_t written_ = 0;
  std::int64_t refused_ = 0;
  std::u16string firstRefusal_;
};

// The table an "insert into NAME..." statement writes to (empty when none).
std::u16string InsertedTable(const char16_t* sql);
// The columns an "insert into NAME(a, b, ...) values..." statement names, in
// order (none when it names none).
std::vector<std::u16string> InsertedColumns(const char16_t* sql);
