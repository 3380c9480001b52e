#include "import/registry.h"

#include "import/handlers.h"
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

void RunImport(HWND window) {
  BeginRunRowProgress();
  for (const ImportTableEntry& entry : kImportTables) {
    if (IsTableExported(entry.name) == 0) {
      // The ledger tells what happened: copied, or failed and rolled back.
      CurrentImportTable = entry.name;
      const int status = entry.handler();
      CurrentImportTable = nullptr;
      MarkTableExported(entry.name, status == 0 ? kLedgerCopied : kLedgerFailed);
    }
    SendMessageW(window, WM_IMPORT_PROGRESS, 1, reinterpret_cast<LPARAM>(&entry));
  }
  CloseTargetDb();
  CloseSourceDb();
}
