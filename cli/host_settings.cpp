// The host services that only answer from the program's settings or keep
// what the module tells, the same on every system: the user directory, the
// signed-in user, update notices, the re-read requests and the module's
// reports (each table's outcome, an error to show). The services that meet the system (resources,
// skin, file check) are in host_standin.cpp and win32/host_library.cpp.
#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "cli/host_standin.h"
#include "hostapi/host_services.h"

namespace {

std::mutex settingsMutex;
std::u16string userDirectory;
std::u16string userId;
std::atomic<int> reReadRequests{0};
std::map<std::string, int> tableOutcomes;
std::string importError;
bool importErrorShown = false;
std::atomic<bool> templateWithheld{false};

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

void WithholdDialogTemplate(bool withheld) { templateWithheld = withheld; }

bool DialogTemplateWithheld() { return templateWithheld; }

int TableOutcome(const char* tableName) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  const auto found = tableOutcomes.find(tableName != nullptr ? tableName : "");
  return found != tableOutcomes.end() ? found->second : kTableNotReached;
}

const char* ImportError() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  return importErrorShown ? importError.c_str() : nullptr;
}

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

void SDBMA_UHistory_TableImported(const char16_t* tableName, int outcome) {
  if (tableName == nullptr) return;
  std::lock_guard<std::mutex> lock(settingsMutex);
  tableOutcomes[Utf16ToUtf8(tableName)] = outcome;
}

void UIUTILA_ShowImportError(const char16_t* message) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  importError = Utf16ToUtf8(message != nullptr ? message : u"");
  importErrorShown = true;
}
