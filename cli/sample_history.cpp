/*
 * Fills every table of a keyed history database with generated rows. GenerateSampleHistory lists
 * the tables, creating the bundled old schema first when there are none, splits the requested row
 * count with RowsPerTable, and calls FillTable for each table. FillTable reads the columns with
 * PlanColumns, prepares one insert, and binds values from MakeSampleValue row by row. A seed mixed
 * from the caller's seed and the table name keeps each table reproducible and independent of the
 * others.
 */
#include "cli/sample_history.h"

#include <algorithm>
#include <cmath>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "cli/keyed_database.h"
#include "cli/sample_values.h"
#include "hostapi/import_terms.h"
#include "schema/schema_text.h"

namespace {

// Share of all rows per table; every other table shares what is left equally.
struct TableShare {
  const char* table;
  double share;
};

// The three shares sum to 0.70; when all three tables exist, the remaining 0.30 is split among the
// rest.
constexpr TableShare kDominantTables[] = {
    {"chat_msg", 0.35},
    {"group_msg", 0.22},
    {"muc_msg", 0.13},
};

struct ColumnPlan {
  std::string name;
  ValueKind kind;
  bool nullable;
};

// Skips SQLite's internal tables and export_info; the name order fixes both the order tables are
// filled and the order of SampleHistory::rowsPerTable.
std::vector<std::string> TableNames(KeyedDatabase& db) {
  std::vector<std::string> names;
  sqlite3_stmt* statement = nullptr;
  db.check(sqlite3_prepare_v2(db.handle(),
                              "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' "
                              "and name <> 'export_info' order by name",
                              -1, &statement, nullptr),
           SQLITE_OK, "listing tables");
  while (sqlite3_step(statement) == SQLITE_ROW)
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  sqlite3_finalize(statement);
  return names;
}

std::vector<ColumnPlan> PlanColumns(KeyedDatabase& db, const std::string& table) {
  std::vector<ColumnPlan> columns;
  sqlite3_stmt* statement = nullptr;
  db.check(sqlite3_prepare_v2(db.handle(), ("pragma table_info(" + QuoteIdentifier(table) + ")").c_str(), -1,
                              &statement, nullptr),
           SQLITE_OK, "reading columns");
  while (sqlite3_step(statement) == SQLITE_ROW) {
    // table_info columns 1, 2, 3 and 5 are name, declared type, notnull and pk; a column is
    // nullable only when it is neither NOT NULL nor in the primary key. A missing declared type is
    // read as empty.
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(statement, 2));
    const bool notNull = sqlite3_column_int(statement, 3) != 0;
    const bool primaryKey = sqlite3_column_int(statement, 5) != 0;
    columns.push_back(ColumnPlan{name, KindOfColumn(name, type != nullptr ? type : "", primaryKey),
                                 !notNull && !primaryKey});
  }
  sqlite3_finalize(statement);
  return columns;
}

// Rows per table: the dominant shares first, the rest equally, at least one each.
std::vector<long long> RowsPerTable(const std::vector<std::string>& tables, long long rows) {
  double dominant = 0;
  std::size_t others = 0;
  for (const std::string& table : tables) {
    const auto found = std::find_if(std::begin(kDominantTables), std::end(kDominantTables),
                                    [&](const TableShare& s) { return table == s.table; });
    if (found != std::end(kDominantTables))
      dominant += found->share;
    else
      ++others;
  }
  const double otherShare = others > 0 ? (1.0 - dominant) / static_cast<double>(others) : 0.0;
  // scale renormalises when the shares present do not add up to 1: with only chat_msg present,
  // scale is 0.35 and it gets every row. With 1000 rows over the three dominant tables and three
  // others, otherShare is 0.1, scale 1.0, and the counts are 350, 220, 130, 100, 100, 100.
  const double scale = dominant + otherShare * static_cast<double>(others);
  std::vector<long long> counts;
  for (const std::string& table : tables) {
    double share = otherShare;
    for (const TableShare& s : kDominantTables)
      if (table == s.table) share = s.share;
    const double count = std::round(static_cast<double>(rows) * share / (scale > 0 ? scale : 1));
    counts.push_back(std::max(1LL, static_cast<long long>(count)));
  }
  // Rounding leaves a few rows over or under: the largest table takes them.
  if (!counts.empty()) {
    long long total = 0;
    for (long long count : counts) total += count;
    long long& largest = *std::max_element(counts.begin(), counts.end());
    // The correction can leave the total above rows: 3 rows over 6 tables gives six counts of 1,
    // and the largest stays 1 instead of going to -2, so 6 rows are made.
    largest = std::max(1LL, largest + rows - total);
  }
  return counts;
}

