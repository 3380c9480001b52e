// Keys typed on the terminal while a dialog runs reach the dialog as
// WM_KEYDOWN, as keys typed into a window would. Only when standard input is
// a terminal and the program runs in its foreground; otherwise nothing is
// read and the terminal is left alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/WinUser.h"

class TerminalKeyFeed {
 public:
  // Starts feeding keys to target (character mode, no echo) until destroyed.
  explicit TerminalKeyFeed(HWND target);
  // Stops reading and gives the terminal its settings back.
  ~TerminalKeyFeed();
  TerminalKeyFeed(const TerminalKeyFeed&) = delete;
  TerminalKeyFeed& operator=(const TerminalKeyFeed&) = delete;

 private:
  struct Reader;
  std::unique_ptr<Reader> reader_;
};

// The virtual keys in bytes read from a terminal: Enter, Escape (a lone one;
// escape sequences such as arrow keys are dropped), Tab, Backspace, space,
// letters (as upper-case codes) and digits. Other bytes are dropped.
std::vector<WPARAM> VirtualKeysOf(const std::string& bytes);
