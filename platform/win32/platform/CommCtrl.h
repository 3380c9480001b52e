// On Windows the progress bar is comctl32's msctls_progress32 control.
#pragma once

#include <windows.h>

#include <commctrl.h>
