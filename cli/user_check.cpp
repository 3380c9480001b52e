#include "cli/user_check.h"

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "cli/keyed_database.h"
#include "import/user_ids.h"

namespace {

std::u16string ColumnText16(sqlite3_stmt* statement, int column) {
  const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
  const int bytes = sqlite3_column_bytes16(statement, column);
  return text != nullptr ? std::u16string(text, static_cast<std::size_t>(bytes) / 2) : std::u16string();
}

// Runs a query that yields one number; nothing when it fails (an odd old
// layout: the handler meets that itself).
bool QueryCount(KeyedDatabase& source, const char* sql, const std::string& bound, long long& count) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(source.handle(), sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return false;
  }
  if (!bound.empty()) sqlite3_bind_text(statement, 1, bound.c_str(), -1, SQLITE_TRANSIENT);
  const int stepped = sqlite3_step(statement);
  count = stepped == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
  sqlite3_finalize(statement);
  return stepped == SQLITE_ROW;
}

}  // namespace

bool SameChatUser(const std::u16string& a, const std::u16string& b) { return SameUserId(a, b); }

UserMatch FindUserInChats(KeyedDatabase& source, const std::string& userId) {
  if (!source.hasTable("chat_msg")) return UserMatch::kNoChats;
  long long rows = 0;
  if (!QueryCount(source, "select count(*) from (select 1 from chat_msg limit 1)", "", rows) || rows == 0)
    return UserMatch::kNoChats;
  // Most ids are ASCII: SQLite's own case-blind comparison finds them at once.
  long long named = 0;
  if (!QueryCount(source,
                  "select exists(select 1 from chat_msg where u_from = ?1 collate nocase or u_to = ?1 collate nocase)",
                  userId, named))
    return UserMatch::kNoChats;
  if (named != 0) return UserMatch::kNamed;
  // Otherwise every party, compared with the handler's wider folding.
  const std::u16string id = Utf8ToUtf16(userId);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(source.handle(), "select u_from from chat_msg union select u_to from chat_msg", -1,
                         &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return UserMatch::kNoChats;
  }
  UserMatch match = UserMatch::kNotNamed;
  int stepped = SQLITE_ROW;
  while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
    if (SameChatUser(ColumnText16(statement, 0), id)) {
      match = UserMatch::kNamed;
      break;
    }
  }
  sqlite3_finalize(statement);
  if (match == UserMatch::kNotNamed && stepped != SQLITE_DONE) return UserMatch::kNoChats;
  return match;
}
