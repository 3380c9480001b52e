/*
 * Keeps import_record in the new file: creates it, adds any column an older layout lacks, writes
 * one row per table and reads back which tables it holds. WriteImportRecord and RecordHolds work
 * inside a transaction the caller already opened, while RecordTables opens its own. Each write
 * creates and upgrades the table first, so the insert can name every current column.
 */
#include "import/import_record.h"

#include <string>

#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/bound_query.h"
#include "import/db_failure.h"
#include "import/insert_statement.h"
#include "import/transaction_check.h"

namespace {

// The record's columns after table_name: a record made by an earlier version
// lacks the later ones and gets them added, each with its default (the
// tallies added later are unknown, NULL, in that record's rows).
struct RecordColumn {
  const char16_t* name;
  const char16_t* definition;
};
// The create statement and the alter steps both follow this order; the NOT NULL columns carry a
// DEFAULT because SQLite refuses to add a NOT NULL column without one.
constexpr RecordColumn kRecordColumns[] = {
    {u"rows", u"INTEGER NOT NULL DEFAULT 0"},
    {u"refused", u"INTEGER NOT NULL DEFAULT 0"},
    {u"refused_reason", u"TEXT NOT NULL DEFAULT ''"},
    {u"rows_read", u"INTEGER"},
    {u"index_rows", u"INTEGER"},
    {u"other_table", u"TEXT"},
    {u"other_rows", u"INTEGER"},
};

std::u16string CreateRecordSql() {
  std::u16string sql = u"create table if not exists import_record(table_name TEXT PRIMARY KEY NOT NULL";
  for (const RecordColumn& column : kRecordColumns) sql += std::u16string(u", ") + column.name + u" " + column.definition;
  return sql + u")";
}

const char16_t* const kWriteRecordSql =
    u"insert or replace into import_record(table_name, rows, refused, refused_reason, rows_read, index_rows, "
    u"other_table, other_rows) values(?, ?, ?, ?, ?, ?, ?, ?)";

void AddMissingColumns(IDBConnection* target) {
  std::set<std::u16string> present;
  IDBRecordset* rows = nullptr;
  try {
    target->execQuery(u"pragma table_info(import_record)", &rows);
    for (; !rows->isEof(); rows->moveNext()) present.insert(rows->getString(1, u""));
  } catch (...) {
    if (rows != nullptr) rows->release();
    throw;
  }
  rows->release();
  for (const RecordColumn& column : kRecordColumns)
    if (present.count(column.name) == 0)
      ExecOrThrow(target, (std::u16string(u"alter table import_record add column ") + column.name + u" " +
                           column.definition).c_str());
}

// An unknown tally is NULL.
InsertStatement& BindOptional(InsertStatement& statement, const std::optional<std::int64_t>& value) {
  return value.has_value() ? statement.int64(*value) : statement.blob(nullptr, 0, true);
}

}  // namespace

void WriteImportRecord(IDBConnection* target, const char16_t* tableName, const CopyTally& tally) {
  // Runs on every write, so the first write also upgrades an old record. table_name is the primary
  // key, so insert or replace keeps one row per table: a second write for a table replaces the
  // first.
  ExecOrThrow(target, CreateRecordSql().c_str());
  AddMissingColumns(target);
  InsertStatement write(target, kWriteRecordSql);
  write.text(tableName).int64(tally.rows).int64(tally.refused.count).text(tally.refused.firstReason);
  BindOptional(write, tally.rowsRead);
  BindOptional(write, tally.indexRows);
  // An empty otherTable is stored as NULL, like the other unknown tallies.
  if (tally.otherTable.empty())
    write.blob(nullptr, 0, true);
  else
    write.text(tally.otherTable);
  BindOptional(write, tally.otherRows);
  // A refused row becomes a thrown SQLITE_CONSTRAINT error, so callers see it as a failure.
  if (!write.run()) ThrowDBError(SQLITE_CONSTRAINT, u"the import record refused a table");
}

std::optional<std::set<std::u16string>> ReadImportRecord(IDBConnection* target) {
  // No table gives nullopt rather than an empty set, telling a file never recorded from one
  // recording no tables.
  if (!target->hasTable(u"import_record")) return std::nullopt;
  std::set<std::u16string> tables;
  IDBRecordset* rows = nullptr;
  try {
    target->execQuery(u"select table_name from import_record", &rows);
    for (; !rows->isEof(); rows->moveNext()) tables.insert(rows->getString(0, u""));
  } catch (...) {
    if (rows != nullptr) rows->release();
    throw;
  }
  rows->release();
  return tables;
}

int RecordTables(IDBConnection* target, const std::vector<std::u16string>& tables) {
  const bool recorded = RunInTransaction(target, [&] {
    // The record is made even for no table: its presence says that rows
    // arriving from now on are recorded.
    ExecOrThrow(target, CreateRecordSql().c_str());
    // Each table gets a default CopyTally: rows and refused 0, the optional tallies NULL.
    for (const std::u16string& table : tables) WriteImportRecord(target, table.c_str());
  });
  return recorded ? 0 : -1;
}

bool RecordHolds(IDBConnection* target, const char16_t* tableName) {
  if (!target->hasTable(u"import_record")) return false;
  IDBRecordset* rows = nullptr;
  ExecBoundQuery(target, u"select 1 from import_record where table_name = ?", {tableName}, &rows);
  const bool held = !rows->isEof();
  rows->release();
  return held;
}
