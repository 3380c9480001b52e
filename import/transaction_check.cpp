/*
 * Wraps a piece of work in one SQLite transaction through IDBConnection::transaction (0 to begin,
 * 1 to commit, 2 to roll back), noting each failure with the db_failure helpers before rolling
 * back. ExecOrThrow turns an execUpdate result code into a thrown database error.
 * TransactionStillOpen reads the raw handle's autocommit flag, so a caller can see when SQLite
 * ended the transaction on its own.
 */
#include "import/transaction_check.h"

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "import/db_failure.h"

bool TransactionStillOpen(IDBConnection* db) {
  // The cast requires every non-null IDBConnection passed here to be a CSQLite3DB; a null db or
  // handle counts as no open transaction.
  sqlite3* handle = db != nullptr ? static_cast<CSQLite3DB*>(db)->handle() : nullptr;
  return handle != nullptr && sqlite3_get_autocommit(handle) == 0;
}

bool RunInTransaction(IDBConnection* db, const std::function<void()>& work) {
  if (db->transaction(0) != 0) {
    NoteDbFailureOf(db);
    return false;
  }
  try {
    work();
  } catch (IDBException* e) {
    NoteDbFailure(e);
    e->release();
    db->transaction(2);
    return false;
  } catch (...) {
    // Whatever else went wrong, nothing of the work may stay half-written.
    NoteDbFailure(CPPSQLITE_ERROR, u"the copy stopped on an unexpected error");
    db->transaction(2);
    return false;
  }
  if (db->transaction(1) != 0) {
    NoteDbFailureOf(db);
    // A failed commit may leave the transaction open, so it is rolled back here as well.
    db->transaction(2);
    return false;
  }
  return true;
}

void ExecOrThrow(IDBConnection* db, const char16_t* sql) {
  const int result = db->execUpdate(sql);
  if (result != SQLITE_OK) {
    NoteDbFailureOf(db);
    // The code and the noted message are thrown together, so the exception and LastDbFailure
    // report the same failure.
    ThrowDBError(result, LastDbFailure().message.c_str());
  }
}
