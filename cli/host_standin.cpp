/*
 * Answers the host services that meet the system: the resource module with the progress dialog's
 * template, a skin install that does nothing, and a regular-file check.
 */
#include "cli/host_standin.h"

#include <sys/stat.h>

#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "hostapi/progress_dialog.h"
#include "platform/CommCtrl.h"
#include "platform/DialogTemplate.h"

namespace {

// The host's resource module: the progress dialog's template.
const DialogItemTemplate kProgressItems[] = {{PROGRESS_CLASSW, IDC_IMPORT_PROGRESS_BAR, u""}};
const DialogTemplate kDialogs[] = {{IDD_IMPORT_PROGRESS, u"" IMPORT_PROGRESS_CAPTION, kProgressItems, 1}};
const ResourceTable kResources = MakeResourceTable(kDialogs, 1);
const ResourceTable kNoDialogs = MakeResourceTable(nullptr, 0);

}  // namespace

HMODULE UIUTILA_GetModuleRes() {
  // While withheld, the module handed out holds no dialog, so the progress dialog cannot be made.
  return ResourceModuleHandle(host_standin::DialogTemplateWithheld() ? kNoDialogs : kResources);
}

int UISKIN_InstallWnd(HWND, const char16_t*) { return 0; }

int PALA_FileExist(const char16_t* path) {
  struct stat info {};
  if (path == nullptr) return 1;
  // 0 only for an existing regular file; a directory, a missing path or a failing stat gives 1.
  return stat(Utf16ToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode) ? 0 : 1;
}
