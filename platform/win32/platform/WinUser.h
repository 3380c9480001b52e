// On Windows these calls are the system's own (user32, gdi32, kernel32).
#pragma once

#include <windows.h>

// The MFC-shaped classes have members of these names (CWnd::SendMessage,
// ...), as MFC has; they keep them, and Win32 calls name their W form.
#undef SendMessage
#undef PostMessage
#undef SetWindowText
#undef DefWindowProc
