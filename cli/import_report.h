// What the program reports around one call of the module: the ledger, the
// new tables' rows before it and the record's tallies after it, and the summary.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/record_tallies.h"

class KeyedDatabase;

// A registry table as the program sees it.
struct RegistryTable {
  std::string name;         // the name in the registry, the ledger and the new database
  std::string sourceTable;  // the old table its handler reads
  bool skipped;             // the run marks it without copying anything
  bool filledByOthers;      // skipped, but other tables' handlers write its rows (msg_index)
};

// A count as the reports print it: "-" when it is not known.
std::string CountText(const std::optional<long long>& count);

// The 42 registry tables in run order.
std::vector<RegistryTable> RegistryTables();

// Ledger state per table name; empty when message.db has no ledger yet.
using LedgerStates = std::map<std::string, int>;
// Why a table failed, per table name (export_error in message.db).
using FailureReasons = std::map<std::string, std::string>;

// Ledger states (0 not done, 1 copied, 2 failed); only a copied table is done.
constexpr int kStateCopied = 1;
constexpr int kStateFailed = 2;

// Rows of a table that the new file refused, and its reason for the first
// (kept in the new file's import_record with the table).
struct Refusal {
  long long count = 0;
  std::string firstReason;
};
// Per table name; a table without refused rows may be missing.
using Refusals = std::map<std::string, Refusal>;

struct Snapshot {
  LedgerStates ledger;
  FailureReasons reasons;
  // Rows of each new table ("-" when absent); only taken before the call.
  std::map<std::string, std::optional<long long>> newRows;
  // What the new file's record keeps of each table's copy.
  RecordTallies record;
  Refusals refusals;
};

// Before the call, on the program's open connections: the ledger, the record
// and the rows of each new table. The old file's tables are not read: what
// the copies read, the record tells afterwards.
Snapshot TakeSnapshot(KeyedDatabase& source, KeyedDatabase& target);
// After the call: the ledger and the record alone (small tables).
Snapshot ReadLedgerAndRecord(KeyedDatabase& source, KeyedDatabase& target);
// Reads only the ledger of message.db and the reasons of its failed tables.
struct LedgerReading {
  LedgerStates states;
  FailureReasons reasons;
};
LedgerReading ReadLedger(const std::string& sourcePath, const std::string& key);
// The refused rows the new file's record keeps (none for a record made
// before they were kept, or no record).
Refusals ReadRefusals(const std::string& targetPath, const std::string& key);

// The same readings on a connection already open.
LedgerReading ReadLedgerOf(KeyedDatabase& source);
// count(*) of a table; nothing when it is missing or too damaged to count
// (error then says why, when given). A lock held past the busy timeout throws.
std::optional<long long> CountIfReadable(KeyedDatabase& db, const std::string& table, std::string* error = nullptr);
// The state word of a table in a ledger alone (status, verify).
std::string LedgerStateWord(const RegistryTable& table, const LedgerStates& ledger);

// What the module's call did with each table (ImportTableOutcome, as the
// module told the host); a table missing here was not reached.
using TableOutcomes = std::map<std::string, int>;

// The state word of a table after a call: "copied", "failed", "skipped",
// "rebuilt" (msg_index), "already done" or "not done". What the call did
// decides; a table it did not reach is as the ledger has it.
std::string StateWord(const RegistryTable& table, int outcome, int stateAfter);

// The registry tables not copied (state other than 1) in a ledger, in run order.
std::vector<std::string> TablesNotDone(const LedgerStates& ledger);

// What one call did, table by table, as the summary reports it. Filled once;
// the text summary and the JSON report both print from it.
struct ImportTableFacts {
  std::string name;
  std::string state;  // StateWord
  std::optional<long long> oldRows;  // rows the table's copy read
  std::optional<long long> newBefore;
  std::optional<long long> newAfter;
  std::optional<long long> written;  // rows the new table gained
  long long refused = 0;             // rows the new table refused (tables this call copied)
};
struct FailedTable {
  std::string name;
  std::string reason;
};
struct ImportFacts {
  std::vector<ImportTableFacts> tables;  // in run order
  // Tables per state word; the rebuilt index counts as copied.
  int copied = 0;
  int failed = 0;
  int skipped = 0;
  int alreadyDone = 0;
  int notDone = 0;
  // Each old table counted once; unknown when a copied table's record has no
  // figure (made by an earlier version).
  std::optional<long long> oldRows;
  long long written = 0;
  long long refused = 0;
  double seconds = 0;
  double rowsPerSecond = 0;
  std::vector<FailedTable> failures;  // the ledger's failed tables after the call
};

ImportFacts GatherImportFacts(const Snapshot& before, const Snapshot& after, const TableOutcomes& outcomes,
                              double seconds);
// The summary table: one line per registry table, then the totals.
std::string FormatImportSummary(const ImportFacts& facts);
// For each table this call copied with rows the new table refused, a line
// "TABLE: N rows refused by the new table (the first: REASON)".
std::vector<std::string> RefusalLines(const Snapshot& after, const TableOutcomes& outcomes);
// The ledger listing of the status command, failed tables with their reasons
// and copied ones with the rows the new file refused.
std::string FormatLedgerStatus(const LedgerReading& ledger, const Refusals& refusals = Refusals());

// What status reports, gathered once; the text and the JSON print from it.
struct LedgerStatusRow {
  std::string name;
  std::string state;            // LedgerStateWord
  bool done = false;            // copied
  bool failed = false;
  std::string reason;           // a failed table's, as the ledger keeps it ("" when none)
  std::optional<Refusal> refusal;  // a copied table's refused rows
};
struct LedgerStatusFacts {
  std::vector<LedgerStatusRow> tables;  // in run order
  int done = 0;
  int failed = 0;
  long long refused = 0;
};
LedgerStatusFacts GatherLedgerStatus(const LedgerReading& ledger, const Refusals& refusals);
