#include "import/insert_statement.h"

#include <new>
#include <string_view>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/CSQLite3Statement.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"

namespace {

int CountPlaces(const char16_t* sql) {
  int count = 0;
  for (; *sql; ++sql)
    if (*sql == u'?') ++count;
  return count;
}

}  // namespace

InsertStatement::InsertStatement(IDBConnection* db, const char16_t* sql)
    : placeCount_(CountPlaces(sql)) {
  auto* connection = static_cast<CSQLite3DB*>(db);
  compiled_ = connection->compile(sql);  // throws on failure
  statement_ = new (std::nothrow) CSQLite3Statement(connection->handle(), compiled_);
  if (statement_ == nullptr) {
    sqlite3_finalize(compiled_);
    ThrowDBError(SQLITE_NOMEM, u"out of memory compiling an insert");
  }
}

InsertStatement::~InsertStatement() {
  if (statement_ != nullptr) statement_->release();
}

InsertStatement& InsertStatement::text(const char16_t* value) {
  statement_->bindText(next_++, value != nullptr ? value : u"");
  return *this;
}

InsertStatement& InsertStatement::textKept(const char16_t* value) {
  const int result = sqlite3_bind_text16(compiled_, next_++, value != nullptr ? value : u"", -1, SQLITE_STATIC);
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

InsertStatement& InsertStatement::textOf(SourceRow& row, const char16_t* column) {
  const HandedText handed = row.unchangedText(column);
  if (!handed) return text(row.textPtr(column));
  // SQLite keeps the bytes for the row (the insert runs before the row
  // moves): bound in place, converted only when the new file's encoding
  // differs, exactly as it converts a bound value of that encoding.
  const int result =
      handed.utf8 ? sqlite3_bind_text(compiled_, next_++, static_cast<const char*>(handed.bytes), handed.length,
                                      SQLITE_STATIC)
                  : sqlite3_bind_text16(compiled_, next_++, handed.bytes, handed.length, SQLITE_STATIC);
  if (result != SQLITE_OK) ThrowDBError(result, u"Error binding string param");
  return *this;
}

bool InsertStatement::run() {
  const int bound = next_ - 1;
  next_ = 1;
  if (bound != placeCount_)
    ThrowDBError(CPPSQLITE_ERROR, u"Insert run with a value missing or too many");
  try {
    statement_->execUpdate();
  } catch (IDBException* e) {
    if ((e->getErrorCode() & 0xFF) != SQLITE_CONSTRAINT) throw;
    e->release();
    return false;
  }
  ++written_;
  return true;
}

std::u16string InsertedTable(const char16_t* sql) {
  static constexpr std::u16string_view kLead = u"insert into ";
  const std::u16string_view text = sql != nullptr ? sql : u"";
  if (text.substr(0, kLead.size()) != kLead) return std::u16string();
  std::u16string name;
  for (char16_t c : text.substr(kLead.size())) {
    const bool word = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    if (!word) break;
    name += c;
  }
  return name;
}
