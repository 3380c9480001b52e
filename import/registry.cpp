#include "import/registry.h"

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "hostapi/host_services.h"
#include "import/db_failure.h"
#include "import/fault_point.h"
#include "import/handlers.h"
#include "import/import_record.h"
#include "import/ledger_sync.h"
#include "import/run_rows.h"
#include "import/session.h"
#include "platform/WinUser.h"

const ImportTableEntry kImportTables[kImportTableCount] = {
    {u"auditing_event", ImportAuditingEvent},
    {u"chat_msg", ImportChatMsg},
    {u"client_event", ImportClientEvent},
    {u"company_info", ImportCompanyInfo},
    {u"corp_config", ImportCorpConfig},
    {u"dept_info", ImportDeptInfo},
    {u"ext_msg", ImportExtMsg},
    {u"ext_msg_nc", ImportExtMsgNc},
    {u"filecab_event", ImportFilecabEvent},
    {u"forward_msg", SkipTable},
    {u"ft_file", ImportFtFile},
    {u"ft_rec", ImportFtRec},
    {u"group_file", ImportGroupFile},
    {u"group_info", ImportGroupInfo},
    {u"group_msg", ImportGroupMsg},
    {u"group_room", ImportGroupRoom},
    {u"group_user", ImportGroupUser},
    {u"job_event", ImportJobEvent},
    {u"key_value", ImportKeyValue},
    {u"mainline_event", ImportMainlineEvent},
    {u"memo_event", ImportMemoEvent},
    {u"msg_index", SkipTable},
    {u"muc_msg", ImportMucMsg},
    {u"muc_room", ImportMucRoom},
    {u"myplan_event", ImportMyplanEvent},
    {u"org_config", ImportOrgConfig},
    {u"portal_event", ImportPortalEvent},
    {u"sms_msg", ImportSmsMsg},
    {u"system_msg", ImportSystemMsg},
    {u"task_event", ImportTaskEvent},
    {u"telex_event", ImportTelexEvent},
    {u"title_info", ImportTitleInfo},
    {u"union_event", SkipTable},
    {u"user_dept_title", ImportUserDeptTitle},
    {u"user_info", ImportUserInfo},
    {u"weibo_event", ImportWeiboEvent},
    {u"window_layout", ImportWindowLayout},
    {u"worklog_event", ImportWorklogEvent},
    {u"zf_doc_event", ImportZfDocEvent},
    {u"zf_doc_file", ImportZfDocFile},
    {u"last_msg", ImportLastMsg},
    {u"last_session", ImportLastSession},
};

int SkipTable() { return 0; }

namespace {

// Copies one table (a table that is not copied is only recorded) and marks
// the outcome in the ledger; false when the ledger could not be written.
// outcome receives what became of the table (kTableCopied or kTableFailed).
bool ImportOne(const ImportTableEntry& entry, int& outcome) {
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
  outcome = status == 0 ? kTableCopied : kTableFailed;
  if (status == 0) {
    ReachFaultPoint(ImportFaultPoint::kTableCommitted, entry.name);
    return MarkTableExported(entry.name, kLedgerCopied) == 1;
  }
  const DbFailure failure = LastDbFailure();
  const std::u16string reason = failure.message.empty() ? u"the copy was rolled back" : failure.message;
  // A table that failed on a full disk may leave the new file grown until
  // its journal is played back: open it afresh, which does that, so that the
  // ledger on the same disk has room for the failure and its reason.
  if ((failure.code & 0xFF) == SQLITE_FULL || (failure.code & 0xFF) == SQLITE_IOERR) {
    CloseTargetDb();
    OpenTargetDb();
  }
  return MarkTableExported(entry.name, kLedgerFailed, reason) == 1;
}

}  // namespace

void RunImport(HWND window, const std::atomic<bool>* stopRequested) {
  // A ledger out of step would copy a committed table again: without the
  // two in step nothing is copied, and the tables not done say why.
  bool copying = SyncLedgerWithRecord() == 1;
  // Counted after the sync, which may mark tables copied.
  BeginRunRowProgress();
  const DbFailure syncFailure = LastDbFailure();
  bool marking = !copying;
  for (const ImportTableEntry& entry : kImportTables) {
    if (copying && stopRequested != nullptr && stopRequested->load()) copying = false;
    int outcome = kTableNotReached;
    // A ledger that cannot be written is never a second copy: the new file's
    // record keeps the truth, and the next call brings the ledger in step.
    if (copying) {
      if (IsTableExported(entry.name) != 0)
        outcome = kTableFoundDone;
      else
        copying = ImportOne(entry, outcome);
    }
    if (marking && IsTableExported(entry.name) == 0) {
      marking = MarkTableExported(entry.name, kLedgerFailed, syncFailure.message) == 1;
      if (marking) outcome = kTableFailed;
    }
    SendMessageW(window, WM_IMPORT_PROGRESS, static_cast<WPARAM>(outcome), reinterpret_cast<LPARAM>(&entry));
  }
  CloseTargetDb();
  CloseSourceDb();
}