void BindValue(sqlite3_stmt* statement, int place, const SampleValue& value) {
  switch (value.type) {
    case SampleValue::Type::Null:
      sqlite3_bind_null(statement, place);
      break;
    case SampleValue::Type::Integer:
      sqlite3_bind_int64(statement, place, value.integer);
      break;
    case SampleValue::Type::Real:
      sqlite3_bind_double(statement, place, value.real);
      break;
    case SampleValue::Type::Text:
      // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the SampleValue
      // passed in is a temporary gone before sqlite3_step runs.
      sqlite3_bind_text(statement, place, value.text.data(), static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
      break;
    case SampleValue::Type::Bytes:
      sqlite3_bind_blob(statement, place, value.text.data(), static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
      break;
  }
}

void FillTable(KeyedDatabase& db, const std::string& table, long long rows, unsigned seed) {
  const std::vector<ColumnPlan> columns = PlanColumns(db, table);
  if (columns.empty()) return;
  std::string names;
  std::string places;
  for (const ColumnPlan& column : columns) {
    names += (names.empty() ? "" : ", ") + QuoteIdentifier(column.name);
    places += places.empty() ? "?" : ", ?";
  }
  sqlite3_stmt* insert = nullptr;
  db.check(sqlite3_prepare_v2(db.handle(),
                              ("insert into " + QuoteIdentifier(table) + "(" + names + ") values(" + places + ")").c_str(),
                              -1, &insert, nullptr),
           SQLITE_OK, "preparing an insert");
  std::uint64_t tableSeed = seed;
  // Mixing the table name into the seed gives each table its own stream, so adding or dropping a
  // table does not shift the values of the others.
  for (char c : table) tableSeed = tableSeed * 131 + static_cast<unsigned char>(c);
  SampleRandom random(tableSeed);

  db.exec("begin");
  try {
    for (long long number = 1; number <= rows; ++number) {
      SampleRow row;
      row.number = number;
      row.tableRows = rows;
      // userSent and otherUser are drawn once per row, so the sender, recipient and recipient-list
      // columns of one row agree with each other.
      row.userSent = random.chance(50);
      row.otherUser = "u" + std::to_string(1001 + random.below(199));
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const int place = static_cast<int>(i) + 1;
        // NULL is decided before any value is made, so that column draws nothing more from random
        // for this row.
        if (columns[i].nullable && random.chance(2))
          sqlite3_bind_null(insert, place);
        else
          BindValue(insert, place, MakeSampleValue(columns[i].kind, table, row, random));
      }
      db.check(sqlite3_step(insert), SQLITE_DONE, ("inserting into " + table).c_str());
      sqlite3_reset(insert);
    }
    db.exec("commit");
  } catch (...) {
    // The statement is finalized before the rollback and the exception goes on, so a table that
    // fails keeps none of the rows inserted since begin.
    sqlite3_finalize(insert);
    db.exec("rollback");
    throw;
  }
  sqlite3_finalize(insert);
}

}  // namespace

SampleHistory GenerateSampleHistory(const std::string& path, long long rows, unsigned seed, HistoryEncoding encoding) {
  KeyedDatabase db(path, ImportPassphrase(), true);
  // Sample data: losing it to a crash costs nothing, so skip the syncs.
  db.exec("pragma synchronous = off");
  // A file that already has tables is filled as it stands, with the new rows added to what is
  // there.
  if (TableNames(db).empty()) db.exec(SchemaSqlIn(OldSchemaSql(), encoding));

  SampleHistory history;
  const std::vector<std::string> tables = TableNames(db);
  const std::vector<long long> counts = RowsPerTable(tables, rows);
  for (std::size_t i = 0; i < tables.size(); ++i) {
    FillTable(db, tables[i], counts[i], seed);
    history.rowsPerTable.emplace_back(tables[i], counts[i]);
    history.totalRows += counts[i];
  }
  return history;
}
