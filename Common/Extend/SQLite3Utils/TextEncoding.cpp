#include "Common/Extend/SQLite3Utils/TextEncoding.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The number of continuation bytes after a lead byte, the bits it carries
// and the smallest code point its length may hold; -1 for a byte that
// cannot lead a well-formed sequence.
struct Lead {
  int continuations;
  char32_t bits;
  char32_t smallest;  // the first code point that needs this many bytes
};

Lead LeadOf(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, byte & 0x1Fu, 0x80};
  if (byte >= 0xE0 && byte <= 0xEF) return {2, byte & 0x0Fu, 0x800};
  if (byte >= 0xF0 && byte <= 0xF4) return {3, byte & 0x07u, 0x10000};
  return {-1, 0, 0};
}

}  // namespace

bool DecodeWellFormedUtf8(const unsigned char* bytes, std::size_t count, TextBuffer<char16_t>& out) {
  char16_t* const start = out.reserve(count + 1);  // never more UTF-16 units than UTF-8 bytes
  char16_t* write = start;
  std::size_t i = 0;
  while (i < count) {
    // Most history text is ASCII: widen eight bytes at a time while it is.
    std::uint64_t eight = 0;
    if (count - i >= 8 && (std::memcpy(&eight, bytes + i, 8), (eight & 0x8080808080808080ULL) == 0)) {
      for (int k = 0; k < 8; ++k) *write++ = bytes[i + static_cast<std::size_t>(k)];
      i += 8;
      continue;
    }
    const unsigned char byte = bytes[i];
    if (byte < 0x80) {
      *write++ = byte;
      ++i;
      continue;
    }
    const Lead lead = LeadOf(byte);
    if (lead.continuations < 0 || count - i <= static_cast<std::size_t>(lead.continuations)) return false;
    char32_t code = lead.bits;
    for (int k = 1; k <= lead.continuations; ++k) {
      const unsigned char next = bytes[i + static_cast<std::size_t>(k)];
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    if (code < lead.smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
        code == 0xFFFE || code == 0xFFFF)
      return false;
    if (code >= 0x10000) {
      code -= 0x10000;
      *write++ = static_cast<char16_t>(0xD800 + (code >> 10));
      *write++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      *write++ = static_cast<char16_t>(code);
    }
    i += 1 + static_cast<std::size_t>(lead.continuations);
  }
  *write = u'\0';
  out.setSize(static_cast<std::size_t>(write - start));
  return true;
}

bool EncodeWellFormedUtf16(const char16_t* text, TextBuffer<char>& out) {
  // SQLite takes a leading U+FEFF or U+FFFE for a byte-order mark.
  if (*text == 0xFEFF || *text == 0xFFFE) return false;
  const std::size_t length = std::char_traits<char16_t>::length(text);
  char* const start = out.reserve(length * 3 + 1);  // at most 3 bytes per UTF-16 unit
  char* write = start;
  for (std::size_t i = 0; i < length; ++i) {
    // Narrow four ASCII units at a time while the text is ASCII.
    std::uint64_t four = 0;
    if (length - i >= 4 && (std::memcpy(&four, text + i, 8), (four & 0xFF80FF80FF80FF80ULL) == 0)) {
      for (int k = 0; k < 4; ++k) *write++ = static_cast<char>(text[i + static_cast<std::size_t>(k)]);
      i += 3;
      continue;
    }
    char32_t code = text[i];
    if (code < 0x80) {
      *write++ = static_cast<char>(code);
      continue;
    }
    if (code >= 0xD800 && code <= 0xDFFF) {
      const char32_t low = i + 1 < length ? text[i + 1] : 0;
      if (code > 0xDBFF || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    }
    if (code < 0x800) {
      *write++ = static_cast<char>(0xC0 | (code >> 6));
      *write++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *write++ = static_cast<char>(0xE0 | (code >> 12));
      *write++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *write++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
      *write++ = static_cast<char>(0xF0 | (code >> 18));
      *write++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      *write++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *write++ = static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  out.setSize(static_cast<std::size_t>(write - start));
  return true;
}

bool StoresTextAsUtf8(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  if (db == nullptr || sqlite3_prepare_v2(db, "pragma encoding", -1, &statement, nullptr) != SQLITE_OK)
    return false;
  bool utf8 = false;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    utf8 = name != nullptr && std::strcmp(name, "UTF-8") == 0;
  }
  sqlite3_finalize(statement);
  return utf8;
}
