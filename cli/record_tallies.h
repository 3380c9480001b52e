// What the new file's record (import_record in message.2.db) keeps of each
// table's copy, as the program reads it for its summary and status. Its
// columns are found by name: a record made by an earlier version lacks the
// later ones, and what they would hold is unknown.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

class KeyedDatabase;

struct RecordTally {
  long long rows = 0;     // rows written into the table itself
  long long refused = 0;  // rows the table refused
  std::string refusedReason;
  std::optional<long long> rowsRead;   // old rows the copy read
  std::optional<long long> indexRows;  // msg_index rows the copy wrote
  std::string otherTable;              // a further table the copy wrote into
  std::optional<long long> otherRows;
};
// Per registry table the record holds.
using RecordTallies = std::map<std::string, RecordTally>;

// Nothing when the file has no record. Throws DatabaseError.
RecordTallies ReadRecordTallies(KeyedDatabase& target);

// The rows the copies of the tables named in copied wrote into each new
// table: their own rows, their index rows into msg_index, their other rows
// into the further table. A tally the record does not know counts as none.
std::map<std::string, long long> RowsWrittenInto(const RecordTallies& record, const std::set<std::string>& copied);
