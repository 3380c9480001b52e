// The reason the system gave for a call that failed: the calling thread's
// last error and its text. On Windows these are the system's own
// (GetLastError, FormatMessageW); the stand-in keeps the codes of the few
// failures it reports, with the system's words for them.
#pragma once

#include <string>

#include "platform/Win32Types.h"

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

DWORD GetLastError();
void SetLastError(DWORD code);

// "The specified resource name cannot be found in the image file. (error 1814)".
std::u16string SystemErrorText(DWORD code);
