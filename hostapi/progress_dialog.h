// The progress dialog's template as the module and the host agree on it: the
// module makes dialog IDD_IMPORT_PROGRESS from the host's resource module
// (UIUTILA_GetModuleRes) and drives its bar IDC_IMPORT_PROGRESS_BAR. On
// Windows progress_dialog.rc is that template (the module carries it, and
// the host hands the module out as its resource module); the program on
// Linux builds the same template from these names.
#pragma once

// Plain numbers and a plain string: the Windows resource compiler reads them too.
#define IDD_IMPORT_PROGRESS 1000
#define IDC_IMPORT_PROGRESS_BAR 6126
#define IMPORT_PROGRESS_CAPTION "Importing message history"
