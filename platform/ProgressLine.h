// The text lines the progress control draws (kept apart so they can be checked).
#pragma once

#include <string>

#include "platform/DurationText.h"

struct ProgressView {
  int low = 0;
  int high = 100;
  int position = 0;
  std::u16string label;    // the control's window text: the current item
  long long elapsedSeconds = 0;
};

// "[#####-----] 12/42 0:03 label" in at most columns - 1 characters: the bar
// shrinks first, then goes, so that the count, time and label stay visible
// (on a very narrow terminal the label's end is cut).
std::string FormatProgressBarLine(const ProgressView& view, int columns);
// "12/42 0:03 label", one line per step where there is no terminal.
std::string FormatProgressPlainLine(const ProgressView& view);
// UTF-8 of a UTF-16 text (unpaired surrogates become U+FFFD).
std::string Utf8Of(const std::u16string& text);
