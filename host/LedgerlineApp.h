// The module's application object and the host's resource module.
#pragma once

#include "platform/AfxWin.h"

class CLedgerlineApp : public CWinApp {
 public:
  CLedgerlineApp();
  // Sets the C run-time locale to the user's default.
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

// The host's resource module with the progress dialog's template; null until
// the host first hands one out, then kept.
extern HMODULE ResourceModule;
