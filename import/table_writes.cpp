/*
 * Makes a table copy's recorded writes on the target file and keeps the counts and largest ids the
 * copy's record needs. Each write names a slot: the table's insert, the index insert, or a further
 * statement from kFirstOther on, which a kStatement write introduces before its first use. make
 * first tries madeWhole, which splits the batch into whole table and index rows and inserts each
 * kind with one batch statement inside a savepoint. When that is not possible, or any row is
 * refused, makeOneByOne replays every write in order against its slot's statement.
 */
#include "import/table_writes.h"

#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "import/batch_rows.h"
#include "import/db_failure.h"
#include "import/id_numbering.h"
#include "import/msgindex.h"
#include "import/session.h"
#include "import/table_copy.h"
#include "import/target_layout.h"
#include "import/transaction_check.h"

namespace {

// An insert of the copy, once the new table's layout is known to fit it.
const char16_t* LayoutChecked(const char16_t* insertSql) {
  CheckInsertLayout(TargetDb, insertSql);
  return insertSql;
}

}  // namespace

TableWrites::TableWrites(const TableCopySpec& spec, std::int64_t indexIdBase)
    : insert_(TargetDb, LayoutChecked(spec.insertSql)), otherIdsAfter_(spec.otherIdsAfter), indexId_(indexIdBase) {
  if (spec.writesIndex) index_ = std::make_unique<InsertStatement>(TargetDb, LayoutChecked(kMsgIndexInsertSql));
  // Batch inserts exist only when the target gives a row feed; without one, insertBatch_ stays
  // null and every batch goes one by one.
  if (RowFeed* feed = RowFeed::OfTarget()) {
    insertBatch_ = BatchInsert::For(spec.insertSql, *feed);
    if (insertBatch_ && spec.writesIndex) {
      indexBatch_ = BatchInsert::For(kMsgIndexInsertSql, *feed);
      // Batching is all or nothing: a copy that writes index rows but cannot batch them batches
      // neither kind, so madeWhole returns false at once.
      if (!indexBatch_) insertBatch_.reset();
    }
  }
}

std::int64_t TableWrites::otherRowsWritten() const {
  std::int64_t rows = 0;
  // A further statement that was introduced but never bound has no compiled statement and adds
  // nothing.
  for (const Other& other : others_)
    if (other.statement) rows += other.statement->written();
  return rows;
}

InsertStatement& TableWrites::statementOf(int slot) {
  if (slot == RowWrites::kTableInsert) return insert_;
  if (slot == RowWrites::kIndexInsert) {
    if (!index_) ThrowDBError(CPPSQLITE_ERROR, u"Index row written by a table without index ids");
    return *index_;
  }
  const auto at = static_cast<std::size_t>(slot - RowWrites::kFirstOther);
  // A negative slot offset wraps to a huge size_t and fails this bound; a slot filled in only by
  // introduce's resize still has no text and fails too.
  if (at >= others_.size() || others_[at].sql == nullptr)
    ThrowDBError(CPPSQLITE_ERROR, u"a write names a statement never given");
  Other& other = others_[at];
  if (!other.statement) {
    // otherTable_ is set when the first further statement is compiled, so it stays empty for a
    // copy that never bound one.
    otherTable_ = InsertedTable(other.sql->c_str());
    other.statement = std::make_unique<InsertStatement>(TargetDb, LayoutChecked(other.sql->c_str()));
  }
  return *other.statement;
}

std::int64_t TableWrites::nextIdOf(int slot) {
  // Index ids continue from the base without gaps: with indexIdBase 100, the first two are 101 and
  // 102.
  if (slot == RowWrites::kIndexInsert) return ++indexId_;
  if (slot < RowWrites::kFirstOther || otherIdsAfter_ == nullptr)
    ThrowDBError(CPPSQLITE_ERROR, u"an id asked of a statement that numbers none");
  // Asked inside the table's transaction, when the first is due.
  if (!otherIdBase_.has_value()) {
    std::int64_t largest = 0;
    if (LargestTargetId(otherIdsAfter_, largest) != 0)
      ThrowDBError(LastDbFailure().code, LastDbFailure().message.c_str());
    otherIdBase_ = largest;
  }
  return *otherIdBase_ + ++otherIds_;
}

void TableWrites::noteWritten(int slot, std::int64_t writesId) {
  if (slot == RowWrites::kTableInsert) {
    if (writesId != 0) lastRowIdWritten_ = writesId;
  } else if (slot == RowWrites::kIndexInsert) {
    // Both the index and further slots read boundId_, the id bound by the row's last kNextId; it
    // is reset after each run, so a further statement that bound no id leaves lastOtherIdWritten_
    // unchanged.
    lastIndexIdWritten_ = boundId_;
  } else if (boundId_ != 0) {
    lastOtherIdWritten_ = boundId_;
  }
}

