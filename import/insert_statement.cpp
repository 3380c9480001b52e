/*
 * Wraps one compiled insert so it can be run once per row. The constructor counts the ? places and
 * compiles the SQL. Each binder fills the next place in turn, and run checks that every place got
 * a value, executes, and starts the next row at place 1. A constraint refusal that leaves the
 * transaction open becomes a false result and is counted, with the first reason kept; every other
 * failure propagates. InsertedTable and InsertedColumns read the target table and its column list
 * out of the statement text.
 */
#include "import/insert_statement.h"

#include <new>
#include <string_view>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/CSQLite3Statement.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/transaction_check.h"

namespace {

// Every ? character counts as a place, so "values(?, ?, ?)" gives 3.
int CountPlaces(const char16_t* sql) {
  int count = 0;
  for (; *sql; ++sql)
    if (*sql == u'?') ++count;
  return count;
}

}  // namespace

InsertStatement::InsertStatement(IDBConnection* db, const char16_t* sql)
    : db_(db), placeCount_(CountPlaces(sql)) {
  auto* connection = static_cast<CSQLite3DB*>(db);
  compiled_ = connection->compile(sql);  // throws on failure
  statement_ = new (std::nothrow) CSQLite3Statement(connection->handle(), compiled_);
  // No object owns the compiled statement yet, so it is finalized here before throwing; the
  // destructor does not run for a constructor that throws.
  if (statement_ == nullptr) {
    sqlite3_finalize(compiled_);
    ThrowDBError(SQLITE_NOMEM, u"out of memory compiling an insert");
  }
}

InsertStatement::~InsertStatement() {
  if (statement_ != nullptr) statement_->release();
}

InsertStatement& InsertStatement::text(const char16_t* value) {
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text may change at once. A
  // null value is bound as the empty text.
  const int result = sqlite3_bind_text16(compiled_, next_++, value != nullptr ? value : u"", -1, SQLITE_TRANSIENT);
  if (result != SQLITE_OK) ThrowDBError(result, u"Error binding string param");
  return *this;
}

InsertStatement& InsertStatement::int32(int value) {
  statement_->bindInt(next_++, value);
  return *this;
}

InsertStatement& InsertStatement::int64(std::int64_t value) {
  statement_->bindInt64(next_++, value);
  return *this;
}

InsertStatement& InsertStatement::blob(const unsigned char* data, int length, bool isNull) {
  if (isNull) {
    statement_->bindNull(next_++);
  } else {
    // An empty value has no data pointer; bind it as empty bytes, not NULL.
    static const unsigned char kNoBytes[1] = {0};
    statement_->bindBlob(next_++, data != nullptr ? data : kNoBytes, length);
  }
  return *this;
}

InsertStatement& InsertStatement::textBytes(const void* bytes, int length, bool utf8) {
  // An empty text has no bytes to point at; it stays an empty text, not NULL.
  if (bytes == nullptr) {
    bytes = "";
    length = 0;
  }
  const int result = utf8 ? sqlite3_bind_text(compiled_, next_++, static_cast<const char*>(bytes), length, SQLITE_STATIC)
                          : sqlite3_bind_text16(compiled_, next_++, bytes, length, SQLITE_STATIC);
  if (result != SQLITE_OK) ThrowDBError(result, u"Error binding string param");
  return *this;
}

namespace {

// The database's reason for refusing a row, as the user should read it: a
// trigger's message alone would not say where it came from.
std::u16string RefusalReason(sqlite3* db) {
  const auto* said = static_cast<const char16_t*>(sqlite3_errmsg16(db));
  const std::u16string message = said != nullptr ? said : u"";
  // The extended code tells a trigger's RAISE(ABORT) apart from other constraints, so a trigger
  // message "x" reads "a trigger refused it: x".
  if (sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_TRIGGER) return u"a trigger refused it: " + message;
  return message;
}

}  // namespace

void InsertStatement::noteRefusal(const std::u16string& reason) {
  // The count is tested before it is raised, so only the first refusal's reason is stored.
  if (refused_++ == 0) firstRefusal_ = reason;
}

bool InsertStatement::run() {
  // next_ is one past the last bound place: three bound values leave it at 4, so bound is 3. It is
  // reset before the check, so the next row binds from place 1 even after a throw.
  const int bound = next_ - 1;
  next_ = 1;
  if (bound != placeCount_)
    ThrowDBError(CPPSQLITE_ERROR, u"Insert run with a value missing or too many");
  int changes = 0;
  try {
    changes = statement_->execUpdate();
  } catch (IDBException* e) {
    // The low byte of the extended code is the primary code, so trigger and other constraint codes
    // all match SQLITE_CONSTRAINT. When the refusal ended the transaction, the exception goes on
    // unreleased to the caller. Otherwise it is released here because it is swallowed.
    if ((e->getErrorCode() & 0xFF) != SQLITE_CONSTRAINT || !TransactionStillOpen(db_)) throw;
    e->release();
    noteRefusal(RefusalReason(static_cast<CSQLite3DB*>(db_)->handle()));
    return false;
  }
  // No error and no change means the row was ignored rather than refused.
  if (changes == 0) {
    noteRefusal(u"the new table ignored it (ON CONFLICT IGNORE or a trigger's RAISE(IGNORE))");
    return false;
  }
  ++written_;
  return true;
}

std::u16string InsertedTable(const char16_t* sql) {
  static constexpr std::u16string_view kLead = u"insert into ";
  const std::u16string_view text = sql != nullptr ? sql : u"";
  // Only the exact lower-case lead with single spaces matches; anything else gives the empty name.
  if (text.substr(0, kLead.size()) != kLead) return std::u16string();
  std::u16string name;
  // The name ends at the first character outside letters, digits and underscore, so "insert into
  // chat_msg(id" gives "chat_msg".
  for (char16_t c : text.substr(kLead.size())) {
    const bool word = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    if (!word) break;
    name += c;
  }
  return name;
}

std::vector<std::u16string> InsertedColumns(const char16_t* sql) {
  const std::u16string_view text = sql != nullptr ? sql : u"";
  const std::u16string table = InsertedTable(sql);
  std::vector<std::u16string> columns;
  if (table.empty()) return columns;
  std::size_t at = text.find_first_not_of(u' ', std::u16string_view(u"insert into ").size() + table.size());
  if (at == std::u16string_view::npos || text[at] != u'(') return columns;
  std::u16string name;
  // Spaces are dropped and commas split names, so "(id, type)" gives "id" and "type".
  for (++at; at < text.size() && text[at] != u')'; ++at) {
    const char16_t c = text[at];
    if (c == u',') {
      columns.push_back(name);
      name.clear();
    } else if (c != u' ') {
      name += c;
    }
  }
  // The name before ')' is added only when the closing parenthesis was found.
  if (at < text.size()) columns.push_back(name);
  return columns;
}
