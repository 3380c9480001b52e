#include "import/table_copy.h"

#include <string>
#include <utility>
#include <vector>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "import/db_failure.h"
#include "import/fault_point.h"
#include "import/id_numbering.h"
#include "import/import_record.h"
#include "import/old_row_reader.h"
#include "import/old_table_rows.h"
#include "import/read_ahead.h"
#include "import/run_progress.h"
#include "import/session.h"
#include "import/table_writes.h"
#include "import/transaction_check.h"

TableCopy::TableCopy(const TableCopySpec& spec, std::vector<std::u16string> columns, TextEncoding encoding,
                     bool targetUtf8, std::int64_t rowIdBase)
    : row_(std::move(columns), encoding),
      insert_(RowWrites::kTableInsert, recording_),
      index_(RowWrites::kIndexInsert, recording_),
      writesIndex_(spec.writesIndex),
      rowId_(rowIdBase) {
  recording_.targetUtf8 = targetUtf8;
}

RowInsert& TableCopy::statement(const char16_t* sql) {
  for (auto& other : others_)
    if (other.first == sql) return other.second;
  const std::u16string table = InsertedTable(sql);
  if (!otherTable_.empty() && table != otherTable_)
    ThrowDBError(CPPSQLITE_ERROR, u"a table's copy writes into one further table at most");
  otherTable_ = table;
  const int slot = RowWrites::kFirstOther + static_cast<int>(others_.size());
  others_.emplace_back(sql, RowInsert(slot, recording_));
  recording_.writes->introduce(slot, &others_.back().first);
  return others_.back().second;
}

std::int64_t TableCopy::nextRowId() {
  recording_.pendingRowId = ++rowId_;
  return rowId_;
}

void TableCopy::writeIndex(const IndexRow& index) {
  if (!writesIndex_) ThrowDBError(CPPSQLITE_ERROR, u"Index row written by a table without index ids");
  index_.nextId()
      .int64(index.msgId)
      .text(index.msgUid)
      .text(index.groupId)
      .text(index.groupType)
      .int32(index.type)
      .text(index.uFrom)
      .text(index.uTos)
      .text(index.mtime);
  if (index.msgRow != nullptr) {
    index_.textOf(*index.msgRow, index.msgColumn);
  } else {
    index_.text(index.msg);
  }
  index_.run();
}

void TableCopy::workOut(OldRowBatch& batch, const RowWriter& writeRow) {
  RowWrites& writes = batch.writes();
  writes.clear();
  recording_.writes = &writes;
  try {
    for (std::size_t i = 0; i < batch.rows(); ++i) {
      row_.moveTo(batch, i);
      writeRow(*this);
      writes.endRow();
    }
  } catch (IDBException*) {
    writes.dropUnfinishedRow();
    throw;
  } catch (...) {
    writes.dropUnfinishedRow();
    ThrowDBError(CPPSQLITE_ERROR, u"the copy stopped on an unexpected error");
  }
}

namespace {

sqlite3* SourceHandle() { return static_cast<CSQLite3DB*>(SourceDb)->handle(); }
sqlite3* TargetHandle() { return static_cast<CSQLite3DB*>(TargetDb)->handle(); }

// The old table's statement, finalized when the copy is done with it.
class OldStatement {
 public:
  // The statement read ahead for sql, or else sql compiled now.
  OldStatement(const char16_t* sql, sqlite3_stmt* readAhead)
      : statement_(readAhead != nullptr ? readAhead : static_cast<CSQLite3DB*>(SourceDb)->compile(sql)) {}
  ~OldStatement() { sqlite3_finalize(statement_); }
  OldStatement(const OldStatement&) = delete;
  OldStatement& operator=(const OldStatement&) = delete;
  sqlite3_stmt* get() const { return statement_; }

  // The names of its columns, in order.
  std::vector<std::u16string> columnNames() const {
    std::vector<std::u16string> names;
    for (int i = 0; i < sqlite3_column_count(statement_); ++i) {
      const auto* name = static_cast<const char16_t*>(sqlite3_column_name16(statement_, i));
      names.emplace_back(name != nullptr ? name : u"");
    }
    return names;
  }

