// The new table's layout, checked before a copy writes into it: the copy's
// inserts name the columns they fill, and a table whose columns stand in
// another order (or under other names) would have its values land in the
// wrong places for the client, which reads its tables in their own order.
#pragma once

#include "Common/Extend/SQLite3Utils/IDBConnection.h"

// Checks the table an "insert into T(a, b, ...) values..." statement writes:
// its first columns must be those the insert names, in that order (names
// compared without regard to ASCII letter case); columns after them are
// accepted when each can take a value by itself (nullable, or with a
// default), for they keep that value. Throws IDBException* with a reason
// that names the table and the column, and for an insert that names no
// columns.
void CheckInsertLayout(IDBConnection* target, const char16_t* insertSql);
