#include "import/table_copy.h"

#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "import/db_failure.h"
#include "import/fault_point.h"
#include "import/import_record.h"
#include "import/session.h"

TableCopy::TableCopy(const TableCopySpec& spec, IDBRecordset* rows, std::int64_t rowIdBase,
                     std::int64_t indexIdBase)
    : row_(rows),
      insert_(TargetDb, spec.insertSql),
      rowId_(rowIdBase),
      indexId_(indexIdBase) {
  if (spec.writesIndex) index_ = std::make_unique<InsertStatement>(TargetDb, kMsgIndexInsertSql);
}

InsertStatement& TableCopy::statement(const char16_t* sql) {
  for (auto& entry : extra_)
    if (entry.first == sql) return *entry.second;
  extra_.emplace_back(sql, std::make_unique<InsertStatement>(TargetDb, sql));
  return *extra_.back().second;
}

bool TableCopy::writeIndex(const IndexRow& index) {
  if (!index_) ThrowDBError(CPPSQLITE_ERROR, u"Index row written by a table without index ids");
  index_->int64(++indexId_)
      .int64(index.msgId)
      .text(index.msgUid)
      .text(index.groupId)
      .text(index.groupType)
      .int32(index.type)
      .text(index.uFrom)
      .text(index.uTos)
      .text(index.mtime)
      .text(index.msg);
  return index_->run();
}

namespace {

// Reads the old rows and hands each to the writer; the statements and the
// recordset are gone when it returns, by either path. Returns the rows of
// the table itself that were written.
std::int64_t CopyRows(const TableCopySpec& spec, const RowWriter& writeRow, std::int64_t rowIdBase,
                      std::int64_t indexIdBase) {
  IDBRecordset* rows = nullptr;
  std::int64_t written = 0;
  try {
    SourceDb->execQuery(spec.sourceSql, &rows);
    TableCopy copy(spec, rows, rowIdBase, indexIdBase);
    while (!rows->isEof()) {
      copy.row().startRow();
      writeRow(copy);
      rows->moveNext();
    }
    written = copy.rowsWritten();
  } catch (...) {
    if (rows != nullptr) rows->release();
    throw;
  }
  rows->release();
  return written;
}

// The rows, then the record that they arrived: both in the open transaction.
void CopyRowsAndRecord(const TableCopySpec& spec, const RowWriter& writeRow, std::int64_t rowIdBase,
                       std::int64_t indexIdBase) {
  const std::int64_t written = CopyRows(spec, writeRow, rowIdBase, indexIdBase);
  ReachFaultPoint(ImportFaultPoint::kRowsWritten, CurrentImportTable);
  if (CurrentImportTable != nullptr) WriteImportRecord(TargetDb, CurrentImportTable, written);
}

}  // namespace

int CopyTable(const TableCopySpec& spec, const RowWriter& writeRow) {
  if (!OpenSourceDb() || !OpenTargetDb()) return -1;
  std::int64_t indexIdBase = 0;
  std::int64_t rowIdBase = 0;
  if (spec.writesIndex && QueryMaxId(u"msg_index", indexIdBase) != 0) return -1;
  if (spec.rowIdsAfter != nullptr && QueryMaxId(spec.rowIdsAfter, rowIdBase) != 0) return -1;

  if (TargetDb->transaction(0) != 0) {
    NoteDbFailureOf(TargetDb);
    return -1;
  }
  try {
    CopyRowsAndRecord(spec, writeRow, rowIdBase, indexIdBase);
  } catch (IDBException* e) {
    NoteDbFailure(e);
    e->release();
    TargetDb->transaction(2);
    return -1;
  } catch (...) {
    // Whatever else went wrong, nothing of this table may stay half-written.
    NoteDbFailure(CPPSQLITE_ERROR, u"the copy stopped on an unexpected error");
    TargetDb->transaction(2);
    return -1;
  }
  if (TargetDb->transaction(1) != 0) {
    NoteDbFailureOf(TargetDb);
    TargetDb->transaction(2);
    return -1;
  }
  return 0;
}
