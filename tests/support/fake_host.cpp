/*
 * Stands in for the host services during tests. A single process-wide State holds the values a
 * test injects (user directory, user id, module handle) and records what the code under test did:
 * per-call counters, import error messages, and outcomes per table. Tests call Reset first, set
 * values through the fake_host setters, run the code, then read the records back through the
 * getters. Strings, the vector and the map are read and written under the mutex, and the counters
 * are atomics.
 */
#include "tests/support/fake_host.h"

#include <sys/stat.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "hostapi/host_services.h"

namespace {

struct State {
  std::mutex mutex;
  std::string userDir;
  std::u16string userId = u"me";
  HMODULE moduleRes = nullptr;
  std::vector<std::string> importErrors;
  std::map<std::string, int> outcomes;
  std::atomic<int> reRead{0}, moduleResCalls{0}, addUpdate{0}, skin{0}, currentUser{0};
};

State& state() {
  // The function-local static is built on first use, and C++ makes that first initialization
  // thread-safe.
  static State s;
  return s;
}

class FakeContact : public EDMC_CCurrentContact {};
// The one contact object that EDMA_GetCurrentUser hands out to every caller.
FakeContact theUser;

}  // namespace

namespace fake_host {

// Clears every record and restores the defaults, including the user id "me", so one test does not
// see another's calls.
void Reset() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.userDir.clear();
  s.userId = u"me";
  s.moduleRes = nullptr;
  s.importErrors.clear();
  s.outcomes.clear();
  s.reRead = 0;
  s.moduleResCalls = 0;
  s.addUpdate = 0;
  s.skin = 0;
  s.currentUser = 0;
}

void SetUserDir(const std::string& dir) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().userDir = dir;
}

void SetCurrentUserId(const std::u16string& id) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().userId = id;
}

void SetModuleRes(HMODULE module) { state().moduleRes = module; }

std::vector<std::string> ImportErrors() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().importErrors;
}

std::map<std::string, int> TableOutcomes() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().outcomes;
}

int ReReadCalls() { return state().reRead; }
int GetModuleResCalls() { return state().moduleResCalls; }
int AddUpdateNotifyCalls() { return state().addUpdate; }
int InstallSkinCalls() { return state().skin; }
int GetCurrentUserCalls() { return state().currentUser; }

}  // namespace fake_host

// Returns 0 on success. It returns 1 when no directory is set, the buffer is null, or size is not
// positive, and also when the text plus its terminator does not fit: a 6-unit path needs size 7 or
// more.
int UIUTILA_GetCurrentUserDir(char16_t* dir, int size) {
  std::lock_guard<std::mutex> lock(state().mutex);
  if (state().userDir.empty() || dir == nullptr || size <= 0) return 1;
  const std::u16string wide = Utf8ToUtf16(state().userDir);
  if (static_cast<int>(wide.size()) >= size) return 1;
  // std::u16string::copy does not write a terminator, so the next line adds one.
  wide.copy(dir, wide.size());
  dir[wide.size()] = u'\0';
  return 0;
}

HMODULE UIUTILA_GetModuleRes() {
  ++state().moduleResCalls;
  return state().moduleRes;
}

// The count after the increment is returned, so the first call returns 1.
int UIUTILA_AddUpdateNotifyWnd(HWND) { return ++state().addUpdate; }

int UISKIN_InstallWnd(HWND, const char16_t*) { return ++state().skin; }

std::u16string EDMC_COrg::GetID() const {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().userId;
}

void EDMA_GetCurrentUser(EDMC_CCurrentContact*& user) {
  // Each call is counted, and user is always set to the same shared object.
  ++state().currentUser;
  user = &theUser;
}

// Returns 0 when stat finds the path and 1 otherwise, including for a null path.
int PALA_FileExist(const char16_t* path) {
  struct stat info {};
  if (path == nullptr) return 1;
  return stat(Utf16ToUtf8(path).c_str(), &info) == 0 ? 0 : 1;
}

int SDBMA_UHistory_ReReadDBTableMaxID() { return ++state().reRead; }

void SDBMA_UHistory_TableImported(const char16_t* tableName, int outcome) {
  std::lock_guard<std::mutex> lock(state().mutex);
  // A null table name is recorded under ""; a later report for the same name overwrites the
  // earlier outcome.
  state().outcomes[Utf16ToUtf8(tableName != nullptr ? tableName : u"")] = outcome;
}

void UIUTILA_ShowImportError(const char16_t* message) {
  std::lock_guard<std::mutex> lock(state().mutex);
  // Messages are kept in the order they arrive; a null message is stored as an empty string.
  state().importErrors.push_back(Utf16ToUtf8(message != nullptr ? message : u""));
}
