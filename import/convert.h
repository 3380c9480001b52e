// Conversions shared by the table handlers.
#pragma once

#include <cstdint>
#include <string>

// Doubles every single quote, for a text placed between quotes in SQL.
std::u16string SqlQuote(const std::u16string& text);

// Drops /face/ codes and resolves backslash escapes, for index texts.
std::u16string StripFaceCodes(const std::u16string& text);

// Writes value in decimal with at least width digits, zeros in front (as
// "%0*llu" writes it); returns the end. Room for 20 digits is enough.
char16_t* WriteDecimalDigits(char16_t* out, std::uint64_t value, int width = 1);

// Seconds (UTC) of a time text; milliseconds, when asked, receives
// seconds * 1000 plus the number after the seconds' point. 0 for empty text.
std::int64_t ParseTimeText(const std::u16string& text, std::int64_t* milliseconds = nullptr);

// "%Y-%m-%d %H:%M:%S" in UTC; values above 16756732799 are milliseconds.
// A count of seconds gets the next millisecond counter value as ".%03d".
std::u16string FormatTimeText(std::int64_t value);

// Rewrites a time text without milliseconds into the canonical form with a
// counter suffix; a text with milliseconds, or an empty one, stays as it is.
void NormalizeTimeText(std::u16string& text);

// The module-wide millisecond counter (1..999), for tests that need a known start.
std::uint16_t MillisecondCounter();
void SetMillisecondCounter(std::uint16_t value);
