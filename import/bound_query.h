// Queries whose values travel as bound texts, read through a recordset.
#pragma once

#include <initializer_list>

#include "Common/Extend/SQLite3Utils/IDBConnection.h"

// Runs sql on db with the texts bound to its places in order; *recordset
// receives the cursor (released first when set), as execQuery gives it.
// Throws IDBException* on failure.
void ExecBoundQuery(IDBConnection* db, const char16_t* sql,
                    std::initializer_list<const char16_t*> texts, IDBRecordset** recordset);
