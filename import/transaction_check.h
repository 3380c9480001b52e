// Whether a connection's transaction is still open. SQLite ends it by itself
// on some refusals (ON CONFLICT ROLLBACK, a trigger's RAISE(ROLLBACK)): the
// rows before are then gone and later ones would be saved one by one.
#pragma once

#include <functional>

#include "Common/Extend/SQLite3Utils/IDBConnection.h"

// True when db has a transaction open (not in autocommit).
bool TransactionStillOpen(IDBConnection* db);

// Runs work inside one transaction of db and commits it. Any failure (the
// begin, the work, the commit) is noted as the last database failure, the
// transaction is rolled back, and the result is false: nothing of the work stays.
bool RunInTransaction(IDBConnection* db, const std::function<void()>& work);

// Runs one statement of the module's own text; any failure is noted and
// thrown, also one that execUpdate reports as a result code.
void ExecOrThrow(IDBConnection* db, const char16_t* sql);
