/*
 * Sends each non-null text straight to standard error, flushed, only while debugging is switched
 * on.
 */
#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstdlib>

void OutputDebugStringA(const char* text) {
  if (text == nullptr || std::getenv("LEDGERLINE_DEBUG") == nullptr) return;
  std::fputs(text, stderr);
  std::fflush(stderr);
}
