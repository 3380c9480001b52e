#include "import/run_rows.h"

#include <cstdint>

#include "import/registry.h"
#include "import/run_progress.h"
#include "import/session.h"
#include "import/table_copy.h"

void BeginRunRowProgress() {
  std::int64_t rows = 0;
  for (const ImportTableEntry& entry : kImportTables) {
    if (entry.handler == SkipTable || IsTableExported(entry.name) != 0) continue;
    rows += OldTableRows(entry.name);  // tables read under another name count as empty
  }
  StartRunProgress(rows);
}
