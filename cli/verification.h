// What `verify` finds in a user directory after an import: per registry table
// the rows of the old and the new table, what the new file's record says its
// copy wrote and refused, the table's index rows against the rows that should
// have one, and whether the ledger and the record agree; for the whole new
// file, SQLite's integrity check. It only reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The index rows of a table's kinds in msg_index, and the rows of the table
// that should have one.
struct IndexCount {
  std::vector<int> types;
  long long indexRows = 0;
  long long indexedRows = 0;
};

struct TableVerification {
  std::string name;
  std::string ledgerState;  // the ledger's word: copied, failed, not done, skipped, rebuilt
  bool recorded = false;    // the new file's record holds the table
  std::optional<long long> oldRows;
  std::optional<long long> newRows;
  long long recordedRows = 0;     // written, as the record says
  long long recordedRefused = 0;  // refused, as the record says
  std::optional<IndexCount> index;
  // What is wrong with the table; none when it is consistent.
  std::vector<std::string> problems;
};

struct Verification {
  std::vector<TableVerification> tables;  // registry order
  // SQLite's integrity check of the new file: "ok", or what it found.
  std::vector<std::string> integrity;
  // What else is wrong with the new file (its record cannot be read).
  std::vector<std::string> fileProblems;
  bool integrityOk() const { return integrity.size() == 1 && integrity.front() == "ok"; }
  std::vector<std::string> inconsistentTables() const;
  bool consistent() const { return integrityOk() && fileProblems.empty() && inconsistentTables().empty(); }
};

// Reads message.db (ledger, old rows) and message.2.db (rows, record, index,
// integrity). Throws DatabaseError when a file cannot be opened (a wrong key,
// a lock held past the busy timeout); damage inside the new file is reported.
// With userId, the old chats must name that user: the chats' directions were
// decided by the id the import was given.
Verification VerifyHistory(const std::string& sourcePath, const std::string& targetPath, const std::string& key,
                           const std::optional<std::string>& userId = std::nullopt);

// The report: one line per table, then the file's check, then the verdict.
std::string FormatVerification(const Verification& verification);
