// The module's base dialog: tells the host when it ends and answers the
// host's question for the module's instance.
#pragma once

#include "platform/AfxWin.h"

// Sent to the dialog itself before it ends: wParam 1 OK, 2 Cancel.
constexpr UINT WM_EMDIALOG_END = 0x7FEF;
// Answered with the module's own instance handle.
constexpr UINT WM_EMDIALOG_GETINSTANCE = 0x0760;

class CEMDialog : public CDialog {
  DECLARE_DYNAMIC(CEMDialog)

 public:
  explicit CEMDialog(UINT templateId, CWnd* parent = nullptr);

  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  void OnClose();
  HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT controlKind);

  DECLARE_MESSAGE_MAP()
};
