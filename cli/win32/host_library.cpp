// llhost.dll: the host's services as the module meets them on Windows (the
// client's UI utility, skin, data manager, history manager and common
// libraries in one DLL), and the settings by which the program, playing the
// client, configures them.
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <mutex>
#include <string>

#include "cli/host_standin.h"
#include "hostapi/host_services.h"

namespace {

std::mutex settingsMutex;
std::u16string userDirectory;
std::u16string userId;
std::atomic<int> reReadRequests{0};

class SignedInUser : public EDMC_CCurrentContact {};
SignedInUser signedInUser;

std::u16string Utf16Of(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return std::u16string(wide.begin(), wide.end());
}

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

namespace host_standin {

__declspec(dllexport) void SetUserDirectory(const std::string& directory) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  userDirectory = Utf16Of(directory);
}

__declspec(dllexport) void SetUserId(const std::string& id) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  userId = Utf16Of(id);
}

__declspec(dllexport) int ReReadRequests() { return reReadRequests; }

}  // namespace host_standin

int UIUTILA_GetCurrentUserDir(char16_t* dir, int size) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  if (dir == nullptr || userDirectory.empty() || static_cast<int>(userDirectory.size()) >= size) return 1;
  userDirectory.copy(dir, userDirectory.size());
  dir[userDirectory.size()] = u'\0';
  return 0;
}

// The client's resource module for the import is the module itself, which
// carries the progress dialog's template; null until the module is loaded.
HMODULE UIUTILA_GetModuleRes() { return GetModuleHandleW(L"ledgerline.dll"); }

int UIUTILA_AddUpdateNotifyWnd(HWND) { return 0; }

int UISKIN_InstallWnd(HWND window, const char16_t*) {
  if (window == nullptr) return 1;
  return SetWindowSubclass(window, &SkinProc, kSkinSubclassId, 0) ? 0 : 1;
}

std::u16string EDMC_COrg::GetID() const {
  std::lock_guard<std::mutex> lock(settingsMutex);
  return userId;
}

void EDMA_GetCurrentUser(EDMC_CCurrentContact*& user) { user = &signedInUser; }

int PALA_FileExist(const char16_t* path) {
  if (path == nullptr) return 1;
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? 0 : 1;
}

int SDBMA_UHistory_ReReadDBTableMaxID() { return ++reReadRequests; }
