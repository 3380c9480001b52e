// While the worker commits a table (its remaining pages encrypted and
// written, the file synced), the first old rows of the table copied next are
// read on a thread of their own, so that its copy starts with rows at hand.
// Only reading: nothing is worked out or written until that table's copy
// takes the rows, and rows that no copy takes are dropped.
//
// The old file's connection is used by one thread at a time: a copy hands it
// over (StartReadAhead) once its own rows are read and takes it back
// (FinishReadAhead) before it or the run uses the old file again.
#pragma once

#include <string>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/old_row_reader.h"

// The run names the query of the table it copies next (empty: none); what
// was read for another query is dropped.
void ReadAheadNext(std::u16string sourceSql);
// The current copy's old rows are all read: the named query's rows are read
// from now on, at most OldRowReader::kBatchesInFlight batches.
void StartReadAhead();
// Stops the reading after the batch in hand (at the earliest after the
// first) and waits for it; the old file is the caller's again.
void FinishReadAhead();

// What was read ahead for a query: the statement, stepped past the rows read.
struct StatementReadAhead {
  sqlite3_stmt* statement = nullptr;
  RowsReadAhead rows;
};
// The rows read ahead for sourceSql, the statement then the caller's to
// finalize; none (statement null) when nothing was read for that query.
StatementReadAhead TakeReadAhead(const char16_t* sourceSql);
// Drops whatever was read (the old file may close after it).
void DropReadAhead();
