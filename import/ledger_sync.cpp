#include "import/ledger_sync.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "import/db_failure.h"
#include "import/import_record.h"
#include "import/registry.h"
#include "import/session.h"

namespace {

// True when any registry table of the new file holds a row. Throws on a
// table that exists but cannot be read.
bool TargetHoldsRows() {
  for (const ImportTableEntry& entry : kImportTables) {
    if (!TargetDb->hasTable(entry.name)) continue;
    // The name is one of the registry's own constants, never outside input.
    const std::u16string sql = std::u16string(u"select 1 from \"") + entry.name + u"\" limit 1";
    IDBRecordset* rows = nullptr;
    TargetDb->execQuery(sql.c_str(), &rows);
    const bool holds = !rows->isEof();
    rows->release();
    if (holds) return true;
  }
  return false;
}

// What the new file holds: its record, or (for a file filled before records
// were kept) the ledger's copied tables, now written as its record.
std::optional<std::set<std::u16string>> HeldTables(const std::map<std::u16string, int>& ledger) {
  std::optional<std::set<std::u16string>> record = ReadImportRecord(TargetDb);
  if (record.has_value()) return record;
  if (!TargetHoldsRows()) return std::set<std::u16string>();
  std::vector<std::u16string> trusted;
  for (const ImportTableEntry& entry : kImportTables) {
    const auto found = ledger.find(entry.name);
    if (found != ledger.end() && found->second == kLedgerCopied) trusted.push_back(entry.name);
  }
  // Written before anything else is copied: once a record exists, a copied
  // table it lacks would be copied again.
  if (RecordTables(TargetDb, trusted) != 0) return std::nullopt;
  return std::set<std::u16string>(trusted.begin(), trusted.end());
}

}  // namespace

int SyncLedgerWithRecord(std::set<std::u16string>* done) {
  if (!OpenSourceDb() || !OpenTargetDb()) return 0;
  const std::optional<std::map<std::u16string, int>> ledger = ReadLedgerStates();
  if (!ledger.has_value()) return 0;
  std::optional<std::set<std::u16string>> held;
  try {
    held = HeldTables(*ledger);
  } catch (IDBException* e) {
    NoteDbFailure(e);
    e->release();
    return 0;
  }
  if (!held.has_value()) return 0;

  std::vector<LedgerChange> changes;
  for (const ImportTableEntry& entry : kImportTables) {
    const auto found = ledger->find(entry.name);
    const bool markedCopied = found != ledger->end() && found->second == kLedgerCopied;
    const bool recorded = held->count(entry.name) != 0;
    if (recorded && !markedCopied) changes.push_back({entry.name, kLedgerCopied, u""});
    if (!recorded && markedCopied) changes.push_back({entry.name, kLedgerNotDone, u""});
  }
  if (WriteLedgerStates(changes) != 1) return 0;
  if (done != nullptr) {
    done->clear();
    for (const ImportTableEntry& entry : kImportTables)
      if (held->count(entry.name) != 0) done->insert(entry.name);
  }
  return 1;
}
