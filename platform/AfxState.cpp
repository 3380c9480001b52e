// The module state, the application object and the module's start and end.
#include <dlfcn.h>

#include "platform/AfxWin.h"
#include "platform/ProgressLine.h"

namespace {

// The load address of the module holding this code: its instance handle.
HINSTANCE ThisModuleBase() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ThisModuleBase), &info) == 0) return nullptr;
  return info.dli_fbase;
}

AFX_MODULE_STATE& StaticState() {
  static AFX_MODULE_STATE state = [] {
    HINSTANCE instance = ThisModuleBase();
    return AFX_MODULE_STATE{nullptr, instance, instance};
  }();
  return state;
}

thread_local AFX_MODULE_STATE* currentState = nullptr;

}  // namespace

AFX_MODULE_STATE* AfxGetStaticModuleState() { return &StaticState(); }

AFX_MODULE_STATE* AfxGetModuleState() { return currentState != nullptr ? currentState : &StaticState(); }

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_pPrevModuleState(currentState) {
  currentState = state;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { currentState = m_pPrevModuleState; }

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

void AfxSetResourceHandle(HINSTANCE resources) { AfxGetModuleState()->m_hCurrentResourceHandle = resources; }

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

CWinApp::CWinApp(const char16_t* appName) : m_pszAppName(appName) { StaticState().m_pCurrentWinApp = this; }

CWinApp::~CWinApp() {
  if (StaticState().m_pCurrentWinApp == this) StaticState().m_pCurrentWinApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

AfxModuleLifetime::AfxModuleLifetime(CWinApp& app) : m_app(app) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  m_app.InitInstance();
}

AfxModuleLifetime::~AfxModuleLifetime() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  m_app.ExitInstance();
}

int AfxMessageBox(const char16_t* text, UINT type, UINT) {
  const CWinApp* app = AfxGetApp();
  const std::string caption = app != nullptr && app->m_pszAppName != nullptr ? Utf8Of(app->m_pszAppName) : "";
  return MessageBoxA(nullptr, Utf8Of(text != nullptr ? text : u"").c_str(), caption.c_str(), type);
}
