// The table handlers of the registry, one family per unit.
#pragma once

// messages.cpp
int ImportChatMsg();
// Every handler here takes no arguments and returns 0 when its table was copied; any other value
// makes the run read LastDbFailure for the reason.
int ImportGroupMsg();
int ImportMucMsg();
int ImportExtMsg();
int ImportExtMsgNc();
int ImportSmsMsg();
int ImportSystemMsg();

// events.cpp
int ImportAuditingEvent();
int ImportClientEvent();
int ImportFilecabEvent();
int ImportJobEvent();
int ImportMainlineEvent();
int ImportMemoEvent();
int ImportMyplanEvent();
int ImportPortalEvent();
int ImportTaskEvent();
int ImportTelexEvent();
int ImportWeiboEvent();
int ImportWorklogEvent();
int ImportZfDocEvent();

// files.cpp
int ImportFtFile();
// Besides ft_rec, writes ft_file rows for tasks that have no old ft_file row.
int ImportFtRec();
int ImportZfDocFile();

// groups.cpp
int ImportGroupFile();
// The groups.cpp handlers keep the old rows' ids.
int ImportGroupInfo();
int ImportGroupRoom();
int ImportGroupUser();
int ImportMucRoom();

// directory.cpp
int ImportCompanyInfo();
int ImportCorpConfig();
int ImportDeptInfo();
int ImportKeyValue();
int ImportOrgConfig();
int ImportTitleInfo();
int ImportUserDeptTitle();
int ImportUserInfo();
int ImportWindowLayout();

// recent.cpp
int ImportLastMsg();
int ImportLastSession();
