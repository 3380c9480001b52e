// The rows a run is going to copy, for its progress display.
#pragma once

#include <set>
#include <string>

// Starts the run's row progress with the rows of every registry table that
// is copied and not among the tables done.
void BeginRunRowProgress(const std::set<std::u16string>& done);
