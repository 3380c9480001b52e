// The fixed list of history tables the import knows, in run order.
#pragma once

// Copies one table; 0 when its copy committed, -1 when it did not.
using ImportHandler = int (*)();

struct ImportTableEntry {
  const char16_t* name;  // the same name in both databases and in the ledger
  ImportHandler handler;
};

constexpr int kImportTableCount = 42;
extern const ImportTableEntry kImportTables[kImportTableCount];

// The handler of tables that are not copied; does nothing.
int SkipTable();
