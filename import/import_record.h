// The new file's own record of the registry tables it holds (import_record
// in message.2.db): one row per table, written in the same transaction as
// that table's rows. It is the truth about what arrived; the ledger in the
// old file is brought in step with it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/IDBConnection.h"

// Rows of a table that the new file refused, and its reason for the first.
struct Refusals {
  std::int64_t count = 0;
  std::u16string firstReason;
};

// What a table's copy did, as its record keeps it; a table recorded without
// a copy (skipped, or found copied by an earlier version) keeps the tallies
// it has no value for as unknown (NULL).
struct CopyTally {
  std::int64_t rows = 0;                  // rows written into the table itself
  Refusals refused;                       // rows the table refused
  std::optional<std::int64_t> rowsRead;   // old rows the copy read
  std::optional<std::int64_t> indexRows;  // msg_index rows the copy wrote
  // Rows the copy wrote into one further table (ft_rec's file rows into ft_file).
  std::u16string otherTable;
  std::optional<std::int64_t> otherRows;
};

// Inside the target's open transaction: records the table as held, with its
// copy's tallies, creating the record (or the columns a record made by an
// earlier version lacks) when missing. Throws IDBException*.
void WriteImportRecord(IDBConnection* target, const char16_t* tableName, const CopyTally& tally = CopyTally());

// The tables the record holds; none when the file has no record at all.
// Throws IDBException* when the file cannot be read.
std::optional<std::set<std::u16string>> ReadImportRecord(IDBConnection* target);

// In one transaction of its own: creates the record when missing and records
// the tables (rows 0). 0 done; -1 failed, rolled back, with the database's
// reason in LastDbFailure.
int RecordTables(IDBConnection* target, const std::vector<std::u16string>& tables);

// Inside the target's open transaction: true when the record holds the table
// (its rows arrived in an earlier commit), false when it does not or there is
// no record yet. Throws IDBException* when the file cannot be read.
bool RecordHolds(IDBConnection* target, const char16_t* tableName);
