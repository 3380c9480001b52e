// On Windows these calls are the system's own (user32, gdi32, kernel32).
#pragma once

#include <windows.h>
