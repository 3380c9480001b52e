#include "import/import_record.h"

#include <string_view>

#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/bound_query.h"
#include "import/db_failure.h"
#include "import/insert_statement.h"
#include "import/transaction_check.h"

namespace {

const char16_t* const kCreateRecordSql =
    u"create table if not exists import_record(table_name TEXT PRIMARY KEY NOT NULL, "
    u"rows INTEGER NOT NULL DEFAULT 0, refused INTEGER NOT NULL DEFAULT 0, refused_reason TEXT NOT NULL DEFAULT '')";
const char16_t* const kWriteRecordSql =
    u"insert or replace into import_record(table_name, rows, refused, refused_reason) values(?, ?, ?, ?)";

// A record made before refusals were kept lacks their columns; its rows
// read as none refused.
void AddRefusalColumns(IDBConnection* target) {
  IDBRecordset* rows = nullptr;
  int present = 0;
  try {
    target->execQuery(u"pragma table_info(import_record)", &rows);
    for (; !rows->isEof(); rows->moveNext())
      if (std::u16string_view(rows->getString(1, u"")) == u"refused") present = 1;
  } catch (...) {
    if (rows != nullptr) rows->release();
    throw;
  }
  rows->release();
  if (present != 0) return;
  ExecOrThrow(target, u"alter table import_record add column refused INTEGER NOT NULL DEFAULT 0");
  ExecOrThrow(target, u"alter table import_record add column refused_reason TEXT NOT NULL DEFAULT ''");
}

}  // namespace

void WriteImportRecord(IDBConnection* target, const char16_t* tableName, std::int64_t rows,
                       const Refusals& refused) {
  ExecOrThrow(target, kCreateRecordSql);
  AddRefusalColumns(target);
  InsertStatement write(target, kWriteRecordSql);
  if (!write.text(tableName).int64(rows).int64(refused.count).text(refused.firstReason).run())
    ThrowDBError(SQLITE_CONSTRAINT, u"the import record refused a table");
}

std::optional<std::set<std::u16string>> ReadImportRecord(IDBConnection* target) {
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
    ExecOrThrow(target, kCreateRecordSql);
    for (const std::u16string& table : tables) WriteImportRecord(target, table.c_str(), 0);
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
