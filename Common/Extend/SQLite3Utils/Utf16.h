// Small conversions between the layer's UTF-16 texts and 8-bit texts.
#pragma once

#include <string>

// Widens a text whose characters are all ASCII.
std::u16string AsciiToUtf16(const std::string& text);

// UTF-8 to UTF-16 and back (invalid sequences become U+FFFD).
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
