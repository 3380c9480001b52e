// Brings the ledger in message.db in step with the new file's own record
// before anything is decided or copied.
#pragma once

#include <set>
#include <string>

// Opens both databases when needed and then, table by table:
// - a table the record holds is marked copied (its rows committed with the
//   record; only the ledger's mark was lost);
// - a table marked copied that the record lacks is marked not done, so it
//   is copied again (the new file was replaced, emptied or never filled);
// - except when the new file has no record at all and already holds rows:
//   it was filled before records were kept, so the ledger is trusted and
//   its copied tables become the record's first rows.
// A new file without a record and without a row in any registry table
// therefore gets the whole history, whatever the ledger says.
// 1 when the ledger is in step; 0 when a file cannot be opened, read or
// written (nothing may be copied then; the reason is in LastDbFailure).
// When in step and done is given, it receives the tables the ledger now
// marks copied: exactly those the record holds.
int SyncLedgerWithRecord(std::set<std::u16string>* done = nullptr);
