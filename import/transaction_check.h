// Whether a connection's transaction is still open. SQLite ends it by itself
// on some refusals (ON CONFLICT ROLLBACK, a trigger's RAISE(ROLLBACK)): the
// rows before are then gone and later ones would be saved one by one.
#pragma once

#include "Common/Extend/SQLite3Utils/IDBConnection.h"

// True when db has a transaction open (not in autocommit).
bool TransactionStillOpen(IDBConnection* db);
