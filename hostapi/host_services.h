// The services the module takes from the host process: the module's view of
// its host, shared by import/ and host/. The host provides these functions.
// On Linux the module is linked without them and finds them when the host
// loads it, as a plug-in finds its host's exports; on Windows they are the
// import list of the host's DLL (llhost.dll).
#pragma once

#include <string>

#include "platform/Win32Types.h"

// The services stay visible across modules: the host defines them and the
// module, built with hidden symbols, takes them from the host.
#if defined(_WIN32) && defined(LEDGERLINE_HOST_LIBRARY)
#define LL_HOST_API __declspec(dllexport)
#elif defined(_WIN32)
#define LL_HOST_API __declspec(dllimport)
#else
#define LL_HOST_API __attribute__((visibility("default")))
#endif

// 0 when dir (size characters, zero-filled) now holds the signed-in user's
// data directory; nonzero when there is none.
LL_HOST_API int UIUTILA_GetCurrentUserDir(char16_t* dir, int size);
// The resource module holding the progress dialog's template; null when none.
LL_HOST_API HMODULE UIUTILA_GetModuleRes();
// Registers a window for the host's update notices; the result is not used.
LL_HOST_API int UIUTILA_AddUpdateNotifyWnd(HWND window);
// Applies the host's skin to a window; the result is not used.
LL_HOST_API int UISKIN_InstallWnd(HWND window, const char16_t* skinName);

// The host's organisation entry of a user.
class LL_HOST_API EDMC_COrg {
 public:
  // The entry's user id.
  std::u16string GetID() const;

 protected:
  EDMC_COrg() = default;
  ~EDMC_COrg() = default;
};

// The signed-in user; owned by the host.
class LL_HOST_API EDMC_CCurrentContact : public EDMC_COrg {
 protected:
  EDMC_CCurrentContact() = default;
  ~EDMC_CCurrentContact() = default;
};

// Fills user with the signed-in user's contact object.
LL_HOST_API void EDMA_GetCurrentUser(EDMC_CCurrentContact*& user);

// 0 when the file exists; nonzero otherwise.
LL_HOST_API int PALA_FileExist(const char16_t* path);

// Asks the host to re-read the highest row ids of its history tables.
LL_HOST_API int SDBMA_UHistory_ReReadDBTableMaxID();

// What one call of the module did with a registry table.
enum ImportTableOutcome : int {
  kTableNotReached = 0,  // not looked at: the call stopped before it
  kTableCopied = 1,      // copied by this call (a table that is not copied: recorded)
  kTableFailed = 2,      // this call could not copy it; the ledger keeps the reason
  kTableFoundDone = 3,   // done before this call
};

// Tells the host, on its UI thread, what the call did with a registry table,
// after each table in turn; a table not reported was not reached.
LL_HOST_API void SDBMA_UHistory_TableImported(const char16_t* tableName, int outcome);

// Tells the host that the call could not do its work, in words for the user
// with the system's reason (the call returns without importing; the next
// call tries again). The host shows or records it.
LL_HOST_API void UIUTILA_ShowImportError(const char16_t* message);
