// OutputDebugStringA: the debugger output of Windows. Here the lines go to
// standard error, and only when LEDGERLINE_DEBUG is set in the environment.
#pragma once

void OutputDebugStringA(const char* text);
