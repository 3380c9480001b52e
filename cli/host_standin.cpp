#include "cli/host_standin.h"

#include <sys/stat.h>

#include <atomic>
#include <mutex>

#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "host/host_services.h"
#include "host/resource.h"
#include "platform/CommCtrl.h"
#include "platform/DialogTemplate.h"

namespace {

std::mutex settingsMutex;
std::u16string userDirectory;
std::u16string userId;
std::atomic<int> reReadRequests{0};

// The host's resource module: the progress dialog's template.
const DialogItemTemplate kProgressItems[] = {{PROGRESS_CLASSW, IDC_IMPORT_PROGRESS_BAR, u""}};
const DialogTemplate kDialogs[] = {
    {static_cast<int>(IDD_IMPORT_PROGRESS), u"Importing message history", kProgressItems, 1}};
const ResourceTable kResources = MakeResourceTable(kDialogs, 1);

class SignedInUser : public EDMC_CCurrentContact {};
SignedInUser signedInUser;

}  // namespace

namespace host_standin {

void SetUserDirectory(const std::string& directory) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  userDirectory = Utf8ToUtf16(directory);
}

void SetUserId(const std::string& id) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  userId = Utf8ToUtf16(id);
}

int ReReadRequests() { return reReadRequests; }

}  // namespace host_standin

int UIUTILA_GetCurrentUserDir(char16_t* dir, int size) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  if (dir == nullptr || userDirectory.empty() || static_cast<int>(userDirectory.size()) >= size) return 1;
  userDirectory.copy(dir, userDirectory.size());
  dir[userDirectory.size()] = u'\0';
  return 0;
}

HMODULE UIUTILA_GetModuleRes() { return ResourceModuleHandle(kResources); }

int UIUTILA_AddUpdateNotifyWnd(HWND) { return 0; }

int UISKIN_InstallWnd(HWND, const char16_t*) { return 0; }

std::u16string EDMC_COrg::GetID() const {
  std::lock_guard<std::mutex> lock(settingsMutex);
  return userId;
}

void EDMA_GetCurrentUser(EDMC_CCurrentContact*& user) { user = &signedInUser; }

int PALA_FileExist(const char16_t* path) {
  struct stat info {};
  if (path == nullptr) return 1;
  return stat(Utf16ToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode) ? 0 : 1;
}

int SDBMA_UHistory_ReReadDBTableMaxID() { return ++reReadRequests; }
