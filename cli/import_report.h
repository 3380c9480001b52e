// What the program reports around one call of the module: the ledger and
// the row counts of every registry table before and after, and the summary.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// A registry table as the program sees it.
struct RegistryTable {
  std::string name;         // the name in the registry, the ledger and the new database
  std::string sourceTable;  // the old table its handler reads
  bool skipped;             // the run marks it without copying anything
};

// The 42 registry tables in run order.
std::vector<RegistryTable> RegistryTables();

// Ledger state per table name; empty when message.db has no ledger yet.
using LedgerStates = std::map<std::string, int>;

// The counts that matter for one table at one moment ("-" when absent).
struct TableCounts {
  std::optional<long long> oldRows;
  std::optional<long long> newRows;
};

struct Snapshot {
  LedgerStates ledger;
  std::map<std::string, TableCounts> counts;
};

// Reads both files of a user directory (neither is changed).
Snapshot TakeSnapshot(const std::string& sourcePath, const std::string& targetPath, const std::string& key);
// Reads only the ledger of message.db.
LedgerStates ReadLedger(const std::string& sourcePath, const std::string& key);

// The state word of a table: "copied", "failed", "skipped", "already done" or "not done".
std::string StateWord(const RegistryTable& table, int stateBefore, int stateAfter);

// The summary table: one line per registry table, then the totals.
std::string FormatImportSummary(const Snapshot& before, const Snapshot& after, double seconds);
// The ledger listing of the status command.
std::string FormatLedgerStatus(const LedgerStates& ledger);
