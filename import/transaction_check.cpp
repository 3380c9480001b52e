#include "import/transaction_check.h"

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"

bool TransactionStillOpen(IDBConnection* db) {
  sqlite3* handle = db != nullptr ? static_cast<CSQLite3DB*>(db)->handle() : nullptr;
  return handle != nullptr && sqlite3_get_autocommit(handle) == 0;
}
