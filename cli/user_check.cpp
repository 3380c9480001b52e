#include "cli/user_check.h"

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "cli/keyed_database.h"
#include "hostapi/import_terms.h"

namespace {

std::u16string ColumnText16(sqlite3_stmt* statement, int column) {
  const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
  const int bytes = sqlite3_column_bytes16(statement, column);
  return text != nullptr ? std::u16string(text, static_cast<std::size_t>(bytes) / 2) : std::u16string();
}

// Runs a query that yields at most one row; false when it fails (an odd old
// layout: the handler meets that itself). found tells whether a row came,
// text holds its first column.
bool QueryOne(KeyedDatabase& source, const char* sql, const std::string& bound, bool& found, std::string& text) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(source.handle(), sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return false;
  }
  if (!bound.empty()) sqlite3_bind_text(statement, 1, bound.c_str(), -1, SQLITE_TRANSIENT);
  const int stepped = sqlite3_step(statement);
  found = stepped == SQLITE_ROW;
  const auto* column = found ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)) : nullptr;
  text = column != nullptr ? column : "";
  sqlite3_finalize(statement);
  return stepped == SQLITE_ROW || stepped == SQLITE_DONE;
}

}  // namespace

UserMatch FindUserInChats(KeyedDatabase& source, const std::string& userId, std::string& spelling) {
  spelling = userId;
  if (!source.hasTable("chat_msg")) return UserMatch::kNoChats;
  bool found = false;
  std::string text;
  if (!QueryOne(source, "select 1 from chat_msg limit 1", "", found, text) || !found) return UserMatch::kNoChats;
  // Most ids are ASCII: SQLite's own case-blind comparison finds them at once.
  if (!QueryOne(source,
                "select case when u_from = ?1 collate nocase then u_from else u_to end from chat_msg "
                "where u_from = ?1 collate nocase or u_to = ?1 collate nocase limit 1",
                userId, found, text))
    return UserMatch::kNoChats;
  if (found) {
    spelling = text;
    return UserMatch::kNamed;
  }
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
    const std::u16string party = ColumnText16(statement, 0);
    if (SameUserId(party, id)) {
      match = UserMatch::kNamed;
      spelling = Utf16ToUtf8(party);
      break;
    }
  }
  sqlite3_finalize(statement);
  if (match == UserMatch::kNotNamed && stepped != SQLITE_DONE) return UserMatch::kNoChats;
  return match;
}
