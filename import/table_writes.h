// The worker's side of a table copy: it makes the writes the handler worked
// out (RowWrites) on the new file, batch after batch, in their order, and
// keeps what the copy's record tallies and the largest ids it wrote.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/batch_insert.h"
#include "import/insert_statement.h"
#include "import/row_writes.h"

struct TableCopySpec;

class TableWrites {
 public:
  // Compiles the table's insert (and the index row's, when the copy writes
  // index rows), each checked against its table's layout first; index ids
  // continue after indexIdBase. Throws IDBException* on failure.
  TableWrites(const TableCopySpec& spec, std::int64_t indexIdBase);

  // Makes the writes of one batch; rowDone is called after each old row.
  // A row the target refuses is skipped from that write to the row's end.
  // Throws IDBException* on a database error.
  void make(const RowWrites& writes, const std::function<void()>& rowDone);

  // Rows of the table itself written and refused, and why the first was refused.
  std::int64_t rowsWritten() const { return insert_.written() + batchedRows_; }
  std::int64_t rowsRefused() const { return insert_.refused(); }
  const std::u16string& firstRefusal() const { return insert_.firstRefusal(); }
  std::int64_t indexRowsWritten() const { return (index_ ? index_->written() : 0) + batchedIndexRows_; }
  // The further table the handler's other statements write into ("" for
  // none), and their rows written.
  const std::u16string& otherTable() const { return otherTable_; }
  std::int64_t otherRowsWritten() const;

  // The largest ids written (0: none); a refused row's id does not count.
  std::int64_t lastRowIdWritten() const { return lastRowIdWritten_; }
  std::int64_t lastIndexIdWritten() const { return lastIndexIdWritten_; }
  std::int64_t lastOtherIdWritten() const { return lastOtherIdWritten_; }

 private:
  // Makes a batch of whole table and index rows with one statement for
  // each; false when the batch is not of that shape or the new table did not
  // take every row (nothing of it stays then, and it is made write by write).
  bool madeWhole(const RowWrites& writes, const std::function<void()>& rowDone);
  void makeOneByOne(const RowWrites& writes, const std::function<void()>& rowDone);
  InsertStatement& statementOf(int slot);
  void introduce(const RowWrites& writes, const RowWrites::Write& write);
  std::int64_t nextIdOf(int slot);
  void noteWritten(int slot, std::int64_t writesId);

  InsertStatement insert_;
  std::unique_ptr<InsertStatement> index_;
  // The two inserts for whole batches (null: every row goes one by one).
  std::unique_ptr<BatchInsert> insertBatch_;
  std::unique_ptr<BatchInsert> indexBatch_;
  std::int64_t batchedRows_ = 0;
  std::int64_t batchedIndexRows_ = 0;
  // The further statements by slot from kFirstOther: each compiled when
  // first used, as the handler's own first use of it would have.
  struct Other {
    const std::u16string* sql = nullptr;
    std::unique_ptr<InsertStatement> statement;
  };
  std::vector<Other> others_;
  std::u16string otherTable_;
  const char16_t* otherIdsAfter_;
  std::optional<std::int64_t> otherIdBase_;
  std::int64_t otherIds_ = 0;
  std::int64_t indexId_;
  // The id bound by the row's last kNextId, for the run that follows it.
  std::int64_t boundId_ = 0;
  std::int64_t lastRowIdWritten_ = 0;
  std::int64_t lastIndexIdWritten_ = 0;
  std::int64_t lastOtherIdWritten_ = 0;
};
