// Interrupts on Linux: signal handlers that write the notice with write(2)
// (safe inside a handler), then end the process by the same signal.
#include "platform/Interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>
#include <cstring>

namespace {

std::atomic<const char*> currentNotice{nullptr};
std::atomic<bool> installed{false};

void OnInterrupt(int signalNumber) {
  // Only the first interrupt speaks; a second one ends the process at once.
  const char* notice = currentNotice.exchange(nullptr);
  if (notice != nullptr) {
    for (std::size_t left = std::strlen(notice); left > 0;) {
      const ssize_t written = ::write(STDERR_FILENO, notice, left);
      if (written <= 0) break;
      notice += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

}  // namespace

void InstallInterruptHandler() {
  if (installed.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : {SIGINT, SIGTERM}) sigaction(signalNumber, &action, nullptr);
}

void SetInterruptNotice(const char* notice) { currentNotice.store(notice); }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }
