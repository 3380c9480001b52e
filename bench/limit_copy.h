// The same copy done by SQLite itself: the old file attached to the new one
// with the same key, and each table copied by INSERT..SELECT statements in
// one transaction per table, message index rows included. What the import
// does row by row cannot be faster than this, so its time is the limit the
// benchmark measures the import against.
#pragma once

#include <string>

// Copies every registry table from oldPath into newPath (both keyed with the
// import passphrase); userId is the signed-in user. Returns the number of
// tables whose statements failed (0 when all arrived).
int RunLimitCopy(const std::string& newPath, const std::string& oldPath, const std::string& userId);
