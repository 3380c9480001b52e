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
// How often the module asked the host to re-read its highest row ids.
LL_HOST_API int ReReadRequests();

}  // namespace host_standin
