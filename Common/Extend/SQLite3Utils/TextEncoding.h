// The layer's texts are UTF-16; most history files store UTF-8. SQLite
// converts between the two on every read and bind, one character at a time
// and with an allocation per value. For well-formed text that conversion is
// the standard one, so the layer does it itself (into buffers it reuses) and
// leaves every other text to SQLite, whose result then stands unchanged.
#pragma once

#include <cstddef>
#include <memory>

#include "Common/Extend/SQLite3Utils/Sqlite.h"

// Storage for one converted text, kept from one value to the next; it grows
// when a text needs more and is never cleared (a conversion writes every
// unit it reports).
template <typename Unit>
class TextBuffer {
 public:
  // Room for at least units units; earlier contents are not kept.
  Unit* reserve(std::size_t units) {
    if (units > capacity_) {
      capacity_ = units < 2 * capacity_ ? 2 * capacity_ : units;
      units_.reset(new Unit[capacity_]);
    }
    return units_.get();
  }
  const Unit* data() const { return units_.get(); }
  std::size_t size() const { return size_; }
  void setSize(std::size_t size) { size_ = size; }

 private:
  std::unique_ptr<Unit[]> units_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// UTF-8 bytes to NUL-terminated UTF-16, only for well-formed UTF-8 without
// U+FFFE and U+FFFF (which SQLite reads as U+FFFD); false, with out
// unspecified, for any other input. A NUL byte becomes U+0000, as SQLite
// makes it.
bool DecodeWellFormedUtf8(const unsigned char* bytes, std::size_t count, TextBuffer<char16_t>& out);

// A NUL-terminated UTF-16 text to UTF-8 (size() bytes, no terminator), only
// when every surrogate is paired and the text does not start with what
// SQLite takes for a byte-order mark (U+FEFF, U+FFFE); false, with out
// unspecified, otherwise.
bool EncodeWellFormedUtf16(const char16_t* text, TextBuffer<char>& out);

// Whether the connection's databases keep their texts in UTF-8.
bool StoresTextAsUtf8(sqlite3* db);

// Remembers, for one recordset or statement, whether its connection stores
// UTF-8, asking the connection once on first use.
class TextEncodingOf {
 public:
  explicit TextEncodingOf(sqlite3* db) : db_(db) {}
  bool utf8() {
    if (known_ == Known::kNotYet) known_ = StoresTextAsUtf8(db_) ? Known::kUtf8 : Known::kOther;
    return known_ == Known::kUtf8;
  }

 private:
  enum class Known { kNotYet, kUtf8, kOther };
  sqlite3* db_;
  Known known_ = Known::kNotYet;
};
