#include "platform/TerminalKeys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace {

constexpr WPARAM kVirtualBack = 0x08;
constexpr WPARAM kVirtualTab = 0x09;
constexpr WPARAM kVirtualSpace = 0x20;

// The terminal's settings while keys are fed, for the signal handlers.
termios savedTerminal{};
volatile std::sig_atomic_t terminalChanged = 0;

constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previousActions[sizeof kRestoringSignals / sizeof kRestoringSignals[0]];

// A signal that ends the program must not leave the terminal without echo.
// Then the handler that was there before (the program's notice, which ends
// the process) has its turn; without one the signal ends the process.
void RestoreTerminalAndRaise(int signal) {
  if (terminalChanged) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  terminalChanged = 0;
  for (std::size_t i = 0; i < sizeof kRestoringSignals / sizeof kRestoringSignals[0]; ++i) {
    const struct sigaction& previous = previousActions[i];
    if (kRestoringSignals[i] != signal || (previous.sa_flags & SA_SIGINFO) != 0) continue;
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
      previous.sa_handler(signal);
      return;
    }
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

bool IsForegroundTerminal() {
  return isatty(STDIN_FILENO) != 0 && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Length of the escape sequence starting at bytes[at] (an ESC), or 0 for a lone ESC.
std::size_t EscapeSequenceLength(const std::string& bytes, std::size_t at) {
  if (at + 1 >= bytes.size()) return 0;
  const char kind = bytes[at + 1];
  if (kind == 'O') return at + 2 < bytes.size() ? 3 : 2;
  if (kind != '[') return 0;
  std::size_t end = at + 2;
  while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
  return (end < bytes.size() ? end + 1 : end) - at;
}

}  // namespace

std::vector<WPARAM> VirtualKeysOf(const std::string& bytes) {
  std::vector<WPARAM> keys;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1b') {
      const std::size_t sequence = EscapeSequenceLength(bytes, i);
      if (sequence == 0)
        keys.push_back(VK_ESCAPE);
      else
        i += sequence - 1;
    } else if (c == '\r' || c == '\n') {
      keys.push_back(VK_RETURN);
    } else if (c == '\t') {
      keys.push_back(kVirtualTab);
    } else if (c == '\b' || c == '\x7f') {
      keys.push_back(kVirtualBack);
    } else if (c == ' ') {
      keys.push_back(kVirtualSpace);
    } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) {
      keys.push_back(static_cast<WPARAM>(c));
    } else if (c >= 'a' && c <= 'z') {
      keys.push_back(static_cast<WPARAM>(c - 'a' + 'A'));
    }
  }
  return keys;
}

struct TerminalKeyFeed::Reader {
  int stopPipe[2] = {-1, -1};
  std::thread thread;

  void Run(HWND target) const {
    pollfd sources[2] = {{STDIN_FILENO, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    for (;;) {
      if (poll(sources, 2, -1) < 0) continue;
      if (sources[1].revents != 0) return;
      if ((sources[0].revents & POLLIN) == 0) return;  // the terminal went away
      char buffer[64];
      const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
      if (count <= 0) return;
      for (WPARAM key : VirtualKeysOf(std::string(buffer, static_cast<std::size_t>(count))))
        PostMessageW(target, WM_KEYDOWN, key, 1);
    }
  }
};

TerminalKeyFeed::TerminalKeyFeed(HWND target) {
  if (target == nullptr || !IsForegroundTerminal() || terminalChanged) return;
  if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
  auto reader = std::make_unique<Reader>();
  if (pipe(reader->stopPipe) != 0) return;

  struct sigaction restore {};
  restore.sa_handler = RestoreTerminalAndRaise;
  sigemptyset(&restore.sa_mask);
  for (std::size_t i = 0; i < sizeof kRestoringSignals / sizeof kRestoringSignals[0]; ++i)
    sigaction(kRestoringSignals[i], &restore, &previousActions[i]);

  termios keys = savedTerminal;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  terminalChanged = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &keys);

  Reader* running = reader.get();
  reader->thread = std::thread([running, target] { running->Run(target); });
  reader_ = std::move(reader);
}

TerminalKeyFeed::~TerminalKeyFeed() {
  if (reader_ == nullptr) return;
  const char stop = 1;
  if (write(reader_->stopPipe[1], &stop, 1) < 0) {
    // The reader then ends with the terminal; nothing else to do.
  }
  reader_->thread.join();
  close(reader_->stopPipe[0]);
  close(reader_->stopPipe[1]);
  // Keys typed but not read stay where they were; only the settings go back.
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  terminalChanged = 0;
  for (std::size_t i = 0; i < sizeof kRestoringSignals / sizeof kRestoringSignals[0]; ++i)
    sigaction(kRestoringSignals[i], &previousActions[i], nullptr);
}
