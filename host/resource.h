// Ids of the progress dialog's template in the host's resource module.
#pragma once

#include "platform/Win32Types.h"

constexpr UINT IDD_IMPORT_PROGRESS = 1000;
constexpr int IDC_IMPORT_PROGRESS_BAR = 6126;
