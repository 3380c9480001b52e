// Points inside the run where a test can step in, to stop the process at
// exactly that moment and prove that nothing is lost or doubled. The hook
// is null in every normal run; only tests set it. A hook that throws the
// database layer's error at kOldRowsRead fails the read there.
#pragma once

enum class ImportFaultPoint {
  kRowsWritten,     // a table's rows are written; its record and commit are not
  kTableCommitted,  // a table's rows and record are committed; its ledger mark is not
  kOldRowsRead,     // the reader took a batch of a table's old rows (on the reader's thread)
};

using ImportFaultHook = void (*)(ImportFaultPoint point, const char16_t* tableName);
extern ImportFaultHook ImportFaultHookForTests;

inline void ReachFaultPoint(ImportFaultPoint point, const char16_t* tableName) {
  if (ImportFaultHookForTests != nullptr) ImportFaultHookForTests(point, tableName);
}
