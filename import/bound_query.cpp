/*
 * Binds text parameters into one compiled SQL statement and runs its first step while the
 * connection is held. On success the statement is handed to a new recordset; on any failure it is
 * finalized and an error is thrown.
 */
#include "import/bound_query.h"

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/ConnectionHold.h"
#include "Common/Extend/SQLite3Utils/CSQLite3Query.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"

void ExecBoundQuery(IDBConnection* db, const char16_t* sql,
                    std::initializer_list<const char16_t*> texts, IDBRecordset** recordset) {
  if (recordset == nullptr) ThrowDBError(CPPSQLITE_ERROR, u"Invalid parameter");
  if (*recordset != nullptr) {
    (*recordset)->release();
    *recordset = nullptr;
  }
  auto* connection = static_cast<CSQLite3DB*>(db);
  const ConnectionHold hold(connection->handle());
  sqlite3_stmt* statement = connection->compile(sql);
  // SQLite numbers places from 1. A null text binds as the empty text, and SQLITE_TRANSIENT makes
  // SQLite keep its own copy.
  int place = 1;
  for (const char16_t* text : texts) {
    const int result = sqlite3_bind_text16(statement, place++, text ? text : u"", -1, SQLITE_TRANSIENT);
    if (result != SQLITE_OK) {
      // The statement is finalized before throwing because no recordset will own it.
      sqlite3_finalize(statement);
      ThrowDBError(result, u"Error binding string param");
    }
  }
  // Only SQLITE_DONE marks the recordset as already at its end.
  const int step = sqlite3_step(statement);
  if (step != SQLITE_ROW && step != SQLITE_DONE) {
    // The finalize result is the code that is thrown; the message is read from the handle
    // afterwards.
    const int result = sqlite3_finalize(statement);
    ThrowDBError(result, static_cast<const char16_t*>(sqlite3_errmsg16(connection->handle())));
  }
  *recordset = new CSQLite3Query(connection->handle(), statement, step == SQLITE_DONE);
}
