// On Windows the last error is the system's own; its text comes from FormatMessageW.
#pragma once

#include <windows.h>

#include <string>

// The system's words for the code, then "(error N)".
std::u16string SystemErrorText(DWORD code);
