/*
 * Formats a second count as m:ss or h:mm:ss, and reads negatives as zero.
 */
#include "platform/DurationText.h"

#include <cstdio>

std::string FormatElapsed(long long seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  // For example, 3599 gives "59:59" and 3725 gives "1:02:05".
  if (seconds < 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}
