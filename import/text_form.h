// When an old text may travel to the new file as SQLite holds it, without a
// UTF-16 copy of the module's own: only when SQLite's own conversion of it
// gives exactly the text a UTF-16 read and bind would store.
#pragma once

#include <cstddef>
#include <string>

// The text encoding of a database file.
enum class TextEncoding : unsigned char { kUtf8, kUtf16Native, kOther };

// The encoding of the main database of an open connection (kOther when it
// cannot be read or is UTF-16 of the other byte order).
struct sqlite3;
TextEncoding DatabaseTextEncoding(sqlite3* db);

// UTF-8 that converts to UTF-16 and back unchanged and holds no zero byte:
// well formed, no surrogate code points, no U+FFFE or U+FFFF (which SQLite
// turns into U+FFFD), no overlong forms.
bool IsLosslessUtf8(const unsigned char* text, std::size_t bytes);

// The UTF-16 form of a text IsLosslessUtf8 accepted (as SQLite converts it),
// written over out (its memory reused).
void Utf16OfLosslessUtf8Into(const unsigned char* text, std::size_t bytes, std::u16string& out);

// UTF-16 of a whole number of units with no zero unit (a zero unit would end
// the text when it is bound as a terminated string).
bool IsWholeUtf16(const void* text, std::size_t bytes);
