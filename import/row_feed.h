// Rows of the module's own shown to SQLite as a table of the connection's
// temp schema, so that a whole batch of rows goes into a new table with one
// statement ("insert into t(a, b) select c0, c1 from temp.<feed>") instead of
// one statement per row: SQLite then keeps its cursor on the new table open
// and appends, where a statement per row opens it and seeks every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Common/Extend/SQLite3Utils/Sqlite.h"

// What a feed shows: rows of values, asked one at a time while a statement
// reads the feed.
class FeedRows {
 public:
  virtual ~FeedRows() = default;
  virtual std::size_t count() const = 0;
  // Gives the value of column (from 0) of row to SQLite (sqlite3_result_*);
  // the bytes given must stay as they are until the statement has run.
  virtual void result(std::size_t row, int column, sqlite3_context* context) const = 0;
};

// The feed's columns: c0, c1, ... (no type, so values pass as they are).
constexpr int kFeedColumns = 64;

// The feed's table as statements name it, e.g. in "select c0 from " +
// kFeedTable.
extern const char16_t* const kFeedTable;

class RowFeed {
 public:
  // The feed of db's current connection (db is the new file's): made and
  // its table created on the first call for a connection; null when SQLite
  // refused either (the caller then writes row by row).
  static RowFeed* OfTarget();

  // Shows rows (null: none) to the statements that read the feed until
  // the next call.
  void show(const FeedRows* rows) { rows_ = rows; }
  const FeedRows* rows() const { return rows_; }

 private:
  const FeedRows* rows_ = nullptr;
};

// Shows rows on a feed for as long as it lives.
class ShownRows {
 public:
  ShownRows(RowFeed& feed, const FeedRows& rows) : feed_(feed) { feed_.show(&rows); }
  ~ShownRows() { feed_.show(nullptr); }
  ShownRows(const ShownRows&) = delete;
  ShownRows& operator=(const ShownRows&) = delete;

 private:
  RowFeed& feed_;
};
