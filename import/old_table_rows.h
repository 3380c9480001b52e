// How many rows an old table holds, for the progress display: exact or
// close, never a number its ids merely suggest.
#pragma once

#include <cstdint>

#include "Common/Extend/SQLite3Utils/IDBConnection.h"

// The rows of table in db (0 when it is missing, empty or cannot be read).
// Ids from the smallest to the largest count as the rows while sampled
// stretches of them are all taken (a few lookups by rowid); ids with gaps in
// the samples (deleted rows, ids picked far apart) are counted instead, which
// reads the table once. The table name is one of the module's own constants.
std::int64_t CountOldTableRows(IDBConnection* db, const char16_t* table);

// a + b, held at the largest 64-bit value instead of overflowing (both >= 0).
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b);
