/*
 * Reads a database's text encoding and checks and converts raw text buffers. DatabaseTextEncoding
 * asks SQLite for the encoding and reports UTF-16 only when its byte order matches the host's.
 * IsLosslessUtf8 accepts only strict UTF-8 without zero bytes, surrogates, or U+FFFE and U+FFFF.
 * IsWholeUtf16 rejects odd lengths and zero units. Utf16OfLosslessUtf8Into converts text that has
 * already passed IsLosslessUtf8 and does no checking of its own.
 */
#include "import/text_form.h"

#include <cstdint>
#include <cstring>

#include "Common/Extend/SQLite3Utils/Sqlite.h"

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool LittleEndianHost() {
  const std::uint16_t one = 1;
  unsigned char first = 0;
  // The first byte in memory of the value 1 is 1 only on a little-endian host.
  std::memcpy(&first, &one, 1);
  return first == 1;
}

}  // namespace

TextEncoding DatabaseTextEncoding(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "pragma encoding", -1, &statement, nullptr) != SQLITE_OK) return TextEncoding::kOther;
  TextEncoding encoding = TextEncoding::kOther;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    if (name != nullptr && std::strcmp(name, "UTF-8") == 0) encoding = TextEncoding::kUtf8;
    // A UTF-16 file in the other byte order is kOther: UTF-16be on a little-endian host does not
    // match.
    if (name != nullptr && std::strcmp(name, LittleEndianHost() ? "UTF-16le" : "UTF-16be") == 0)
      encoding = TextEncoding::kUtf16Native;
  }
  sqlite3_finalize(statement);
  return encoding;
}

bool IsLosslessUtf8(const unsigned char* text, std::size_t bytes) {
  std::size_t i = 0;
  while (i < bytes) {
    const unsigned char lead = text[i];
    // A zero byte is not taken here; it reaches the final else and fails the whole text.
    if (lead != 0 && lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // E0 with a second byte below A0 would encode a code point below U+0800 in three bytes.
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;  // zero, a stray continuation, overlong C0/C1, or F5..FF
    }
    // A sequence cut off by the end of the buffer fails.
    if (bytes - i < length) return false;
    if (text[i + 1] < low || text[i + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k)
      if (!IsContinuation(text[i + k])) return false;
    // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
    if (lead == 0xEF && text[i + 1] == 0xBF && (text[i + 2] & 0xFE) == 0xBE) return false;
    i += length;
  }
  return true;
}

bool IsWholeUtf16(const void* text, std::size_t bytes) {
  // Each unit is two bytes, so an odd count cannot be whole; a unit with both bytes zero fails as
  // well.
  if (bytes % 2 != 0) return false;
  const auto* units = static_cast<const unsigned char*>(text);
  for (std::size_t i = 0; i < bytes; i += 2)
    if ((units[i] | units[i + 1]) == 0) return false;
  return true;
}

void Utf16OfLosslessUtf8Into(const unsigned char* text, std::size_t bytes, std::u16string& out) {
  // Never more units than bytes: written in place, then cut to length.
  out.resize(bytes);
  char16_t* units = out.data();
  std::size_t written = 0;
  // Reads without bounds checks, relying on the input having passed IsLosslessUtf8.
  for (std::size_t i = 0; i < bytes;) {
    const unsigned char lead = text[i];
    if (lead < 0x80) {
      units[written++] = lead;
      ++i;
      continue;
    }
    char32_t code = 0;
    std::size_t length = 0;
    if (lead >= 0xF0) {
      code = lead & 0x07u;
      length = 4;
    } else if (lead >= 0xE0) {
      code = lead & 0x0Fu;
      length = 3;
    } else {
      code = lead & 0x1Fu;
      length = 2;
    }
    // E4 B8 AD gives 4, then 0x138, then 0x4E2D.
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (text[i + k] & 0x3Fu);
    i += length;
    if (code >= 0x10000) {
      code -= 0x10000;
      // U+1F600 minus 0x10000 is 0xF600, which gives D800+0x3D = D83D and DC00+0x200 = DE00.
      units[written++] = static_cast<char16_t>(0xD800 + (code >> 10));
      units[written++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      units[written++] = static_cast<char16_t>(code);
    }
  }
  out.resize(written);
}
