#include "import/old_row_batch.h"

#include <cstring>

void OldRowBatch::clear(int columns, std::size_t maxRows) {
  columns_ = columns;
  maxRows_ = maxRows < kMaxRows ? maxRows : kMaxRows;
  rows_ = 0;
  fields_.clear();
  store_.clear();
  writes_.clear();
}

int OldRowBatch::fillFrom(sqlite3_stmt* statement, TextEncoding encoding, std::size_t maxRows) {
  clear(sqlite3_column_count(statement), maxRows);
  while (!full()) {
    const int step = sqlite3_step(statement);
    if (step == SQLITE_DONE) return SQLITE_DONE;
    // The statement's own code for the failed step, as finalizing it gives.
    if (step != SQLITE_ROW) return sqlite3_reset(statement);
    takeRow(statement, encoding);
  }
  return SQLITE_ROW;
}

std::size_t OldRowBatch::store(const void* data, int bytes) {
  const std::size_t at = store_.size();
  const auto count = static_cast<std::size_t>(bytes > 0 ? bytes : 0);
  // Two zero units after the bytes: one ends an odd count's last unit
  // (high byte zero), the next ends the text.
  store_.resize(at + (count + 1) / 2 + 2, u'\0');
  if (count > 0) std::memcpy(store_.data() + at, data, count);
  return at;
}

void OldRowBatch::takeRow(sqlite3_stmt* statement, TextEncoding encoding) {
  for (int column = 0; column < columns_; ++column) {
    HeldField field;
    field.type = static_cast<unsigned char>(sqlite3_column_type(statement, column));
    if (field.type == SQLITE_INTEGER) {
      field.integer = sqlite3_column_int64(statement, column);
    } else if (field.type != SQLITE_NULL) {
      // The bytes first, in the form the file holds them: the UTF-16
      // reading below may convert SQLite's copy of the value in place.
      const void* bytes = sqlite3_column_blob(statement, column);
      field.byteCount = sqlite3_column_bytes(statement, column);
      field.bytesAt = store(bytes, field.byteCount);
      field.integer = sqlite3_column_int64(statement, column);
      const auto* text = reinterpret_cast<const unsigned char*>(store_.data() + field.bytesAt);
      const auto count = static_cast<std::size_t>(field.byteCount);
      if (field.type == SQLITE_TEXT && encoding == TextEncoding::kUtf8) {
        field.losslessUtf8 = count == 0 || IsLosslessUtf8(text, count);
        field.handOn = count > 0 && field.losslessUtf8;
      } else if (field.type == SQLITE_TEXT && encoding == TextEncoding::kUtf16Native) {
        field.handOn = count > 0 && IsWholeUtf16(text, count);
      }
      const bool utf16IsStored = field.type == SQLITE_TEXT && encoding == TextEncoding::kUtf16Native;
      if (utf16IsStored) {
        field.utf16At = field.bytesAt;
      } else if (field.losslessUtf8) {
        field.utf16At = kNoUtf16;
      } else {
        const void* utf16 = sqlite3_column_text16(statement, column);
        field.utf16Bytes = sqlite3_column_bytes16(statement, column);
        field.utf16At = utf16 != nullptr ? store(utf16, field.utf16Bytes) : kNoUtf16;
      }
    }
    fields_.push_back(field);
  }
  ++rows_;
}
