#include "host/LedgerlineApp.h"

#include "platform/Locale.h"

HMODULE ResourceModule = nullptr;

BEGIN_MESSAGE_MAP(CLedgerlineApp, CWinApp)
END_MESSAGE_MAP()

CLedgerlineApp::CLedgerlineApp() : CWinApp(nullptr) {}

BOOL CLedgerlineApp::InitInstance() {
  CWinApp::InitInstance();
  _wsetlocale(LC_ALL, L"");
  return TRUE;
}

CLedgerlineApp theApp;
// Runs InitInstance when the module is loaded, right after theApp is built.
AfxModuleLifetime theModuleLifetime(theApp);
