// The host services that only answer from the program's settings, the same
// on every system: the user directory, the signed-in user, update notices
// and the re-read requests. The services that meet the system (resources,
// skin, file check) are in host_standin.cpp and win32/host_library.cpp.
#include <atomic>
#include <mutex>

#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "cli/host_standin.h"
#include "hostapi/host_services.h"

namespace {

std::mutex settingsMutex;
std::u16string userDirectory;
std::u16string userId;
std::atomic<int> reReadRequests{0};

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

int UIUTILA_AddUpdateNotifyWnd(HWND) { return 0; }

std::u16string EDMC_COrg::GetID() const {
  std::lock_guard<std::mutex> lock(settingsMutex);
  return userId;
}

void EDMA_GetCurrentUser(EDMC_CCurrentContact*& user) { user = &signedInUser; }

int SDBMA_UHistory_ReReadDBTableMaxID() { return ++reReadRequests; }
