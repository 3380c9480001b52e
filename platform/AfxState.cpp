// The module state, the application object and the module's start and end.
#include "platform/AfxSystem.h"
#include "platform/AfxWin.h"

namespace {

AFX_MODULE_STATE& StaticState() {
  // Built on first use. Both the instance and the resource handle start as this module's image,
  // and no application is registered yet.
  static AFX_MODULE_STATE state = [] {
    HINSTANCE instance = AfxModuleImage();
    return AFX_MODULE_STATE{nullptr, instance, instance};
  }();
  return state;
}

// The per-thread override set by AFX_MAINTAIN_STATE2; null means the thread works in this module's
// static state.
thread_local AFX_MODULE_STATE* currentState = nullptr;

}  // namespace

AFX_MODULE_STATE* AfxGetStaticModuleState() { return &StaticState(); }

AFX_MODULE_STATE* AfxGetModuleState() { return currentState != nullptr ? currentState : &StaticState(); }

// Keeps the thread's previous override, which may be null, so nested scopes restore in reverse
// order.
AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_pPrevModuleState(currentState) {
  currentState = state;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { currentState = m_pPrevModuleState; }

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

// Writes into whichever state is current, so inside AFX_MANAGE_STATE it changes that state rather
// than the static one.
void AfxSetResourceHandle(HINSTANCE resources) { AfxGetModuleState()->m_hCurrentResourceHandle = resources; }

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

CWinApp::CWinApp(const char16_t* appName) : m_pszAppName(appName) { StaticState().m_pCurrentWinApp = this; }

CWinApp::~CWinApp() {
  // Clears the registration only when no later CWinApp has replaced it.
  if (StaticState().m_pCurrentWinApp == this) StaticState().m_pCurrentWinApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

AfxModuleLifetime::AfxModuleLifetime(CWinApp& app) : m_app(app) {
  // InitInstance runs with this module's own state current, whatever state the loading thread had.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  m_app.InitInstance();
}

AfxModuleLifetime::~AfxModuleLifetime() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  m_app.ExitInstance();
}
