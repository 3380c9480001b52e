// A span of seconds as people read it on a progress line. The same on every system.
#pragma once

#include <string>

// "m:ss" below an hour, "h:mm:ss" from then on.
std::string FormatElapsed(long long seconds);
