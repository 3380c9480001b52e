// The next free ids of the new file's tables, kept for the length of one
// connection to it (one run). Nothing else writes the new file while a run
// holds the import lock, so a table's largest id only changes by what the
// run itself commits: it is asked from the database once and then kept,
// which spares a full scan per table where the id column has no index.
#pragma once

#include <cstdint>

// The largest id of a target table (0 when empty or below 0), asked the first
// time in this run and kept after. 0 done, -1 failed (nothing is kept then).
int LargestTargetId(const char16_t* table, std::int64_t& largest);

// After a commit: the table now holds rows up to id `written` (numbered ones).
void NoteIdsCommitted(const char16_t* table, std::int64_t written);

// After a commit that wrote ids the counter did not hand out (ids kept from the
// old rows): the table's largest id is asked again when next needed.
void ForgetTargetIds(const char16_t* table);

// Forgets every table (a connection to the new file opens or closes).
void ForgetAllTargetIds();
