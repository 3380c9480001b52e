#include "import/run_rows.h"

#include <cstdint>

#include "import/registry.h"
#include "import/run_progress.h"
#include "import/table_copy.h"

void BeginRunRowProgress(const std::set<std::u16string>& done) {
  std::int64_t rows = 0;
  for (const ImportTableEntry& entry : kImportTables) {
    if (entry.handler == SkipTable || done.count(entry.name) != 0) continue;
    rows += OldTableRows(entry.name);  // tables read under another name count as empty
  }
  StartRunProgress(rows);
}
