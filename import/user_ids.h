// How the import compares user ids: without regard to letter case in the
// common alphabets (Latin, Greek, Cyrillic).
#pragma once

#include <string>

// True when the two ids name the same user.
bool SameUserId(const std::u16string& a, const std::u16string& b);
