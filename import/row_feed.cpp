#include "import/row_feed.h"

#include <new>
#include <string>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "import/session.h"

const char16_t* const kFeedTable = u"temp.ledgerline_feed";

namespace {

const char* const kModuleName = "ledgerline_feed";
const char* const kCreateFeedSql =
    "create virtual table if not exists "
    "temp.ledgerline_feed using ledgerline_feed";

struct FeedTable {
  sqlite3_vtab base;
  RowFeed* feed;
};

struct FeedCursor {
  sqlite3_vtab_cursor base;
  std::size_t row;
};

FeedCursor& CursorOf(sqlite3_vtab_cursor* cursor) { return *reinterpret_cast<FeedCursor*>(cursor); }
// The rows the cursor's feed shows now (null: none).
const FeedRows* ShownOf(sqlite3_vtab_cursor* cursor) {
  return reinterpret_cast<FeedTable*>(cursor->pVtab)->feed->rows();
}

std::string ColumnsSql() {
  std::string sql = "create table x(";
  for (int column = 0; column < kFeedColumns; ++column) sql += (column == 0 ? "c" : ", c") + std::to_string(column);
  return sql + ")";
}

// Also the table's create: the feed keeps nothing, so a temp table's create
// and a later connect are the same.
int Connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** made, char**) {
  const int declared = sqlite3_declare_vtab(db, ColumnsSql().c_str());
  if (declared != SQLITE_OK) return declared;
  auto* table = new (std::nothrow) FeedTable{};
  if (table == nullptr) return SQLITE_NOMEM;
  table->feed = static_cast<RowFeed*>(aux);
  *made = &table->base;
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table) {
  delete reinterpret_cast<FeedTable*>(table);
  return SQLITE_OK;
}

// Every read is a scan of the rows shown, in order.
int BestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  info->estimatedCost = 1000;
  return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** made) {
  auto* cursor = new (std::nothrow) FeedCursor{};
  if (cursor == nullptr) return SQLITE_NOMEM;
  *made = &cursor->base;
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
  delete &CursorOf(cursor);
  return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**) {
  CursorOf(cursor).row = 0;
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* cursor) {
  ++CursorOf(cursor).row;
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* cursor) {
  const FeedRows* rows = ShownOf(cursor);
  return rows == nullptr || CursorOf(cursor).row >= rows->count() ? 1 : 0;
}

int Column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column) {
  if (Eof(cursor)) {
    sqlite3_result_null(context);
  } else {
    ShownOf(cursor)->result(CursorOf(cursor).row, column, context);
  }
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(CursorOf(cursor).row) + 1;
  return SQLITE_OK;
}

sqlite3_module MakeModule() {
  sqlite3_module module{};
  module.iVersion = 1;
  module.xCreate = Connect;
  module.xConnect = Connect;
  module.xBestIndex = BestIndex;
  module.xDisconnect = Disconnect;
  module.xDestroy = Disconnect;
  module.xOpen = Open;
  module.xClose = Close;
  module.xFilter = Filter;
  module.xNext = Next;
  module.xEof = Eof;
  module.xColumn = Column;
  module.xRowid = Rowid;
  return module;
}

const sqlite3_module kModule = MakeModule();

void DeleteFeed(void* feed) { delete static_cast<RowFeed*>(feed); }

// The connection the feed below belongs to (see TargetDbConnectionNumber).
std::uint64_t feedConnection = 0;
RowFeed* feed = nullptr;

}  // namespace

RowFeed* RowFeed::OfTarget() {
  if (TargetDb == nullptr) return nullptr;
  sqlite3* db = static_cast<CSQLite3DB*>(TargetDb)->handle();
  if (db == nullptr) return nullptr;
  // A module is registered once per connection, which owns the feed from
  // then on and deletes it when it closes.
  if (feedConnection != TargetDbConnectionNumber()) {
    feedConnection = TargetDbConnectionNumber();
    feed = new (std::nothrow) RowFeed();
    if (feed != nullptr && sqlite3_create_module_v2(db, kModuleName, &kModule, feed, DeleteFeed) != SQLITE_OK)
      feed = nullptr;  // SQLite has called DeleteFeed
  }
  if (feed == nullptr) return nullptr;
  // Asked every time: the table's create is undone with a transaction that
  // rolls back.
  if (sqlite3_exec(db, kCreateFeedSql, nullptr, nullptr, nullptr) != SQLITE_OK) return nullptr;
  return feed;
}
