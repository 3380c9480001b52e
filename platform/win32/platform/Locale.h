// On Windows _wsetlocale is the C run-time's own.
#pragma once

#include <locale.h>
#include <wchar.h>
