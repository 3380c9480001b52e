// What the program accepts from its environment and command line before it
// touches a file: settings the module would otherwise read silently as
// something else, and texts that cannot name a user or a path.
#pragma once

#include <string>

// Checks LEDGERLINE_PASSPHRASE (when set, not empty), LEDGERLINE_BUSY_TIMEOUT_MS
// and LEDGERLINE_START_TIMEOUT_MS (when set, whole numbers of milliseconds the
// module reads as they are). False with the reason in error.
bool CheckEnvironmentSettings(std::string& error);

// Strict UTF-8: no stray or overlong bytes, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(const std::string& text);
