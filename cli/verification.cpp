#include "cli/verification.h"

#include <map>
#include <sstream>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "cli/import_report.h"
#include "cli/index_kinds.h"
#include "cli/keyed_database.h"
#include "cli/user_check.h"

namespace {

constexpr const char* kIndexTable = "msg_index";

// count(*) of a table, or of its rows whose column holds one of the values
// (bound, never spliced); throws DatabaseError.
long long CountWhereIn(KeyedDatabase& db, const std::string& table, const char* column,
                       const std::vector<int>& values) {
  std::string sql = "select count(*) from " + QuoteIdentifier(table);
  if (!values.empty()) {
    sql += std::string(" where ") + column + " in (";
    for (std::size_t i = 0; i < values.size(); ++i) sql += i == 0 ? "?" : ", ?";
    sql += ")";
  }
  return db.queryCount(sql, values);
}

// A file held by another program past the busy timeout is no damage: the
// check ends as a lock does everywhere else.
void ThrowIfLocked(KeyedDatabase& db, int result) {
  if ((result & 0xFF) == SQLITE_BUSY)
    throw DatabaseError(db.path() + " is locked by another program", DatabaseError::Kind::kLocked);
}

// Reads every row of a table through its own pages (every column, so every
// overflow page too); "" when all could be read, else SQLite's reason.
std::string ReadFailure(KeyedDatabase& db, const std::string& table) {
  sqlite3_stmt* statement = nullptr;
  int result = sqlite3_prepare_v2(db.handle(), ("select * from " + QuoteIdentifier(table)).c_str(), -1, &statement,
                                  nullptr);
  if (result == SQLITE_OK) {
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
    }
  }
  const std::string reason = result == SQLITE_DONE ? "" : sqlite3_errmsg(db.handle());
  sqlite3_finalize(statement);
  ThrowIfLocked(db, result);
  return reason;
}

// SQLite's integrity check: its lines, or why it could not finish.
std::vector<std::string> IntegrityCheck(KeyedDatabase& db) {
  std::vector<std::string> lines;
  sqlite3_stmt* statement = nullptr;
  // Past the first damaged page every page after it may fail to read as
  // well: the first lines tell what is wrong.
  int result = sqlite3_prepare_v2(db.handle(), "pragma integrity_check(20)", -1, &statement, nullptr);
  while (result == SQLITE_OK && (result = sqlite3_step(statement)) == SQLITE_ROW) {
    // SQLite may put several findings in one row, a line each.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    std::istringstream found(text != nullptr ? text : "");
    for (std::string line; std::getline(found, line);) lines.push_back(line);
    result = SQLITE_OK;
  }
  if (result != SQLITE_DONE) lines.push_back(std::string("the check stopped: ") + sqlite3_errmsg(db.handle()));
  sqlite3_finalize(statement);
  ThrowIfLocked(db, result);
  return lines;
}

const IndexedTable* IndexedTableOf(const std::string& name) {
  for (const IndexedTable& table : IndexedTables())
    if (name == table.table) return &table;
  return nullptr;
}

// The ledger and the record must tell the same: a table is copied in both or
// in neither, and a table copied in neither is history that did not arrive.
void CheckLedgerAgainstRecord(TableVerification& table, bool ledgerCopied) {
  if (ledgerCopied && !table.recorded)
    table.problems.push_back("the ledger marks it copied, but the new file's record does not hold it");
  else if (!ledgerCopied && table.recorded)
    table.problems.push_back("the new file's record holds it, but the ledger marks it " + table.ledgerState);
  else if (!ledgerCopied)
    table.problems.push_back("not copied (the ledger marks it " + table.ledgerState + ")");
}

// The rows the record says the copy wrote are in the new table (the client
// may have added its own).
void CheckRows(TableVerification& table) {
  if (!table.recorded) return;
  // A table the run only marks (its copy writes no rows) may be missing.
  if (!table.newRows.has_value()) {
    if (table.problems.empty() && table.recordedRows > 0) table.problems.push_back("the new table is missing");
    return;
  }
  if (*table.newRows < table.recordedRows)
    table.problems.push_back("the new table holds " + std::to_string(*table.newRows) + " rows, " +
                             std::to_string(table.recordedRows - *table.newRows) +
                             " fewer than the record says were written");
}

void CheckIndex(TableVerification& table) {
  if (!table.index.has_value()) return;
  const IndexCount& index = *table.index;
  if (index.indexRows == index.indexedRows) return;
  std::string types;
  for (int type : index.types) types += (types.empty() ? "" : " or ") + std::to_string(type);
  table.problems.push_back(std::string(kIndexTable) + " holds " + std::to_string(index.indexRows) +
                           " rows of type " + types + ", " + std::to_string(index.indexedRows) +
                           " rows of the table should have one");
}

