// One call's run over the registry tables, on the worker thread: the plan
// (what the new file's record holds is done), then each table copied and
// marked in the ledger.
#pragma once

#include <atomic>

#include "platform/Win32Types.h"

// Sent after every registry row: wParam what this run did with it (an
// ImportTableOutcome of the host's contract), lParam the row's address.
constexpr UINT WM_IMPORT_PROGRESS = 11024;

// Brings the ledger in step with the new file's record, which plans the call:
// the tables the record holds are done, every other one is copied in registry
// order and marked in the ledger. Every row is reported to window; both
// databases are closed at the end. Copying ends early, the table in progress
// committed or rolled back first and the ledger true, when
// - stopRequested (when given) is set;
// - the ledger cannot be written (a table copied but not marked);
// - a file is locked by another program past the busy timeout: the table that
//   met the lock is marked failed with "FILE is locked by another program"
//   (unless the lock is on message.db, where the ledger is), the tables after
//   it stay not done, for each would only wait as long again.
// When the ledger cannot be brought in step nothing is copied, and the tables
// not done are marked failed with the reason (only the first, for a lock).
void RunImport(HWND window, const std::atomic<bool>* stopRequested = nullptr);
