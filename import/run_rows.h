// The rows a run is going to copy, for its progress display.
#pragma once

// Starts the run's row progress with the rows of every registry table that
// is copied and not done yet.
void BeginRunRowProgress();
