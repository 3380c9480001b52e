/*
 * Turns the facts behind the text reports into JSON documents, one each for import, status and
 * verify. Each builder starts from Document, which sets "format" and "command". It adds a "tables"
 * array in the order the facts hold them, then command-specific totals, and returns the text from
 * Printed: indented and ending in a newline. Count turns unknown figures into JSON null, so a
 * script can tell an unknown count from zero.
 */
#include "cli/json_reports.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// An empty optional prints as null rather than 0, so a missing table (the text's "-") stays
// distinct from an empty one.
json Count(const std::optional<long long>& count) { return count.has_value() ? json(*count) : json(nullptr); }

json Document(const char* command) { return json{{"format", kJsonReportFormat}, {"command", command}}; }

// One document, indented, on a line of its own. Texts the files hold are not
// always valid UTF-8; such bytes become U+FFFD rather than end the report.
std::string Printed(const json& document) {
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace

// The per-table fields mirror ImportTableFacts one for one. notDone and exitCode come from the
// caller, so the document carries the same not-copied list and status the caller decided on.
std::string ImportJson(const ImportFacts& facts, const std::vector<std::string>& notDone, int exitCode) {
  json document = Document("import");
  json tables = json::array();
  // Refused is always a number, 0 for a table this call did not copy. The other counts may be
  // null.
  for (const ImportTableFacts& row : facts.tables)
    tables.push_back({{"name", row.name},
                      {"state", row.state},
                      {"old_rows", Count(row.oldRows)},
                      {"new_rows_before", Count(row.newBefore)},
                      {"new_rows_after", Count(row.newAfter)},
                      {"written", Count(row.written)},
                      {"refused", row.refused}});
  document["tables"] = tables;
  // old_rows is null whenever the facts hold no total. written and refused are plain sums that
  // start at 0, so they are never null.
  document["totals"] = {{"tables", facts.tables.size()}, {"copied", facts.copied},
                        {"failed", facts.failed},        {"skipped", facts.skipped},
                        {"already_done", facts.alreadyDone}, {"not_done", facts.notDone},
                        {"old_rows", Count(facts.oldRows)},     {"written", facts.written},
                        {"refused", facts.refused},      {"seconds", facts.seconds},
                        {"rows_per_second", facts.rowsPerSecond}};
  json failures = json::array();
  for (const FailedTable& failure : facts.failures) failures.push_back({{"name", failure.name}, {"reason", failure.reason}});
  document["failed"] = failures;
  document["not_copied"] = notDone;
  document["exit_code"] = exitCode;
  return Printed(document);
}

// Rows and totals come from GatherLedgerStatus; this function only lays them out as JSON.
std::string StatusJson(const LedgerReading& ledger, const Refusals& refusals) {
  json document = Document("status");
  const LedgerStatusFacts facts = GatherLedgerStatus(ledger, refusals);
  json tables = json::array();
  for (const LedgerStatusRow& table : facts.tables) {
    json row = {{"name", table.name}, {"state", table.state}, {"done", table.done}};
    // reason appears only on failed tables, and may be an empty string when the ledger kept none.
    // refused is present on every row (0 without a refusal), while first_refusal is added only
    // when a refusal exists.
    if (table.failed) row["reason"] = table.reason;
    row["refused"] = table.refusal ? table.refusal->count : 0;
    if (table.refusal) row["first_refusal"] = table.refusal->firstReason;
    tables.push_back(row);
  }
  document["tables"] = tables;
  document["totals"] = {
      {"tables", facts.tables.size()}, {"done", facts.done}, {"failed", facts.failed}, {"refused", facts.refused}};
  return Printed(document);
}

// written and refused are reported only for a table with a record and are null otherwise.
// consistent is true exactly when the table's problem list is empty.
std::string VerificationJson(const Verification& verification) {
  json document = Document("verify");
  json tables = json::array();
  for (const TableVerification& table : verification.tables) {
    json row = {{"name", table.name},
                {"ledger", table.ledgerState},
                {"recorded", table.recorded},
                {"old_rows", Count(table.oldRows)},
                {"new_rows", Count(table.newRows)},
                {"written", table.recorded ? json(table.recordedRows) : json(nullptr)},
                {"refused", table.recorded ? json(table.recordedRefused) : json(nullptr)},
                {"consistent", table.problems.empty()},
                {"problems", table.problems}};
    // A table without index figures gets "index": null rather than no key, so every row has the
    // same keys.
    if (table.index)
      row["index"] = {{"types", table.index->types},
                      {"index_rows", table.index->indexRows},
                      {"indexable_rows", table.index->indexedRows}};
    else
      row["index"] = nullptr;
    tables.push_back(row);
  }
  document["tables"] = tables;
  document["integrity_check"] = verification.integrity;
  document["file_problems"] = verification.fileProblems;
  // The overall verdict and the list of inconsistent tables come from Verification's own methods,
  // not from the per-row flags built above.
  document["inconsistent_tables"] = verification.inconsistentTables();
  document["consistent"] = verification.consistent();
  return Printed(document);
}