void TableWrites::introduce(const RowWrites& writes, const RowWrites::Write& write) {
  const auto at = static_cast<std::size_t>(write.statement - RowWrites::kFirstOther);
  if (others_.size() <= at) others_.resize(at + 1);
  // Keeps a pointer to the text, not a copy; statementOf compiles from it later.
  others_[at].sql = &writes.sql(write);
}

void TableWrites::make(const RowWrites& writes, const std::function<void()>& rowDone) {
  if (!madeWhole(writes, rowDone)) makeOneByOne(writes, rowDone);
}

bool TableWrites::madeWhole(const RowWrites& writes, const std::function<void()>& rowDone) {
  if (!insertBatch_) return false;
  // The current indexId_ lets BatchRows give index ids in the same sequence nextIdOf would.
  BatchRows rows(writes, insert_.places(), index_ ? index_->places() : 0, indexId_);
  if (!rows.split() || (rows.indexRows().count() > 0 && !indexBatch_)) return false;
  // The batch is taken back whole when any row of it is not taken.
  ExecOrThrow(TargetDb, u"savepoint ledgerline_batch");
  bool whole = false;
  try {
    // Each insert must report as many rows as it was given; a shorter count is treated like a
    // refusal and rolled back.
    whole = insertBatch_->insert(rows.tableRows()) == static_cast<std::int64_t>(rows.tableRows().count()) &&
            (rows.indexRows().count() == 0 ||
             indexBatch_->insert(rows.indexRows()) == static_cast<std::int64_t>(rows.indexRows().count()));
  } catch (IDBException* e) {
    // A row refused: made again one by one below, which refuses and counts
    // it as before. Any other failure, or a refusal that ended the
    // transaction, fails the table.
    if ((e->getErrorCode() & 0xFF) != SQLITE_CONSTRAINT || !TransactionStillOpen(TargetDb)) throw;
    // The exception was caught by pointer and is not rethrown here, so it must be released here.
    e->release();
  }
  if (!whole) {
    ExecOrThrow(TargetDb, u"rollback to ledgerline_batch");
    // In SQLite, rolling back to a savepoint leaves it open, so it is released as well.
    ExecOrThrow(TargetDb, u"release ledgerline_batch");
    // A table that refuses rows goes one by one from here on: each batch
    // would otherwise be written twice.
    insertBatch_.reset();
    indexBatch_.reset();
    return false;
  }
  ExecOrThrow(TargetDb, u"release ledgerline_batch");
  batchedRows_ += static_cast<std::int64_t>(rows.tableRows().count());
  batchedIndexRows_ += static_cast<std::int64_t>(rows.indexRows().count());
  if (rows.lastTableRowId() != 0) lastRowIdWritten_ = rows.lastTableRowId();
  if (rows.indexRows().count() > 0) lastIndexIdWritten_ = rows.lastIndexRowId();
  // One-by-one writes after this batch continue from the last id the batch gave, without reusing
  // any.
  indexId_ = rows.lastIndexIdGiven();
  // rowDone counts old rows, as kRowEnd does one by one, not the table rows they produced.
  for (std::size_t row = 0; row < rows.oldRows(); ++row) rowDone();
  return true;
}

void TableWrites::makeOneByOne(const RowWrites& writes, const std::function<void()>& rowDone) {
  using Op = RowWrites::Op;
  const std::vector<RowWrites::Write>& list = writes.writes();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const RowWrites::Write& write = list[i];
    switch (write.op) {
      case Op::kInteger:
        statementOf(write.statement).int64(write.value);
        break;
      case Op::kNull:
        statementOf(write.statement).blob(nullptr, 0, true);
        break;
      case Op::kBytes:
        statementOf(write.statement)
            .blob(static_cast<const unsigned char*>(writes.data(write)), write.length, false);
        break;
      case Op::kText8:
      case Op::kText16:
        // The op says whether the bytes are UTF-8 (kText8) or UTF-16.
        statementOf(write.statement).textBytes(writes.data(write), write.length, write.op == Op::kText8);
        break;
      case Op::kNextId:
        // The id is kept in boundId_ so that the kRun after it can note it as written.
        boundId_ = nextIdOf(write.statement);
        statementOf(write.statement).int64(boundId_);
        break;
      case Op::kStatement:
        introduce(writes, write);
        break;
      case Op::kRun: {
        const bool written = statementOf(write.statement).run();
        // write.value is the run's recorded id, which noteWritten takes as the table row's id only
        // when it is nonzero.
        if (written) noteWritten(write.statement, write.value);
        boundId_ = 0;
        // A refused row is skipped with the rest of its writes; a statement
        // it names first stays known to the rows after it.
        if (!written) {
          // The loop stops on the last write before kRowEnd; the outer ++i then lands on kRowEnd,
          // so rowDone still runs for a refused row.
          for (; i + 1 < list.size() && list[i + 1].op != Op::kRowEnd; ++i)
            if (list[i + 1].op == Op::kStatement) introduce(writes, list[i + 1]);
        }
        break;
      }
      case Op::kRowEnd:
        rowDone();
        break;
    }
  }
}
