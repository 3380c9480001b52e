/*
 * Counts the old rows of each registry table that is neither skipped nor done, sums them without
 * overflow, starts the run's progress with that sum, then plans each table's count so that its
 * copy need not count again.
 */
#include "import/run_rows.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "import/old_table_rows.h"
#include "import/registry.h"
#include "import/run_progress.h"
#include "import/table_copy.h"

void BeginRunRowProgress(const std::set<std::u16string>& done) {
  std::vector<std::pair<std::u16string, std::int64_t>> tables;
  std::int64_t rows = 0;
  for (const ImportTableEntry& entry : kImportTables) {
    if (entry.handler == SkipTable || done.count(entry.name) != 0) continue;
    // Tables read under another name count as empty.
    tables.emplace_back(entry.name, OldTableRows(entry.name));
    rows = SaturatingAdd(rows, tables.back().second);
  }
  StartRunProgress(rows);
  // Planned only after StartRunProgress, which forgets every earlier plan: planned before it,
  // these counts would be lost.
  for (const auto& [table, tableRows] : tables) PlanTableRows(table, tableRows);
}
