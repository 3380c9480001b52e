/*
 * Builds the import and status reports. A Snapshot joins the source's ledger (export_info states,
 * export_error reasons) with the target's record tallies and, in TakeSnapshot, a row count of
 * every registry table. GatherImportFacts folds the snapshots taken before and after a call with
 * the module's per-table outcomes into ImportFacts, which FormatImportSummary prints as aligned
 * columns and totals. The status report uses the ledger alone, plus the refusals the target
 * recorded. Every report walks the tables in kImportTables order.
 */
#include "cli/import_report.h"

#include <cstdarg>
#include <cstdio>
#include <set>
#include <type_traits>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "cli/keyed_database.h"
#include "hostapi/host_services.h"
#include "import/registry.h"

namespace {

// Registry tables whose handler reads an old table of another name.
struct SourceTableRename {
  // The name in kImportTables and in the new file.
  const char* registryName;
  // The old table the handler reads from.
  const char* sourceTable;
};

// last_msg and last_session both read last_index, so old rows are summed once per source table.
constexpr SourceTableRename kSourceTableRenames[] = {
    {"key_value", "main_version"},
    {"last_msg", "last_index"},
    {"last_session", "last_index"},
};

// A table missing from the ledger reads as state 0, which is neither copied nor failed.
int StateOf(const LedgerStates& ledger, const std::string& table) {
  const auto found = ledger.find(table);
  return found != ledger.end() ? found->second : 0;
}

// Lets the compiler check each call's arguments against its format.
std::string Line(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

std::string Line(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  // Output longer than 511 characters is cut, and the newline is added after the cut.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return std::string(text) + "\n";
}

std::string ReasonOf(const FailureReasons& reasons, const std::string& table) {
  const auto found = reasons.find(table);
  // An empty recorded reason reads the same as none.
  return found != reasons.end() && !found->second.empty() ? found->second : "no reason recorded";
}

long long RefusedRows(const Refusals& refusals, const std::string& table) {
  const auto found = refusals.find(table);
  return found != refusals.end() ? found->second.count : 0;
}

// "694 rows refused[ by ...] (the first: REASON)"
std::string RefusalText(const Refusal& refusal, const std::string& by = "") {
  // A count of 1 takes the singular "row".
  const std::string reason = refusal.firstReason.empty() ? "no reason recorded" : refusal.firstReason;
  return std::to_string(refusal.count) + (refusal.count == 1 ? " row" : " rows") + " refused" + by + " (the first: " +
         reason + ")";
}

}  // namespace

// Unknown counts print as "-" so the columns stay aligned.
std::string CountText(const std::optional<long long>& count) {
  return count.has_value() ? std::to_string(*count) : "-";
}

// Each table starts with its own name as source, and a rename replaces it. A SkipTable handler
// marks it skipped; msg_index alone is filled by the other tables.
std::vector<RegistryTable> RegistryTables() {
  std::vector<RegistryTable> tables;
  for (const ImportTableEntry& entry : kImportTables) {
    const std::string name = Utf16ToUtf8(entry.name);
    RegistryTable table{name, name, entry.handler == &SkipTable, name == "msg_index"};
    for (const SourceTableRename& rename : kSourceTableRenames)
      if (table.name == rename.registryName) table.sourceTable = rename.sourceTable;
    tables.push_back(table);
  }
  return tables;
}

namespace {

// The rows of a two-column query as name -> value; nothing when the table is missing.
template <typename Value>
void ReadPairs(KeyedDatabase& db, const char* table, const char* sql, std::map<std::string, Value>& out) {
  // An old file without the ledger tables reads as an empty ledger.
  if (!db.hasTable(table)) return;
  sqlite3_stmt* statement = nullptr;
  db.check(sqlite3_prepare_v2(db.handle(), sql, -1, &statement, nullptr), SQLITE_OK, "reading the ledger");
  // The last step's result survives the loop, so an error that ended it is checked only after the
  // statement is finalized.
  int stepped = SQLITE_ROW;
  while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    // Picks the column reader at compile time: ints for states, text for reasons.
    if constexpr (std::is_same_v<Value, int>) {
      // A null name becomes the empty key; when a name repeats, the later row wins.
      out[name != nullptr ? name : ""] = sqlite3_column_int(statement, 1);
    } else {
      const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
      out[name != nullptr ? name : ""] = value != nullptr ? value : "";
    }
  }
  sqlite3_finalize(statement);
  db.check(stepped, SQLITE_DONE, "reading the ledger");
}

// The refused rows among the record's tallies.
Refusals RefusalsOf(const RecordTallies& record) {
  Refusals refusals;
  // Tables with no refused rows get no entry, so a lookup miss means zero.
  for (const auto& [table, tally] : record)
    if (tally.refused > 0) refusals[table] = Refusal{tally.refused, tally.refusedReason};
  return refusals;
}

}  // namespace