// The new file's counts, in one read transaction: the record and the rows
// it counts were committed together, so they are read together.
void ReadNewFile(KeyedDatabase& target, std::vector<TableVerification>& tables, std::vector<std::string>& fileProblems) {
  target.exec("begin");
  std::optional<RecordTallies> record;
  try {
    record = ReadRecordTallies(target);
  } catch (const DatabaseError& e) {
    if (e.kind() == DatabaseError::Kind::kLocked) throw;
    fileProblems.push_back(std::string("the new file's record cannot be read: ") + e.what());
  }
  // Without a readable index no table's index rows are counted; the index's
  // own line says why.
  const bool indexReadable = CountIfReadable(target, kIndexTable).has_value();
  for (TableVerification& table : tables) {
    if (record) {
      const auto entry = record->find(table.name);
      table.recorded = entry != record->end();
      if (table.recorded) {
        table.recordedRows = entry->second.rows;
        table.recordedRefused = entry->second.refused;
      }
    }
    std::string error;
    table.newRows = CountIfReadable(target, table.name, &error);
    if (!error.empty()) {
      table.problems.push_back("the new table cannot be read: " + error);
      // SQLite keeps a page it could not read as the transaction's error
      // until the transaction ends; the other tables are read in a new one.
      target.exec("rollback");
      target.exec("begin");
    }
    const IndexedTable* indexed = IndexedTableOf(table.name);
    if (indexed == nullptr || !indexReadable || !table.newRows.has_value()) continue;
    try {
      table.index = IndexCount{indexed->indexTypes, CountWhereIn(target, kIndexTable, "type", indexed->indexTypes),
                               CountWhereIn(target, table.name, "type", indexed->indexedKinds)};
    } catch (const DatabaseError& e) {
      if (e.kind() == DatabaseError::Kind::kLocked) throw;
      table.problems.push_back(std::string("its index rows cannot be counted: ") + e.what());
    }
  }
  target.exec("commit");
}

}  // namespace

std::vector<std::string> Verification::inconsistentTables() const {
  std::vector<std::string> names;
  for (const TableVerification& table : tables)
    if (!table.problems.empty()) names.push_back(table.name);
  return names;
}

Verification VerifyHistory(const std::string& sourcePath, const std::string& targetPath, const std::string& key,
                           const std::optional<std::string>& userId) {
  Verification verification;
  LedgerReading ledger;
  bool userNotNamed = false;
  {
    KeyedDatabase source(sourcePath, key, OpenMode::kReadOnly);
    ledger = ReadLedgerOf(source);
    for (const RegistryTable& registered : RegistryTables()) {
      TableVerification table;
      table.name = registered.name;
      table.ledgerState = LedgerStateWord(registered, ledger.states);
      table.oldRows = CountIfReadable(source, registered.sourceTable);
      verification.tables.push_back(table);
    }
    std::string spelling;
    userNotNamed = userId && FindUserInChats(source, *userId, spelling) == UserMatch::kNotNamed;
  }
  KeyedDatabase target(targetPath, key, OpenMode::kReadOnly);
  ReadNewFile(target, verification.tables, verification.fileProblems);
  verification.integrity = IntegrityCheck(target);
  const bool damaged = !verification.integrityOk();
  for (TableVerification& table : verification.tables) {
    const auto state = ledger.states.find(table.name);
    CheckLedgerAgainstRecord(table, state != ledger.states.end() && state->second == kStateCopied);
    CheckRows(table);
    CheckIndex(table);
    // A damaged file: name the tables whose own pages cannot be read.
    if (damaged && table.newRows.has_value()) {
      const std::string failure = ReadFailure(target, table.name);
      if (!failure.empty()) table.problems.push_back("the new table cannot be read: " + failure);
    }
  }
  if (userNotNamed)
    for (TableVerification& table : verification.tables)
      if (table.name == "chat_msg")
        table.problems.push_back("no one-to-one message of the old file was sent or received by '" + *userId +
                                 "', so the messages' directions were not decided for this user");
  return verification;
}

namespace {

std::string Padded(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

}  // namespace

std::string FormatVerification(const Verification& verification) {
  const auto line = [](const std::vector<std::string>& cells) {
    std::string text = Padded(cells[0], 16, false) + " " + Padded(cells[1], 12, false);
    for (std::size_t i = 2; i < cells.size(); ++i) text += " " + Padded(cells[i], 10, true);
    return text + "\n";
  };
  std::string text = line({"table", "ledger", "old rows", "new rows", "written", "refused", "index rows",
                           "indexable"});
  std::string problems;
  for (const TableVerification& table : verification.tables) {
    text += line({table.name, table.ledgerState, CountText(table.oldRows), CountText(table.newRows),
                  table.recorded ? std::to_string(table.recordedRows) : "-",
                  table.recorded ? std::to_string(table.recordedRefused) : "-",
                  table.index ? std::to_string(table.index->indexRows) : "-",
                  table.index ? std::to_string(table.index->indexedRows) : "-"});
    for (const std::string& problem : table.problems) problems += table.name + ": " + problem + "\n";
  }
  text += problems;
  for (const std::string& problem : verification.fileProblems) text += "message.2.db: " + problem + "\n";
  std::string integrity;
  for (const std::string& found : verification.integrity) integrity += (integrity.empty() ? "" : "\n  ") + found;
  text += "integrity check of message.2.db: " + integrity + "\n";
  const std::vector<std::string> inconsistent = verification.inconsistentTables();
  if (verification.consistent())
    return text + "verified: " + std::to_string(verification.tables.size()) + " tables consistent\n";
  std::string names;
  for (const std::string& name : inconsistent) names += (names.empty() ? "" : ", ") + name;
  text += "not verified: ";
  if (!inconsistent.empty())
    text += std::to_string(inconsistent.size()) + " of " + std::to_string(verification.tables.size()) +
            " tables inconsistent (" + names + ")";
  if (!verification.integrityOk() || !verification.fileProblems.empty())
    text += std::string(inconsistent.empty() ? "" : "; ") + "message.2.db is damaged";
  return text + "\n";
}
