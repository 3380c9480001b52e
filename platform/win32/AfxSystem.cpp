// What the module state needs from the system, on Windows: the module that
// holds this code and the system's message box.
#include "platform/AfxSystem.h"
#include "platform/AfxWin.h"

HINSTANCE AfxModuleImage() {
  HMODULE module = nullptr;
  const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (!GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&AfxModuleImage), &module)) return nullptr;
  return module;
}

int AfxMessageBox(const char16_t* text, UINT type, UINT) {
  const CWinApp* app = AfxGetApp();
  const char16_t* caption = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : u"";
  return MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text != nullptr ? text : u""),
                     reinterpret_cast<LPCWSTR>(caption), type);
}
