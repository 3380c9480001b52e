// A progress bar of comctl32 keeps a window text but does not draw it. The
// module names the item in progress with that text (as the terminal bar on
// Linux does), so on Windows the bars of a dialog get it drawn over them.
#pragma once

#include <windows.h>

// Makes every msctls_progress32 child of the dialog draw its window text
// centred over the bar, and redraw when the text changes.
void ShowProgressLabels(HWND dialog);
