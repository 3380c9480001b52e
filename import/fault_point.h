// Points inside the run where a test can step in, to stop the process at
// exactly that moment and prove that nothing is lost or doubled. The hook
// is null in every normal run; only tests set it.
#pragma once

enum class ImportFaultPoint {
  kRowsWritten,     // a table's rows are written; its record and commit are not
  kTableCommitted,  // a table's rows and record are committed; its ledger mark is not
};

using ImportFaultHook = void (*)(ImportFaultPoint point, const char16_t* tableName);
extern ImportFaultHook ImportFaultHookForTests;

inline void ReachFaultPoint(ImportFaultPoint point, const char16_t* tableName) {
  if (ImportFaultHookForTests != nullptr) ImportFaultHookForTests(point, tableName);
}
