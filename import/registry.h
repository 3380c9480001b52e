// The fixed list of history tables the import knows, and the run over it.
#pragma once

#include <atomic>

#include "platform/Win32Types.h"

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

// Sent after every registry row: wParam what this run did with it (an
// ImportTableOutcome of the host's contract), lParam the row's address.
constexpr UINT WM_IMPORT_PROGRESS = 11024;

// Runs every registry row in order on the calling (worker) thread, records
// each in the ledger, reports each to window, then closes both databases.
// It first brings the ledger in step with the new file's record. Once the
// ledger cannot be written, or stopRequested (when given) is set, it copies
// no further table: the table in progress ends first, committed or rolled
// back, and the ledger stays true. Every row is still reported.
void RunImport(HWND window, const std::atomic<bool>* stopRequested = nullptr);
