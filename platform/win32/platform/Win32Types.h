// On Windows the Win32 types are the system's own (UNICODE, NOMINMAX and
// WIN32_LEAN_AND_MEAN are set for every file by the build).
#pragma once

#include <windows.h>
