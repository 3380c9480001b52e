// A controllable stand-in for the host's services, for tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Win32Types.h"

namespace fake_host {

// Back to defaults: no user directory, user id "me", no resource module, counters 0.
void Reset();
// The user directory the host reports; empty: the host has none.
void SetUserDir(const std::string& dir);
// The signed-in user's id as the host spells it.
void SetCurrentUserId(const std::u16string& id);
// The resource module the host hands out (null: none).
void SetModuleRes(HMODULE module);

// What the module told the host since Reset: the errors it asked the host to
// show, and each registry table's outcome in the last call that reached it.
std::vector<std::string> ImportErrors();
std::map<std::string, int> TableOutcomes();

// How often the module called each service since Reset.
int ReReadCalls();
int GetModuleResCalls();
int AddUpdateNotifyCalls();
int InstallSkinCalls();
int GetCurrentUserCalls();

}  // namespace fake_host
