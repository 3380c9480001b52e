#include "cli/import_report.h"

#include <cstdarg>
#include <cstdio>
#include <set>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "cli/keyed_database.h"
#include "import/registry.h"

namespace {

// Registry tables whose handler reads an old table of another name.
struct SourceTableRename {
  const char* registryName;
  const char* sourceTable;
};

constexpr SourceTableRename kSourceTableRenames[] = {
    {"key_value", "main_version"},
    {"last_msg", "last_index"},
    {"last_session", "last_index"},
};

int StateOf(const LedgerStates& ledger, const std::string& table) {
  const auto found = ledger.find(table);
  return found != ledger.end() ? found->second : 0;
}

std::string CountText(const std::optional<long long>& count) {
  return count.has_value() ? std::to_string(*count) : "-";
}

std::string Line(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

std::string Line(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return std::string(text) + "\n";
}

}  // namespace

std::vector<RegistryTable> RegistryTables() {
  std::vector<RegistryTable> tables;
  for (const ImportTableEntry& entry : kImportTables) {
    RegistryTable table{Utf16ToUtf8(entry.name), Utf16ToUtf8(entry.name), entry.handler == &SkipTable};
    for (const SourceTableRename& rename : kSourceTableRenames)
      if (table.name == rename.registryName) table.sourceTable = rename.sourceTable;
    tables.push_back(table);
  }
  return tables;
}

LedgerStates ReadLedger(const std::string& sourcePath, const std::string& key) {
  LedgerStates ledger;
  KeyedDatabase source(sourcePath, key, false);
  if (!source.hasTable("export_info")) return ledger;
  sqlite3_stmt* statement = nullptr;
  source.check(sqlite3_prepare_v2(source.handle(), "select table_name, state from export_info", -1, &statement, nullptr),
               SQLITE_OK, "reading the ledger");
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    ledger[name != nullptr ? name : ""] = sqlite3_column_int(statement, 1);
  }
  sqlite3_finalize(statement);
  return ledger;
}

Snapshot TakeSnapshot(const std::string& sourcePath, const std::string& targetPath, const std::string& key) {
  Snapshot snapshot;
  snapshot.ledger = ReadLedger(sourcePath, key);
  KeyedDatabase source(sourcePath, key, false);
  KeyedDatabase target(targetPath, key, false);
  for (const RegistryTable& table : RegistryTables())
    snapshot.counts[table.name] = TableCounts{source.countRows(table.sourceTable), target.countRows(table.name)};
  return snapshot;
}

std::string StateWord(const RegistryTable& table, int stateBefore, int stateAfter) {
  if (stateBefore != 0) return "already done";
  if (stateAfter == 0) return "not done";
  if (stateAfter != 1) return "failed";
  return table.skipped ? "skipped" : "copied";
}

std::string FormatImportSummary(const Snapshot& before, const Snapshot& after, double seconds) {
  std::string text = Line("%-16s %-12s %10s %10s %10s %10s", "table", "state", "old rows", "new before",
                          "new after", "written");
  std::map<std::string, int> states;
  std::set<std::string> countedSources;
  long long oldRows = 0;
  long long written = 0;
  for (const RegistryTable& table : RegistryTables()) {
    const std::string state = StateWord(table, StateOf(before.ledger, table.name), StateOf(after.ledger, table.name));
    ++states[state];
    const TableCounts& was = before.counts.at(table.name);
    const TableCounts& is = after.counts.at(table.name);
    std::optional<long long> added;
    if (was.newRows.has_value() && is.newRows.has_value()) added = *is.newRows - *was.newRows;
    if (was.oldRows.has_value() && countedSources.insert(table.sourceTable).second) oldRows += *was.oldRows;
    written += added.value_or(0);
    text += Line("%-16s %-12s %10s %10s %10s %10s", table.name.c_str(), state.c_str(), CountText(was.oldRows).c_str(),
                 CountText(was.newRows).c_str(), CountText(is.newRows).c_str(), CountText(added).c_str());
  }
  text += Line("%zu tables: %d copied, %d failed, %d skipped, %d already done, %d not done", RegistryTables().size(),
               states["copied"], states["failed"], states["skipped"], states["already done"], states["not done"]);
  const double perSecond = seconds > 0 ? static_cast<double>(written) / seconds : 0.0;
  text += Line("%lld old rows, %lld rows written in %.2f s (%.0f rows/s)", oldRows, written, seconds, perSecond);
  return text;
}

std::string FormatLedgerStatus(const LedgerStates& ledger) {
  std::string text = Line("%-16s %s", "table", "state");
  int done = 0;
  for (const RegistryTable& table : RegistryTables()) {
    const int state = StateOf(ledger, table.name);
    if (state != 0) ++done;
    text += Line("%-16s %s", table.name.c_str(), StateWord(table, 0, state).c_str());
  }
  text += Line("%d of %zu tables done", done, RegistryTables().size());
  return text;
}
