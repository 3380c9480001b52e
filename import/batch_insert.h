// A table's insert made for a whole batch of rows with one statement: the
// insert's own values list, each ? read from the row feed's next column.
#pragma once

#include <cstdint>
#include <memory>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/row_feed.h"

class BatchInsert {
 public:
  // For insertSql ("insert into t(a, b) values(?, ifnull(?, ''))", compiled
  // as "insert into t(a, b) select c0, ifnull(c1, '') from <feed>") on the
  // new file; null when the insert is not of that form, names more places
  // than the feed has columns, its table has a trigger (a trigger would see
  // rows that may yet be taken back) or the statement cannot be compiled.
  // Then its rows go one by one.
  static std::unique_ptr<BatchInsert> For(const char16_t* insertSql, RowFeed& feed);
  ~BatchInsert();
  BatchInsert(const BatchInsert&) = delete;
  BatchInsert& operator=(const BatchInsert&) = delete;

  // Inserts the rows; returns how many the new table took (fewer when it
  // ignored some). Throws IDBException* when the statement failed: SQLite
  // has then taken back what it wrote, unless the table's conflict clause
  // says otherwise (FAIL keeps the rows before, ROLLBACK ends the transaction).
  std::int64_t insert(const FeedRows& rows);

 private:
  BatchInsert(sqlite3* db, sqlite3_stmt* statement, RowFeed& feed) : db_(db), statement_(statement), feed_(feed) {}

  sqlite3* db_;
  sqlite3_stmt* statement_;
  RowFeed& feed_;
};
