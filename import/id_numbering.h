// The next free ids of the new file's tables, kept for the length of one
// connection to it (one run). The import lock keeps other imports out, but
// the client itself may write the new file during a run: the kept ids hold
// only while the file's change counter (PRAGMA data_version, which moves
// with every commit of another connection) stays where it was when they were
// asked. Within that, a table's largest id only changes by what the run
// itself commits: it is asked from the database once and then kept, which
// spares a full scan per table where the id column has no index.
#pragma once

#include <cstdint>

// The largest id of a target table (0 when empty or below 0), asked from the
// database every time. 0 done, -1 failed (the reason is in LastDbFailure).
int QueryMaxId(const char16_t* tableName, std::int64_t& maxId);

// The largest id of a target table (0 when empty or below 0), asked the first
// time in this run and kept after; asked again when the connection is a new
// one or another connection changed the file since. Called inside the
// transaction that uses the id, so that no other commit can come between.
// 0 done, -1 failed (nothing is kept then).
int LargestTargetId(const char16_t* table, std::int64_t& largest);

// After a commit: the table now holds rows up to id `written` (numbered ones).
void NoteIdsCommitted(const char16_t* table, std::int64_t written);

// After a commit that wrote ids the counter did not hand out (ids kept from the
// old rows): the table's largest id is asked again when next needed.
void ForgetTargetIds(const char16_t* table);

// Forgets every table.
void ForgetAllTargetIds();
