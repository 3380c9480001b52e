#include "import/old_table_rows.h"

#include <limits>
#include <string>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
// Stretches of ids sampled, and ids in each: a table with gaps in any of
// them is counted.
constexpr std::uint64_t kSamples = 16;
constexpr std::uint64_t kSampleIds = 8;

// One statement on db with 64-bit values bound in order; its first column, or
// none when it gives no row or NULL.
bool QueryInteger(IDBConnection* db, const std::u16string& sql, std::initializer_list<std::int64_t> values,
                  std::int64_t& result) {
  auto* connection = static_cast<CSQLite3DB*>(db);
  sqlite3_stmt* statement = connection->compile(sql.c_str());  // throws on failure
  int place = 1;
  for (const std::int64_t value : values) sqlite3_bind_int64(statement, place++, value);
  const int step = sqlite3_step(statement);
  const bool found = step == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL;
  if (found) result = sqlite3_column_int64(statement, 0);
  const int finished = sqlite3_finalize(statement);
  if (step != SQLITE_ROW && step != SQLITE_DONE)
    ThrowDBError(finished, static_cast<const char16_t*>(sqlite3_errmsg16(connection->handle())));
  return found;
}

// Whether every sampled stretch of ids from low to high (span of them) is taken.
bool SamplesAreFull(IDBConnection* db, const std::u16string& table, std::int64_t low, std::uint64_t span) {
  const std::u16string sql = u"select count(*) from " + table + u" where rowid between ? and ?";
  for (std::uint64_t sample = 0; sample < kSamples; ++sample) {
    // Spread from the first ids to the last; spans stay below 2^63 here.
    const std::uint64_t offset = (span - kSampleIds) / (kSamples - 1) * sample;
    const std::int64_t first = low + static_cast<std::int64_t>(offset);
    std::int64_t taken = 0;
    QueryInteger(db, sql, {first, first + static_cast<std::int64_t>(kSampleIds) - 1}, taken);
    if (taken != static_cast<std::int64_t>(kSampleIds)) return false;
  }
  return true;
}

}  // namespace

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) { return a > kLargest - b ? kLargest : a + b; }

std::int64_t CountOldTableRows(IDBConnection* db, const char16_t* table) {
  if (db == nullptr || table == nullptr || *table == u'\0') return 0;
  const std::u16string name = table;
  try {
    std::int64_t low = 0;
    std::int64_t high = 0;
    // Each a single look at one end of the table's key.
    if (!QueryInteger(db, u"select min(rowid) from " + name, {}, low)) return 0;
    QueryInteger(db, u"select max(rowid) from " + name, {}, high);
    // high - low + 1 without overflow (ids may be negative).
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
    const bool spanFits = span != 0 && span <= static_cast<std::uint64_t>(kLargest);
    if (spanFits && span > kSamples * kSampleIds && SamplesAreFull(db, name, low, span))
      return static_cast<std::int64_t>(span);
    std::int64_t rows = 0;
    QueryInteger(db, u"select count(*) from " + name, {}, rows);
    return rows;
  } catch (IDBException* e) {
    e->release();
    return 0;
  }
}
