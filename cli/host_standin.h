// The program plays the host: these settings answer the host services that
// the module calls (the services themselves are defined in host_settings.cpp
// and, where they meet the system, host_standin.cpp or win32/host_library.cpp;
// on Linux the program exports them, on Windows llhost.dll does).
#pragma once

#include <string>

#include "hostapi/host_services.h"

namespace host_standin {

// The signed-in user's data directory and id.
LL_HOST_API void SetUserDirectory(const std::string& directory);
LL_HOST_API void SetUserId(const std::string& userId);
// For tests: the resource module the host hands out lacks the progress
// dialog's template (as a client whose resources are broken); the module then
// cannot make its dialog.
LL_HOST_API void WithholdDialogTemplate(bool withheld);
// Whether it is so (for the host's own UIUTILA_GetModuleRes).
bool DialogTemplateWithheld();
// How often the module asked the host to re-read its highest row ids.
LL_HOST_API int ReReadRequests();
// What the module's call did with the registry table (an ImportTableOutcome;
// kTableNotReached when the module told nothing of it).
LL_HOST_API int TableOutcome(const char* tableName);
// The error the module asked the host to show, or null when none. The text
// stays valid until the module's next call.
LL_HOST_API const char* ImportError();

}  // namespace host_standin
