#include "import/files_source_lookup.h"

#include <string>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "import/session.h"

SourceLookup::~SourceLookup() {
  if (statement_ != nullptr) sqlite3_finalize(statement_);
}

bool SourceLookup::matches(const char16_t* value) {
  // The session opens every connection as the layer's SQLite connection.
  auto* db = static_cast<CSQLite3DB*>(SourceDb);
  if (db == nullptr) ThrowDBError(CPPSQLITE_ERROR, u"Source database not open");
  if (statement_ == nullptr) statement_ = db->compile(sql_);

  sqlite3_reset(statement_);
  const int bound =
      sqlite3_bind_text16(statement_, 1, value != nullptr ? value : u"", -1, SQLITE_TRANSIENT);
  if (bound != SQLITE_OK) ThrowDBError(bound, u"Error binding string param");
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW || result == SQLITE_DONE) {
    // Reset at once so that no read stays open on the old file.
    sqlite3_reset(statement_);
    return result == SQLITE_ROW;
  }
  const std::u16string message = static_cast<const char16_t*>(sqlite3_errmsg16(db->handle()));
  sqlite3_reset(statement_);
  ThrowDBError(result, message.c_str());
}
