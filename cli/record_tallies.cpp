/*
 * Reads the import_record table into a RecordTallies map keyed by table_name, and sums what the
 * copied tables wrote into each destination table. RecordColumns looks each column up by name
 * once, so a record lacking some columns still reads: its missing counts become 0 or unknown, its
 * missing texts empty.
 */
#include "cli/record_tallies.h"

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "cli/keyed_database.h"

namespace {

// A record's column by name; -1 when the record has none of that name.
class RecordColumns {
 public:
  explicit RecordColumns(sqlite3_stmt* statement) : statement_(statement) {}
  // A linear scan, but it runs once per column name before any row is stepped, not once per row.
  int find(const char* name) const {
    for (int column = 0; column < sqlite3_column_count(statement_); ++column)
      if (std::string(sqlite3_column_name(statement_, column)) == name) return column;
    return -1;
  }
  std::string text(int column) const {
    const auto* value = column >= 0 ? reinterpret_cast<const char*>(sqlite3_column_text(statement_, column)) : nullptr;
    return value != nullptr ? value : "";
  }
  // Unknown for a missing column or NULL.
  std::optional<long long> number(int column) const {
    if (column < 0 || sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(statement_, column);
  }

 private:
  sqlite3_stmt* statement_;
};

}  // namespace

RecordTallies ReadRecordTallies(KeyedDatabase& target) {
  RecordTallies record;
  if (!target.hasTable("import_record")) return record;
  sqlite3_stmt* statement = nullptr;
  target.check(sqlite3_prepare_v2(target.handle(), "select * from import_record", -1, &statement, nullptr), SQLITE_OK,
               "reading the import record");
  const RecordColumns columns(statement);
  const int name = columns.find("table_name");
  const int rows = columns.find("rows");
  const int refused = columns.find("refused");
  const int reason = columns.find("refused_reason");
  const int read = columns.find("rows_read");
  const int index = columns.find("index_rows");
  const int otherTable = columns.find("other_table");
  const int otherRows = columns.find("other_rows");
  int stepped = SQLITE_DONE;
  // With no table_name column no row is stepped and stepped stays SQLITE_DONE, so an empty map
  // comes back without error; a table named twice keeps its last row's values.
  while (name >= 0 && (stepped = sqlite3_step(statement)) == SQLITE_ROW) {
    RecordTally& tally = record[columns.text(name)];
    tally.rows = columns.number(rows).value_or(0);
    tally.refused = columns.number(refused).value_or(0);
    tally.refusedReason = columns.text(reason);
    tally.rowsRead = columns.number(read);
    tally.indexRows = columns.number(index);
    tally.otherTable = columns.text(otherTable);
    tally.otherRows = columns.number(otherRows);
  }
  // Finalizing before the check releases the statement even when a failed step makes check throw.
  sqlite3_finalize(statement);
  target.check(stepped, SQLITE_DONE, "reading the import record");
  return record;
}

std::map<std::string, long long> RowsWrittenInto(const RecordTallies& record, const std::set<std::string>& copied) {
  std::map<std::string, long long> written;
  for (const auto& [table, tally] : record) {
    if (copied.count(table) == 0) continue;
    written[table] += tally.rows;
    // Every copied table in the record adds to msg_index, with 0 when its index count is unknown,
    // so the result then always holds a msg_index entry. Example: chat_msg with rows 10 and
    // indexRows 10 plus group_msg with rows 4 and no index count gives chat_msg 10, group_msg 4,
    // msg_index 10.
    written["msg_index"] += tally.indexRows.value_or(0);
    if (!tally.otherTable.empty()) written[tally.otherTable] += tally.otherRows.value_or(0);
  }
  return written;
}
