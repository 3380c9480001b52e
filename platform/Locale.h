// _wsetlocale with the C run-time's call shape: sets (or, for a null
// locale, reads) the C library's locale; an empty name is the user's default.
#pragma once

#include <clocale>

// The name of the locale now set; null when the request was refused.
const wchar_t* _wsetlocale(int category, const wchar_t* locale);
