#include "import/batch_insert.h"

#include <string>
#include <string_view>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "import/insert_statement.h"
#include "import/session.h"

namespace {

// "insert into t(a, b) select c0, c1 from <feed>" for "insert into t(a, b)
// values(?, ?)"; empty when the insert is not of that form or names more
// places than the feed has columns.
std::u16string FeedInsertSql(std::u16string_view sql) {
  static constexpr std::u16string_view kValues = u" values(";
  const std::size_t values = sql.find(kValues);
  if (values == std::u16string_view::npos) return std::u16string();
  std::u16string select = std::u16string(sql.substr(0, values)) + u" select ";
  int depth = 1;
  int place = 0;
  std::size_t at = values + kValues.size();
  for (; at < sql.size() && depth > 0; ++at) {
    const char16_t c = sql[at];
    if (c == u'\'' || c == u'"') return std::u16string();  // quoted texts are not looked into
    if (c == u'(') ++depth;
    if (c == u')' && --depth == 0) break;
    if (c == u'?') {
      if (place == kFeedColumns) return std::u16string();
      select += u"c";
      for (const char ch : std::to_string(place++)) select += static_cast<char16_t>(ch);
    } else {
      select += c;
    }
  }
  // Nothing may follow the values list.
  if (depth != 0 || sql.find_first_not_of(u' ', at + 1) != std::u16string_view::npos) return std::u16string();
  return select + u" from " + kFeedTable;
}

// Whether a trigger of either schema fires on inserts into table (or the
// question could not be answered).
bool MayHaveTrigger(sqlite3* db, const std::u16string& table) {
  static const char16_t* const kTriggerSql =
      u"select 1 from sqlite_master where type = 'trigger' and tbl_name = ?1 "
      u"collate nocase "
      u"union all select 1 from sqlite_temp_master where type = 'trigger' and "
      u"tbl_name = ?1 collate nocase";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare16_v2(db, kTriggerSql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return true;
  }
  sqlite3_bind_text16(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  const int step = sqlite3_step(statement);
  sqlite3_finalize(statement);
  return step != SQLITE_DONE;
}

}  // namespace

std::unique_ptr<BatchInsert> BatchInsert::For(const char16_t* insertSql, RowFeed& feed) {
  if (TargetDb == nullptr || insertSql == nullptr) return nullptr;
  sqlite3* db = static_cast<CSQLite3DB*>(TargetDb)->handle();
  const std::u16string sql = FeedInsertSql(insertSql);
  if (sql.empty() || MayHaveTrigger(db, InsertedTable(insertSql))) return nullptr;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare16_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return std::unique_ptr<BatchInsert>(new BatchInsert(db, statement, feed));
}

BatchInsert::~BatchInsert() { sqlite3_finalize(statement_); }

std::int64_t BatchInsert::insert(const FeedRows& rows) {
  const ShownRows shown(feed_, rows);
  const int step = sqlite3_step(statement_);
  if (step == SQLITE_DONE) {
    const int changes = sqlite3_changes(db_);
    sqlite3_reset(statement_);
    return changes;
  }
  // The statement's own code for the failed step, as resetting it gives.
  const int code = sqlite3_reset(statement_);
  ThrowDBError(code, static_cast<const char16_t*>(sqlite3_errmsg16(db_)));
}
