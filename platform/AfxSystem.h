// Inside the platform layer: what the module state takes from the system.
// One file per system (AfxSystem.cpp, win32/AfxSystem.cpp); AfxMessageBox
// (AfxWin.h) is defined there too.
#pragma once

#include "platform/Win32Types.h"

// The module (shared object or DLL) that holds this code: its instance handle.
HINSTANCE AfxModuleImage();
