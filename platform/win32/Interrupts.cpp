// Interrupts on Windows: a console control handler (Ctrl-C, Ctrl-Break, the
// console's close) that writes the notice, then lets the system's own
// handler end the process as the request would have.
#include "platform/Interrupts.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<const char*> currentNotice{nullptr};
std::atomic<bool> installed{false};

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      break;
    default:
      return FALSE;
  }
  // Only the first interrupt speaks.
  const char* notice = currentNotice.exchange(nullptr);
  if (notice != nullptr) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), notice, static_cast<DWORD>(std::strlen(notice)), &written, nullptr);
  }
  return FALSE;
}

}  // namespace

void InstallInterruptHandler() {
  if (installed.exchange(true)) return;
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void SetInterruptNotice(const char* notice) { currentNotice.store(notice); }

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