 private:
  sqlite3_stmt* statement_;
};

// What a table's copy did (rows read, written and refused, as its record
// keeps them), and the largest ids it gave.
struct WrittenIds {
  CopyTally tally;
  std::int64_t rows = 0;
  std::int64_t index = 0;
  std::int64_t other = 0;
};

// Reads the old rows on a reader thread and hands each to the writer; the
// reader is stopped and joined, and the statement finalized, by either path.
WrittenIds CopyRows(const TableCopySpec& spec, const RowWriter& writeRow, std::int64_t rowIdBase,
                    std::int64_t indexIdBase) {
  StatementReadAhead ahead = TakeReadAhead(spec.sourceSql);
  const OldStatement old(spec.sourceSql, ahead.statement);
  const TextEncoding encoding = DatabaseTextEncoding(SourceHandle());
  TableWrites made(spec, indexIdBase);
  const bool targetUtf8 = DatabaseTextEncoding(TargetHandle()) == TextEncoding::kUtf8;
  TableCopy copy(spec, old.columnNames(), encoding, targetUtf8, rowIdBase);
  // The handler works out each batch's writes on the reader's thread, while
  // the worker makes those of the batch before.
  OldRowReader reader(
      SourceHandle(), old.get(), encoding, CurrentImportTable,
      [&copy, &writeRow](OldRowBatch& batch) { copy.workOut(batch, writeRow); }, std::move(ahead.rows));
  std::int64_t rowsRead = 0;
  const std::function<void()> rowDone = [&rowsRead] {
    if (++rowsRead % kRowsPerProgressStep == 0) PublishTableProgress(rowsRead);
  };
  while (const OldRowBatch* batch = reader.next()) made.make(batch->writes(), rowDone);
  PublishTableProgress(rowsRead);
  WrittenIds written;
  written.tally.rows = made.rowsWritten();
  written.tally.refused = Refusals{made.rowsRefused(), made.firstRefusal()};
  written.tally.rowsRead = rowsRead;
  written.tally.indexRows = made.indexRowsWritten();
  written.tally.otherTable = made.otherTable();
  if (!made.otherTable().empty()) written.tally.otherRows = made.otherRowsWritten();
  written.rows = made.lastRowIdWritten();
  written.index = made.lastIndexIdWritten();
  written.other = made.lastOtherIdWritten();
  return written;
}

// The rows, then the record that they arrived: both in the open transaction.
WrittenIds CopyRowsAndRecord(const TableCopySpec& spec, const RowWriter& writeRow, std::int64_t rowIdBase,
                             std::int64_t indexIdBase) {
  const WrittenIds written = CopyRows(spec, writeRow, rowIdBase, indexIdBase);
  // The old file is not needed again before the commit: the next table's
  // rows are read meanwhile.
  StartReadAhead();
  ReachFaultPoint(ImportFaultPoint::kRowsWritten, CurrentImportTable);
  if (CurrentImportTable != nullptr)
    WriteImportRecord(TargetDb, CurrentImportTable, written.tally);
  return written;
}

// Brings the kept largest ids in step with what the commit wrote.
void NoteCommittedIds(const TableCopySpec& spec, const WrittenIds& written) {
  if (spec.writesIndex) NoteIdsCommitted(u"msg_index", written.index);
  if (spec.otherIdsAfter != nullptr) NoteIdsCommitted(spec.otherIdsAfter, written.other);
  const std::u16string table = InsertedTable(spec.insertSql);
  if (spec.rowIdsAfter != nullptr && table == spec.rowIdsAfter) {
    NoteIdsCommitted(spec.rowIdsAfter, written.rows);
  } else {
    // Rows numbered after another table, or ids kept from the old rows.
    ForgetTargetIds(table.c_str());
  }
}

// The old table a copy reads: the name after " from " in its query.
std::u16string SourceTableOf(const char16_t* sql) {
  const std::u16string text = sql != nullptr ? sql : u"";
  const std::size_t from = text.find(u" from ");
  if (from == std::u16string::npos) return std::u16string();
  std::u16string name;
  for (std::size_t i = from + 6; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_')) break;
    name += c;
  }
  return name;
}

int CopyTableRows(const TableCopySpec& spec, const RowWriter& writeRow);

}  // namespace

std::int64_t OldTableRows(const char16_t* table) {
  if (table == nullptr || *table == u'\0' || !OpenSourceDb()) return 0;
  return CountOldTableRows(SourceDb, table);
}

int CopyTable(const TableCopySpec& spec, const RowWriter& writeRow) {
  FinishReadAhead();
  // Counted once per run where the run planned it.
  const std::u16string source = SourceTableOf(spec.sourceSql);
  const std::int64_t planned = TakePlannedTableRows(source);
  StartTableProgress(planned >= 0 ? planned : OldTableRows(source.c_str()));
  const int status = CopyTableRows(spec, writeRow);
  FinishTableProgress();
  return status;
}

namespace {

// The id bases a copy numbers after, asked inside its transaction: the kept
// ids are checked there against the file's change counter, and no other
// connection can commit between that check and the rows.
void TakeIdBases(const TableCopySpec& spec, std::int64_t& rowIdBase, std::int64_t& indexIdBase) {
  if ((spec.writesIndex && LargestTargetId(u"msg_index", indexIdBase) != 0) ||
      (spec.rowIdsAfter != nullptr && LargestTargetId(spec.rowIdsAfter, rowIdBase) != 0))
    ThrowDBError(LastDbFailure().code, LastDbFailure().message.c_str());
}

int CopyTableRows(const TableCopySpec& spec, const RowWriter& writeRow) {
  if (!OpenSourceDb() || !OpenTargetDb()) return -1;
  WrittenIds written;
  bool alreadyHeld = false;
  const bool committed = RunInTransaction(TargetDb, [&] {
    // The record decides, in the transaction that would write the rows: a
    // table it holds arrived before and is never written again, whatever
    // the ledger said.
    if (CurrentImportTable != nullptr && RecordHolds(TargetDb, CurrentImportTable)) {
      alreadyHeld = true;
      return;
    }
    std::int64_t rowIdBase = 0;
    std::int64_t indexIdBase = 0;
    TakeIdBases(spec, rowIdBase, indexIdBase);
    written = CopyRowsAndRecord(spec, writeRow, rowIdBase, indexIdBase);
  });
  if (!committed) return -1;
  if (!alreadyHeld) NoteCommittedIds(spec, written);
  return 0;
}

}  // namespace
