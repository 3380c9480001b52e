// MessageBoxA with the Win32 call shape. There is no window system here:
// the text and caption are written to standard error and OK is answered.
#pragma once

#include "platform/Win32Types.h"

constexpr UINT MB_OK = 0x00000000u;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
