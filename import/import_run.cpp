#include "import/import_run.h"

#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "hostapi/host_services.h"
#include "import/db_failure.h"
#include "import/fault_point.h"
#include "import/import_record.h"
#include "import/ledger_sync.h"
#include "import/locked_file.h"
#include "import/read_ahead.h"
#include "import/registry.h"
#include "import/run_rows.h"
#include "import/session.h"
#include "platform/WinUser.h"

namespace {

// Why a table was not copied, as the ledger keeps it; none when it cannot be
// marked at all (a lock on message.db, where the ledger is).
std::optional<std::u16string> FailureReason(const DbFailure& failure) {
  if (IsLockedCode(failure.code)) {
    const LockedFile file = FindLockedFile();
    if (file == LockedFile::kOld) return std::nullopt;
    return LockedReason(file);
  }
  return failure.message.empty() ? u"the copy was rolled back" : failure.message;
}

// Copies one table (a table that is not copied is only recorded) and marks
// the outcome in the ledger; false when the run must copy no further table.
// outcome receives what became of the table (kTableCopied or kTableFailed).
bool CopyAndMark(const ImportTableEntry& entry, int& outcome) {
  ClearDbFailure();
  CurrentImportTable = entry.name;
  int status = -1;
  if (entry.handler == &SkipTable) {
    // Nothing to copy, but the new file records it like every other table.
    status = OpenTargetDb() && RecordTables(TargetDb, {entry.name}) == 0 ? 0 : -1;
  } else {
    status = entry.handler();
  }
  CurrentImportTable = nullptr;
  // The old file is the run's again (the ledger is in it).
  FinishReadAhead();
  outcome = status == 0 ? kTableCopied : kTableFailed;
  if (status == 0) {
    ReachFaultPoint(ImportFaultPoint::kTableCommitted, entry.name);
    return MarkTableExported(entry.name, kLedgerCopied) == 1;
  }
  const DbFailure failure = LastDbFailure();
  const std::optional<std::u16string> reason = FailureReason(failure);
  if (!reason.has_value()) return false;
  // A table that failed on a full disk may leave the new file grown until
  // its journal is played back: open it afresh, which does that, so that the
  // ledger on the same disk has room for the failure and its reason.
  if ((failure.code & 0xFF) == SQLITE_FULL || (failure.code & 0xFF) == SQLITE_IOERR) {
    CloseTargetDb();
    OpenTargetDb();
  }
  // Every further table would wait for the same lock as long again.
  return MarkTableExported(entry.name, kLedgerFailed, *reason) == 1 && !IsLockedCode(failure.code);
}

// Nothing was copied because the ledger could not be brought in step: the
// tables not done say why (a lock only on the first). A ledger that cannot be
// read is left as it is. The tables marked failed are returned.
std::set<std::u16string> MarkWhyNothingWasCopied(const DbFailure& failure) {
  std::set<std::u16string> marked;
  const std::optional<std::u16string> reason = FailureReason(failure);
  if (!reason.has_value()) return marked;
  const auto states = ReadLedgerStates();
  if (!states.has_value()) return marked;
  for (const ImportTableEntry& entry : kImportTables) {
    const auto found = states->find(entry.name);
    if (found != states->end() && found->second == kLedgerCopied) continue;
    if (MarkTableExported(entry.name, kLedgerFailed, *reason) != 1) break;
    marked.insert(entry.name);
    if (IsLockedCode(failure.code)) break;
  }
  return marked;
}

// The query of the table copied after entry (empty when none is): most
// tables read their old rows as they are; a copy that reads them otherwise
// only finds nothing read for it.
std::u16string NextQueryAfter(const ImportTableEntry& entry, const std::set<std::u16string>& done) {
  const ImportTableEntry* after = &entry + 1;
  for (; after != std::end(kImportTables); ++after)
    if (after->handler != &SkipTable && done.count(after->name) == 0)
      return u"select * from " + std::u16string(after->name);
  return std::u16string();
}

}  // namespace

void RunImport(HWND window, const std::atomic<bool>* stopRequested) {
  // Connections the gate opened and checked go on serving the run, which
  // waits for a locked file as long as any of its own opens would.
  SetOpenDbsBusyTimeout(ImportBusyTimeoutMs());
  // A ledger out of step would copy a committed table again: without the
  // two in step nothing is copied. In step, the ledger's copied tables are
  // those the record holds: the plan of this call. (Each copy still asks the
  // record itself, in its own transaction.)
  std::set<std::u16string> done;
  bool copying = SyncLedgerWithRecord(&done) == 1;
  // Two commits per table (the rows, the ledger): none of them need change
  // the user directory.
  KeepJournalsWhileOpen();
  std::set<std::u16string> markedFailed;
  if (!copying) markedFailed = MarkWhyNothingWasCopied(LastDbFailure());
  // Counted after the sync, which may mark tables copied.
  BeginRunRowProgress(done);
  for (const ImportTableEntry& entry : kImportTables) {
    if (copying && stopRequested != nullptr && stopRequested->load()) copying = false;
    ReadAheadNext(NextQueryAfter(entry, done));
    int outcome = markedFailed.count(entry.name) != 0 ? kTableFailed : kTableNotReached;
    if (copying) {
      if (done.count(entry.name) != 0)
        outcome = kTableFoundDone;
      else
        copying = CopyAndMark(entry, outcome);
    }
    SendMessageW(window, WM_IMPORT_PROGRESS, static_cast<WPARAM>(outcome), reinterpret_cast<LPARAM>(&entry));
  }
  ReadAheadNext(std::u16string());
  DropReadAhead();
  CloseTargetDb();
  CloseSourceDb();
}
