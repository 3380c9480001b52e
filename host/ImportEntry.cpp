// The module's export: the gate, then the progress dialog, then the host's re-read.
#include "host/EMDlgLedgerline.h"
#include "host/LedgerlineApp.h"
#include "host/host_services.h"
#include "host/ledgerline_export.h"
#include "import/session.h"

namespace {

// Both files open and the ledger shows tables still to do. Leaves both closed.
bool ImportIsDue() {
  if (OpenSourceDb() != 1) return false;
  if (OpenTargetDb() == 0) {
    CloseSourceDb();
    return false;
  }
  const bool nothingLeft = HasExportedTables() != 0;
  CloseSourceDb();
  CloseTargetDb();
  return !nothingLeft;
}

void RunProgressDialog() {
  if (ResourceModule == nullptr) {
    ResourceModule = UIUTILA_GetModuleRes();
    if (ResourceModule != nullptr) AfxSetResourceHandle(ResourceModule);
  }
  CEMDlgLedgerline dialog(IDD_IMPORT_PROGRESS, nullptr);
  dialog.DoModal();
  SDBMA_UHistory_ReReadDBTableMaxID();
}

}  // namespace

int LLA_ImportMessage() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (ImportIsDue()) RunProgressDialog();
  return 0;
}
