// What the module state needs from the system, on Linux: the module's own
// image (the shared object's load address) and the message box (on standard error).
#include <dlfcn.h>

#include "platform/AfxSystem.h"
#include "platform/AfxWin.h"
#include "platform/ProgressLine.h"

HINSTANCE AfxModuleImage() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&AfxModuleImage), &info) == 0) return nullptr;
  return info.dli_fbase;
}

int AfxMessageBox(const char16_t* text, UINT type, UINT) {
  const CWinApp* app = AfxGetApp();
  const std::string caption = app != nullptr && app->m_pszAppName != nullptr ? Utf8Of(app->m_pszAppName) : "";
  return MessageBoxA(nullptr, Utf8Of(text != nullptr ? text : u"").c_str(), caption.c_str(), type);
}
