// The module's export: the import lock, the ledger brought in step with the
// new file, the gate, then the progress dialog, then the host's re-read.
#include "host/EMDlgLedgerline.h"
#include "host/LedgerlineApp.h"
#include "host/OneCallAtATime.h"
#include "host/ledgerline_export.h"
#include "hostapi/host_services.h"
#include "import/ledger_sync.h"
#include "import/session.h"
#include "platform/ImportLock.h"
#include "platform/SystemError.h"

namespace {

// Takes the user directory's import lock unless there is nothing to import
// (no message.db: then nothing is created, not even the lock file). False
// when another import holds it, it cannot be taken, or there is no history.
// Without a user directory it lets the opens report that, as they always did.
bool TakeImportLock(ImportLock& lock) {
  const std::u16string lockPath = GetImportLockPath();
  if (lockPath.empty()) return true;
  char16_t sourcePath[kDbPathChars] = {};
  if (GetSourceDbPath(sourcePath) == 0 && PALA_FileExist(sourcePath) != 0) return false;
  return lock.take(lockPath) == ImportLockResult::kTaken;
}

void CloseBothDbs() {
  CloseSourceDb();
  CloseTargetDb();
}

// Both files open, the ledger in step with the new file, and tables still
// to do. This runs on the host's UI thread before any dialog exists: a file
// locked by another program is waited for only the short start timeout, and
// then the call imports nothing (the next one will). When due, both stay
// open for the run (each open derives its file's key again, the two at the
// same time); else both are closed.
bool ImportIsDue() {
  if (OpenBothDbs(ImportStartTimeoutMs()) != 1) return false;
  // A ledger that cannot be brought in step is never a reason to copy.
  const bool due = SyncLedgerWithRecord() == 1 && HasExportedTables() == 0;
  if (!due) CloseBothDbs();
  return due;
}

void RunProgressDialog() {
  if (ResourceModule == nullptr) {
    ResourceModule = UIUTILA_GetModuleRes();
    if (ResourceModule != nullptr) AfxSetResourceHandle(ResourceModule);
  }
  CEMDlgLedgerline dialog(IDD_IMPORT_PROGRESS, nullptr);
  // -1 is also the result of a dialog that was shown and then destroyed.
  if (dialog.DoModal() == -1 && !dialog.m_shown) {
    const std::u16string reason = SystemErrorText(GetLastError());
    UIUTILA_ShowImportError((u"the progress dialog could not be shown: " + reason).c_str());
  }
  // The run closes them when it ends; a dialog that started no run has not.
  CloseBothDbs();
  SDBMA_UHistory_ReReadDBTableMaxID();
}

}  // namespace

int LLA_ImportMessage() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // A call while another runs in the process does nothing.
  OneCallAtATime call;
  if (!call.entered()) return 0;
  // One import at a time per user directory, held for the whole call: two
  // at once would copy tables twice.
  ImportLock lock;
  if (!TakeImportLock(lock)) return 0;
  if (ImportIsDue()) RunProgressDialog();
  return 0;
}
