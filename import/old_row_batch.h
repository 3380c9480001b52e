// Rows of an old table held as values of the module's own: taken from the
// old statement by the reader thread, read by the table's handler (on that
// thread too) to work out the writes, which the batch then carries to the
// worker. Every form a handler may ask of a field is exactly what SQLite would
// have given from the statement: the forms the module cannot work out by
// itself (SQLite's readings of reals, bytes and texts as other kinds) are
// asked of SQLite when the row is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/row_writes.h"
#include "import/text_form.h"

// One field of a held row.
struct HeldField {
  // INTEGER: the value; any other kind: SQLite's reading of it as an integer.
  std::int64_t integer = 0;
  // TEXT: the text in the old file's encoding; BLOB: the bytes; FLOAT: the
  // bytes SQLite gives for it (its UTF-8 text). Units of the batch's store.
  std::size_t bytesAt = 0;
  int byteCount = 0;
  // SQLite's UTF-16 reading, where it is not the stored text itself nor
  // lossless UTF-8 (kNoUtf16 otherwise).
  std::size_t utf16At = 0;
  int utf16Bytes = 0;
  unsigned char type = SQLITE_NULL;
  // A text that binding as it is stores exactly what its UTF-16 reading
  // would: non-empty lossless UTF-8 or whole UTF-16 in the host's byte order.
  bool handOn = false;
  // A UTF-8 text whose UTF-16 reading the module works out itself.
  bool losslessUtf8 = false;
};

class OldRowBatch {
 public:
  // A batch ends at its row limit (at most kMaxRows), or earlier once its
  // values pass kFullBytes.
  static constexpr std::size_t kMaxRows = 256;
  static constexpr std::size_t kFullBytes = 4u << 20;
  static constexpr std::size_t kNoUtf16 = static_cast<std::size_t>(-1);

  // Empties the batch for at most maxRows rows of the given number of
  // columns; the memory it grew to is kept for the next rows.
  void clear(int columns, std::size_t maxRows = kMaxRows);
  // Takes the statement's current row (the caller holds the connection).
  void takeRow(sqlite3_stmt* statement, TextEncoding encoding);
  // Empties the batch and steps statement into it until it is full (the
  // caller holds the connection). SQLITE_ROW: full, more rows may follow;
  // SQLITE_DONE: no rows follow; otherwise the failed step's own code (the
  // statement is reset, its message is the connection's).
  int fillFrom(sqlite3_stmt* statement, TextEncoding encoding, std::size_t maxRows);
  bool full() const { return rows_ >= maxRows_ || store_.size() * sizeof(char16_t) >= kFullBytes; }

  std::size_t rows() const { return rows_; }
  int columns() const { return columns_; }
  const HeldField& field(std::size_t row, int column) const {
    return fields_[row * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column)];
  }
  // The field's bytes (null when there are none, as SQLite gives it).
  const unsigned char* bytes(const HeldField& field) const {
    return field.byteCount > 0 ? reinterpret_cast<const unsigned char*>(store_.data() + field.bytesAt) : nullptr;
  }
  // Stored bytes read as UTF-16, ended by a zero unit (an odd last byte
  // reads as one more unit with a zero high byte, as the layer reads it).
  const char16_t* utf16At(std::size_t at) const { return store_.data() + at; }

  // The writes worked out for these rows; they may point into the rows.
  RowWrites& writes() { return writes_; }
  const RowWrites& writes() const { return writes_; }

 private:
  // Appends bytes followed by zero units; returns where they start.
  std::size_t store(const void* data, int bytes);

  int columns_ = 0;
  std::size_t rows_ = 0;
  std::size_t maxRows_ = kMaxRows;
  std::vector<HeldField> fields_;
  // char16_t, so that a UTF-16 text is read in place from aligned units.
  std::vector<char16_t> store_;
  RowWrites writes_;
};