// A damaged table cannot be counted; the import meets it on its own (it fails
// that table), so the summary shows it without a count. A lock is no damage.
std::optional<long long> CountIfReadable(KeyedDatabase& db, const std::string& table, std::string* error) {
  try {
    return db.countRows(table);
  } catch (const DatabaseError& e) {
    // A lock is passed on so the caller meets the busy file rather than a missing count.
    if (e.kind() == DatabaseError::Kind::kLocked) throw;
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
}

LedgerReading ReadLedgerOf(KeyedDatabase& source) {
  LedgerReading ledger;
  ReadPairs(source, "export_info", "select table_name, state from export_info", ledger.states);
  ReadPairs(source, "export_error", "select table_name, reason from export_error", ledger.reasons);
  return ledger;
}

LedgerReading ReadLedger(const std::string& sourcePath, const std::string& key) {
  // Read-only, so reading the ledger never changes message.db.
  KeyedDatabase source(sourcePath, key, OpenMode::kReadOnly);
  return ReadLedgerOf(source);
}

Refusals ReadRefusals(const std::string& targetPath, const std::string& key) {
  KeyedDatabase target(targetPath, key, OpenMode::kReadOnly);
  return RefusalsOf(ReadRecordTallies(target));
}

Snapshot ReadLedgerAndRecord(KeyedDatabase& source, KeyedDatabase& target) {
  Snapshot snapshot;
  LedgerReading ledger = ReadLedgerOf(source);
  snapshot.ledger = std::move(ledger.states);
  snapshot.reasons = std::move(ledger.reasons);
  snapshot.record = ReadRecordTallies(target);
  // Derived from the same tallies, so record and refusals always agree.
  snapshot.refusals = RefusalsOf(snapshot.record);
  return snapshot;
}

Snapshot TakeSnapshot(KeyedDatabase& source, KeyedDatabase& target) {
  Snapshot snapshot = ReadLedgerAndRecord(source, target);
  // A table that cannot be counted gets no value, and its columns print as "-".
  for (const RegistryTable& table : RegistryTables()) snapshot.newRows[table.name] = CountIfReadable(target, table.name);
  return snapshot;
}

std::vector<std::string> TablesNotDone(const LedgerStates& ledger) {
  std::vector<std::string> tables;
  for (const RegistryTable& table : RegistryTables())
    if (StateOf(ledger, table.name) != kStateCopied) tables.push_back(table.name);
  return tables;
}

// The call's outcome decides first; with no outcome, the ledger state after the call does. For
// example, no outcome with state kStateFailed gives "failed", and copied with filledByOthers gives
// "rebuilt".
std::string StateWord(const RegistryTable& table, int outcome, int stateAfter) {
  switch (outcome) {
    case kTableCopied:
      return table.filledByOthers ? "rebuilt" : table.skipped ? "skipped" : "copied";
    case kTableFailed:
      return "failed";
    case kTableFoundDone:
      return "already done";
    default:
      break;
  }
  if (stateAfter == kStateCopied) return "already done";
  return stateAfter == kStateFailed ? "failed" : "not done";
}

ImportFacts GatherImportFacts(const Snapshot& before, const Snapshot& after, const TableOutcomes& outcomes,
                              double seconds) {
  ImportFacts facts;
  // Source tables whose old rows are already summed.
  std::set<std::string> countedSources;
  std::set<std::string> copiedHere;
  // Only tables this call copied contribute written rows.
  for (const auto& [table, outcome] : outcomes)
    if (outcome == kTableCopied) copiedHere.insert(table);
  // What arrived comes from the copies' own tallies: the new rows before the
  // call and those written make the rows after it.
  const std::map<std::string, long long> writtenInto = RowsWrittenInto(after.record, copiedHere);
  // Unknown once a table copied now or before has no figure (its record was
  // made by an earlier version).
  long long oldRows = 0;
  // Stays true until a copied or already-done table that is not skipped lacks a read count.
  bool oldRowsKnown = true;
  for (const RegistryTable& table : RegistryTables()) {
    const auto outcome = outcomes.find(table.name);
    ImportTableFacts row;
    row.name = table.name;
    row.state = StateWord(table, outcome != outcomes.end() ? outcome->second : kTableNotReached,
                          StateOf(after.ledger, table.name));
    // The rows the table's copy read, in this call or the one that copied it.
    const auto tally = after.record.find(table.name);
    // The tally outlives the call that made it, so an already-done table still shows its old rows.
    row.oldRows = tally != after.record.end() ? tally->second.rowsRead : std::nullopt;
    const auto was = before.newRows.find(table.name);
    row.newBefore = was != before.newRows.end() ? was->second : std::nullopt;
    // New rows after are known only when the count before was. A table not copied now gets 0
    // written: 10 before plus 5 written gives 15 after, while an untouched table keeps 10.
    if (row.newBefore.has_value()) {
      const auto into = writtenInto.find(table.name);
      row.written = into != writtenInto.end() ? into->second : 0;
      row.newAfter = *row.newBefore + *row.written;
    }
    // The insert fails for a source already counted: when last_session follows last_msg, the
    // second reading of last_index adds nothing.
    if (row.oldRows.has_value() && countedSources.insert(table.sourceTable).second) oldRows += *row.oldRows;
    // Skipped, rebuilt, failed and not-done tables never make the total unknown.
    if (!row.oldRows.has_value() && (row.state == "copied" || row.state == "already done") && !table.skipped)
      oldRowsKnown = false;
    facts.written += row.written.value_or(0);
    // Refusals belong to the copy that met them: a table copied by this call.
    row.refused = row.state == "copied" ? RefusedRows(after.refusals, table.name) : 0;
    facts.refused += row.refused;
    // The rebuilt index counts as copied: its rows arrived.
    if (row.state == "copied" || row.state == "rebuilt") ++facts.copied;
    if (row.state == "failed") ++facts.failed;
    if (row.state == "skipped") ++facts.skipped;
    if (row.state == "already done") ++facts.alreadyDone;
    if (row.state == "not done") ++facts.notDone;
    facts.tables.push_back(row);
  }
  if (oldRowsKnown) facts.oldRows = oldRows;
  facts.seconds = seconds;
  // A call with zero seconds reports 0 rows/s instead of dividing by zero.
  facts.rowsPerSecond = seconds > 0 ? static_cast<double>(facts.written) / seconds : 0.0;
  // Failures come from the ledger after the call, so they include tables failed by earlier calls.
  for (const RegistryTable& table : RegistryTables())
    if (StateOf(after.ledger, table.name) == kStateFailed)
      facts.failures.push_back(FailedTable{table.name, ReasonOf(after.reasons, table.name)});
  return facts;
}

std::string FormatImportSummary(const ImportFacts& facts) {
  // The widths here match the row lines below, so headers sit over their columns.
  std::string text = Line("%-16s %-12s %10s %10s %10s %10s %10s", "table", "state", "old rows", "new before",
                          "new after", "written", "refused");
  for (const ImportTableFacts& row : facts.tables)
    text += Line("%-16s %-12s %10s %10s %10s %10s %10lld", row.name.c_str(), row.state.c_str(),
                 CountText(row.oldRows).c_str(), CountText(row.newBefore).c_str(), CountText(row.newAfter).c_str(),
                 CountText(row.written).c_str(), row.refused);
  text += Line("%zu tables: %d copied, %d failed, %d skipped, %d already done, %d not done", facts.tables.size(),
               facts.copied, facts.failed, facts.skipped, facts.alreadyDone, facts.notDone);
  // The old-rows total prints "-" when any copied table lacks a figure.
  text += Line("%s old rows, %lld rows written, %lld refused in %.2f s (%.0f rows/s)", CountText(facts.oldRows).c_str(),
               facts.written, facts.refused, facts.seconds, facts.rowsPerSecond);
  for (const FailedTable& failure : facts.failures) text += "failed: " + failure.name + ": " + failure.reason + "\n";
  return text;
}

// One line per table copied by this call with refused rows; tables found done or failed are left
// out.
std::vector<std::string> RefusalLines(const Snapshot& after, const TableOutcomes& outcomes) {
  std::vector<std::string> lines;
  for (const RegistryTable& table : RegistryTables()) {
    const auto found = after.refusals.find(table.name);
    const auto outcome = outcomes.find(table.name);
    if (found == after.refusals.end() || outcome == outcomes.end() || outcome->second != kTableCopied) continue;
    lines.push_back(table.name + ": " + RefusalText(found->second, " by the new table"));
  }
  return lines;
}

// Turns a ledger state alone into a state word, with no call outcome.
std::string LedgerStateWord(const RegistryTable& table, const LedgerStates& ledger) {
  const int state = StateOf(ledger, table.name);
  // The ledger names a copied table as its copy did.
  return StateWord(table, state == kStateCopied ? kTableCopied : kTableNotReached, state);
}

// A reason is kept only for failed tables, and a refusal only for done ones, so refusals left by a
// copy that did not finish are not counted.
LedgerStatusFacts GatherLedgerStatus(const LedgerReading& ledger, const Refusals& refusals) {
  LedgerStatusFacts facts;
  for (const RegistryTable& table : RegistryTables()) {
    const int state = StateOf(ledger.states, table.name);
    LedgerStatusRow row;
    row.name = table.name;
    row.state = LedgerStateWord(table, ledger.states);
    row.done = state == kStateCopied;
    row.failed = state == kStateFailed;
    const auto reason = ledger.reasons.find(table.name);
    if (row.failed && reason != ledger.reasons.end()) row.reason = reason->second;
    const auto refusal = refusals.find(table.name);
    if (row.done && refusal != refusals.end()) {
      row.refusal = refusal->second;
      facts.refused += refusal->second.count;
    }
    facts.done += row.done ? 1 : 0;
    facts.failed += row.failed ? 1 : 0;
    facts.tables.push_back(row);
  }
  return facts;
}

std::string FormatLedgerStatus(const LedgerReading& ledger, const Refusals& refusals) {
  const LedgerStatusFacts facts = GatherLedgerStatus(ledger, refusals);
  std::string text = Line("%-16s %s", "table", "state");
  for (const LedgerStatusRow& row : facts.tables) {
    std::string line = row.state;
    // A failed table always shows a reason, even when none was recorded.
    if (row.failed) line += ": " + (row.reason.empty() ? std::string("no reason recorded") : row.reason);
    if (row.refusal) line += ", " + RefusalText(*row.refusal);
    text += Line("%-16s %s", row.name.c_str(), line.c_str());
  }
  // The refused total is appended only when some rows were refused.
  text += Line("%d of %zu tables done, %d failed%s", facts.done, facts.tables.size(), facts.failed,
               facts.refused > 0 ? (", " + std::to_string(facts.refused) + " rows refused by the new file").c_str()
                                 : "");
  return text;
}
