/*
 * Keeps a per-thread last error code and turns a code into text. SetLastError writes a
 * thread_local, so each thread reads back only its own code; SystemErrorText looks up the words
 * and appends the number.
 */
#include "platform/SystemError.h"

#include <string>

namespace {

// Starts at 0 on every thread, so GetLastError before any SetLastError gives 0.
thread_local DWORD lastError = 0;

const char* WordsFor(DWORD code) {
  switch (code) {
    case ERROR_INVALID_WINDOW_HANDLE:
      return "Invalid window handle.";
    case ERROR_CANNOT_FIND_WND_CLASS:
      return "Cannot find window class.";
    case ERROR_RESOURCE_DATA_NOT_FOUND:
      return "The specified image file did not contain a resource section.";
    case ERROR_RESOURCE_NAME_NOT_FOUND:
      return "The specified resource name cannot be found in the image file.";
    default:
      return "Unknown error.";
  }
}

}  // namespace

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD code) { lastError = code; }

std::u16string SystemErrorText(DWORD code) {
  const std::string text = std::string(WordsFor(code)) + " (error " + std::to_string(code) + ")";
  // Widening byte by byte works because every piece of this text is ASCII.
  return std::u16string(text.begin(), text.end());
}
