// The one copy procedure every table handler uses: open both databases,
// take the id bases, begin a transaction on the target, read the old rows
// in batches on a reader thread, which also lets the handler work out each
// row's writes (and its index row's), make those writes on the worker,
// commit. A database error anywhere, the reader's too, rolls the whole
// table back.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "import/msgindex.h"
#include "import/row_insert.h"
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
  // The further table's rows (statement()) are numbered after this table's
  // largest id, asked when the first is due (null: no numbering).
  const char16_t* otherIdsAfter = nullptr;
};

class OldRowBatch;
class TableCopy;

// Works out the new rows of one old row; throws IDBException* on a database error.
using RowWriter = std::function<void(TableCopy&)>;

// The handler's view of the copy in progress. The handler runs on the thread
// that reads the old rows, batch by batch; what it binds and runs is made on
// the new file by the worker afterwards, in the same order.
class TableCopy {
 public:
  // columns: the old statement's column names; encoding: the old file's,
  // which lets texts travel as SQLite holds them; targetUtf8: whether the
  // new file keeps UTF-8.
  TableCopy(const TableCopySpec& spec, std::vector<std::u16string> columns, TextEncoding encoding,
            bool targetUtf8, std::int64_t rowIdBase);

  // The current old row.
  SourceRow& row() { return row_; }
  // The table's insert, ready for this row's values.
  RowInsert& insert() { return insert_; }
  // Another statement on the target, compiled when first made (its table's
  // layout checked as the insert's is) and kept for the table: one statement
  // per SQL text, wherever that text is written. All of them write into one
  // further table, whose rows the record tallies (throws for a second one).
  RowInsert& statement(const char16_t* sql);
  // The next id of the table's own rows (base + 1, + 2, ...), for the row
  // that the table's insert runs next.
  std::int64_t nextRowId();
  // Writes one index row with the next index id (skipped when the row's
  // own insert was refused; a refused index row is skipped).
  void writeIndex(const IndexRow& index);

  // Works out the writes of every row of batch into it with writeRow. A row
  // that fails leaves no writes; the failure is thrown as IDBException*.
  void workOut(OldRowBatch& batch, const RowWriter& writeRow);

 private:
  SourceRow row_;
  RowInsert::Recording recording_;
  RowInsert insert_;
  RowInsert index_;
  bool writesIndex_;
  // The further statements by SQL text, from slot kFirstOther on; each text
  // is kept here for the worker, which compiles it. A deque: what statement()
  // returned stays where it is when another is added.
  std::deque<std::pair<std::u16string, RowInsert>> others_;
  std::u16string otherTable_;
  std::int64_t rowId_;
};

// How many rows an old table holds (0 when it is missing or empty), as
// CountOldTableRows tells it.
std::int64_t OldTableRows(const char16_t* table);

// Copies one table. 0 when its copy committed; -1 when a database could not
// be opened, an id base could not be read or the copy was rolled back (the
// database's reason is then in LastDbFailure). While the run names the table
// (CurrentImportTable), the new file's import_record is written in the same
// transaction as the rows.
int CopyTable(const TableCopySpec& spec, const RowWriter& writeRow);
