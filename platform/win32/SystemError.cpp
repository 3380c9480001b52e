/*
 * Turns a system error code into the system's own text followed by "(error N)". Trailing line
 * breaks and spaces are trimmed, and a fixed text stands in when the system has none.
 */
#include "platform/SystemError.h"

#include <string>

std::u16string SystemErrorText(DWORD code) {
  wchar_t* words = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::u16string text;
  if (length > 0 && words != nullptr) text.assign(words, words + length);
  if (words != nullptr) LocalFree(words);
  // The system's text ends with a line break.
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
  if (text.empty()) text = u"Unknown error.";
  const std::string number = " (error " + std::to_string(code) + ")";
  // The suffix is ASCII, so widening each byte to char16_t copies it exactly.
  return text + std::u16string(number.begin(), number.end());
}
