// The one copy procedure every table handler uses: open both databases,
// take the id bases, begin a transaction on the target, read the old rows
// (on a reader thread, in batches), let the handler write each row (and its
// index row), commit. A database error anywhere, the reader's too, rolls the
// whole table back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/insert_statement.h"
#include "import/msgindex.h"
#include "import/source_row.h"

// What a handler states about its table.
struct TableCopySpec {
  // The old rows, e.g. u"select * from chat_msg".
  const char16_t* sourceSql;
  // The bound insert of one new row, naming the columns it fills in the new
  // table's order, e.g. u"insert into chat_msg(id, type) values(?, ?)"; the
  // table's layout is checked against it before any row is written.
  const char16_t* insertSql;
  // New rows are numbered after this target table's largest id (null: no numbering).
  const char16_t* rowIdsAfter = nullptr;
  // Takes the msg_index id base, so that index rows can be written.
  bool writesIndex = false;
};

// The handler's view of the copy in progress.
class TableCopy {
 public:
  // columns: the old statement's column names; encoding: the old file's,
  // which lets texts travel as SQLite holds them.
  TableCopy(const TableCopySpec& spec, std::vector<std::u16string> columns, TextEncoding encoding,
            std::int64_t rowIdBase, std::int64_t indexIdBase);

  // The current old row.
  SourceRow& row() { return row_; }
  // The table's insert, ready for this row's values.
  InsertStatement& insert() { return insert_; }
  // Another statement on the target, compiled on first use (its table's
  // layout checked as the insert's is) and kept for the table: one statement
  // per SQL text, wherever that text is written. All of them write into one
  // further table, whose rows the record tallies (throws for a second one).
  InsertStatement& statement(const char16_t* sql);
  // The next id of the table's own rows (base + 1, + 2, ...), for the row
  // that the table's insert runs next.
  std::int64_t nextRowId();
  // Writes one index row with the next index id; false when refused.
  bool writeIndex(const IndexRow& index);
  // Rows of the table itself written so far (index and extra rows aside).
  std::int64_t rowsWritten() const { return insert_.written(); }
  // Rows of the table itself the target refused, and its reason for the first.
  std::int64_t rowsRefused() const { return insert_.refused(); }
  const std::u16string& firstRefusal() const { return insert_.firstRefusal(); }
  // Index rows written so far.
  std::int64_t indexRowsWritten() const { return index_ ? index_->written() : 0; }
  // The further table the other statements write into ("" for none), and
  // their rows written so far.
  const std::u16string& otherTable() const { return otherTable_; }
  std::int64_t otherRowsWritten() const;

  // The largest ids actually written (0: none); a refused row's id does not count.
  std::int64_t lastRowIdWritten();
  std::int64_t lastIndexIdWritten() const { return lastIndexIdWritten_; }

 private:
  SourceRow row_;
  InsertStatement insert_;
  std::unique_ptr<InsertStatement> index_;
  std::vector<std::pair<std::u16string, std::unique_ptr<InsertStatement>>> extra_;
  std::u16string otherTable_;
  std::int64_t rowId_;
  std::int64_t indexId_;
  // The id handed out last, and the insert's count of written rows then: a
  // higher count later means that row was written.
  std::int64_t pendingRowId_ = 0;
  std::int64_t writtenAtHandOut_ = 0;
  std::int64_t lastRowIdWritten_ = 0;
  std::int64_t lastIndexIdWritten_ = 0;
};

// Writes the new rows of one old row; throws IDBException* on a database error.
using RowWriter = std::function<void(TableCopy&)>;

// How many rows an old table holds (0 when it is missing or empty), as
// CountOldTableRows tells it.
std::int64_t OldTableRows(const char16_t* table);

// Copies one table. 0 when its copy committed; -1 when a database could not
// be opened, an id base could not be read or the copy was rolled back (the
// database's reason is then in LastDbFailure). While the run names the table
// (CurrentImportTable), the new file's import_record is written in the same
// transaction as the rows.
int CopyTable(const TableCopySpec& spec, const RowWriter& writeRow);
