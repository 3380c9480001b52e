/*
 * Before OK or Cancel ends the dialog, it sends itself WM_EMDIALOG_END carrying IDOK or IDCANCEL.
 * It answers WM_EMDIALOG_GETINSTANCE with the module's instance handle and passes close and
 * control colours to CDialog.
 */
#include "host/EMDialog.h"

IMPLEMENT_DYNAMIC(CEMDialog, CDialog)

BEGIN_MESSAGE_MAP(CEMDialog, CDialog)
ON_WM_CLOSE()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CEMDialog::CEMDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

LRESULT CEMDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_EMDIALOG_GETINSTANCE) return reinterpret_cast<LRESULT>(AfxGetInstanceHandle());
  return CWnd::DefWindowProc(message, wParam, lParam);
}

void CEMDialog::OnOK() {
  // SendMessage returns only after the notice is handled, so its handlers run while the dialog
  // still exists, before CDialog::OnOK ends it.
  SendMessage(WM_EMDIALOG_END, IDOK, 0);
  CDialog::OnOK();
}

void CEMDialog::OnCancel() {
  SendMessage(WM_EMDIALOG_END, IDCANCEL, 0);
  CDialog::OnCancel();
}

void CEMDialog::OnClose() { CDialog::OnClose(); }

HBRUSH CEMDialog::OnCtlColor(CDC* dc, CWnd* control, UINT controlKind) {
  return CDialog::OnCtlColor(dc, control, controlKind);
}
