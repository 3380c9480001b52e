// The program plays the host: these settings answer the host services that
// the module calls (the services themselves are defined in host_standin.cpp
// and exported from the program, where the loaded module finds them).
#pragma once

#include <string>

namespace host_standin {

// The signed-in user's data directory and id.
void SetUserDirectory(const std::string& directory);
void SetUserId(const std::string& userId);
// How often the module asked the host to re-read its highest row ids.
int ReReadRequests();

}  // namespace host_standin
