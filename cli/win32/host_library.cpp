// llhost.dll: the host's services as the module meets them on Windows (the
// client's UI utility, skin, data manager, history manager and common
// libraries in one DLL): here the ones that meet the system; those that
// answer from the program's settings are in ../host_settings.cpp.
#include <windows.h>

#include <commctrl.h>

#include "cli/host_standin.h"

namespace {

// The skin paints the window's background: the module's dialog answers every
// control-colour request with the null brush and leaves painting to the skin.
constexpr UINT_PTR kSkinSubclassId = 0x534B;

LRESULT CALLBACK SkinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT area{};
      GetClientRect(window, &area);
      FillRect(reinterpret_cast<HDC>(wParam), &area, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &SkinProc, kSkinSubclassId);
      return DefSubclassProc(window, message, wParam, lParam);
    default:
      return DefSubclassProc(window, message, wParam, lParam);
  }
}

}  // namespace

// The client's resource module for the import is the module itself, which
// carries the progress dialog's template; null until the module is loaded.
// Withheld, the program itself, which carries no dialog.
HMODULE UIUTILA_GetModuleRes() {
  return GetModuleHandleW(host_standin::DialogTemplateWithheld() ? nullptr : L"ledgerline.dll");
}

int UISKIN_InstallWnd(HWND window, const char16_t*) {
  if (window == nullptr) return 1;
  return SetWindowSubclass(window, &SkinProc, kSkinSubclassId, 0) ? 0 : 1;
}

int PALA_FileExist(const char16_t* path) {
  if (path == nullptr) return 1;
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? 0 : 1;
}
