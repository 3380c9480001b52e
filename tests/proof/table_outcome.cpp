/*
 * Checks that after an import which met a fault every registry table in message.2.db is whole or
 * absent, judged by the state the ledger in message.db gives it and by row counts from a reference
 * import of the same old file. Plain tables compare their own count. msg_index is counted per kind
 * code and charged to the table owning that code. ft_file is compared only when it and ft_rec
 * share a state. Each problem is one text line, so an empty result means every check passed.
 */
#include "tests/proof/table_outcome.h"

#include <map>
#include <set>

#include "tests/proof/history_files.h"

namespace {

// The kind codes each table's rows take in msg_index.
struct IndexedTable {
  const char* table;
  // Spliced verbatim into the query, so several codes are written comma-separated: job_event's
  // "14, 15" gives "type in (14, 15)".
  const char* types;  // for "type in (...)"
};

constexpr IndexedTable kIndexedTables[] = {
    {"chat_msg", "0"},        {"group_msg", "24"},     {"muc_msg", "1"},         {"ext_msg", "2"},
    {"sms_msg", "10"},        {"system_msg", "21"},    {"auditing_event", "19"}, {"client_event", "23"},
    {"filecab_event", "17"},  {"job_event", "14, 15"}, {"mainline_event", "20"}, {"memo_event", "18"},
    {"myplan_event", "7"},    {"portal_event", "4"},   {"task_event", "5"},      {"telex_event", "9"},
    {"weibo_event", "22"},    {"worklog_event", "8"},  {"zf_doc_event", "16"},
};

// Tables whose rows come from more than one handler, checked apart.
const std::set<std::string> kShared = {"msg_index", "ft_file"};
// The per-table loop never counts these. msg_index is still covered through kIndexedTables below;
// the other two get no count check here.
const std::set<std::string> kSkipped = {"forward_msg", "msg_index", "union_event"};


std::string Problem(const std::string& table, int state, long long found, long long expected) {
  return table + " (state " + std::to_string(state) + "): " + std::to_string(found) + " rows, expected " +
         std::to_string(expected) + "\n";
}

}  // namespace

std::string CheckWholeOrAbsent(const std::string& userDir, const std::string& referenceDir) {
  const std::map<std::string, int> ledger = ReadLedgerStates(userDir + "/message.db");
  HistoryReader imported(userDir + "/message.2.db");
  HistoryReader reference(referenceDir + "/message.2.db");
  std::string problems;
  if (ledger.size() != 42) problems += "the ledger holds " + std::to_string(ledger.size()) + " tables\n";
  // A table the ledger lacks reads as state 0, which expects no rows, like an absent table.
  auto stateOf = [&ledger](const std::string& table) {
    const auto found = ledger.find(table);
    return found != ledger.end() ? found->second : 0;
  };
  for (const auto& [table, state] : ledger) {
    if (kShared.count(table) != 0 || kSkipped.count(table) != 0) continue;
    const std::string sql = "select count(*) from \"" + table + "\"";
    const long long found = imported.number(sql);
    // State 1 expects the reference import's count and any other state expects zero; a state-2
    // table holding 3 rows yields "3 rows, expected 0".
    const long long expected = state == 1 ? reference.number(sql) : 0;
    // Only states 1 and 2 are legal. Any other value is reported, and its table is still held to
    // zero rows.
    if (state != 1 && state != 2) problems += table + ": state " + std::to_string(state) + "\n";
    if (found != expected) problems += Problem(table, state, found, expected);
  }
  for (const IndexedTable& indexed : kIndexedTables) {
    const std::string sql = std::string("select count(*) from msg_index where type in (") + indexed.types + ")";
    const int state = stateOf(indexed.table);
    const long long found = imported.number(sql);
    const long long expected = state == 1 ? reference.number(sql) : 0;
    if (found != expected) problems += Problem(std::string("msg_index of ") + indexed.table, state, found, expected);
  }
  // ft_file takes rows from its own copy and from ft_rec's.
  const int files = stateOf("ft_file");
  const int tasks = stateOf("ft_rec");
  // When the two states differ, ft_file holds one source's rows but not the other's, so no single
  // count is expected and the table goes unchecked.
  if (files == tasks) {
    const long long found = imported.number("select count(*) from ft_file");
    const long long expected = files == 1 ? reference.number("select count(*) from ft_file") : 0;
    if (found != expected) problems += Problem("ft_file and ft_rec", files, found, expected);
  }
  const auto integrity = imported.rows("pragma integrity_check");
  // A passing integrity_check yields exactly one row reading "ok"; any other shape counts as a
  // failure.
  if (integrity.size() != 1 || integrity[0][0] != "ok") problems += "integrity check failed\n";
  return problems;
}

int TablesInState(const std::string& userDir, int state) {
  int count = 0;
  for (const auto& entry : ReadLedgerStates(userDir + "/message.db")) count += entry.second == state ? 1 : 0;
  return count;
}
