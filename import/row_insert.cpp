#include "import/row_insert.h"

#include <string>

namespace {

// The units up to the first zero, and whether all are ASCII.
std::size_t TextUnits(const char16_t* text, bool& ascii) {
  std::size_t length = 0;
  char16_t all = 0;
  for (; text[length] != u'\0'; ++length) all |= text[length];
  ascii = all < 0x80;
  return length;
}

}  // namespace

RowInsert& RowInsert::text(const char16_t* value) {
  if (value == nullptr) value = u"";
  bool ascii = false;
  const std::size_t units = TextUnits(value, ascii);
  RowWrites& writes = *recording_->writes;
  // SQLite would convert a UTF-16 text for a UTF-8 file itself; an ASCII
  // text has the same bytes either way and is taken narrow at once.
  if (recording_->targetUtf8 && ascii) {
    writes.asciiText(statement_, value, units);
  } else {
    writes.text16(statement_, value, units);
  }
  return *this;
}

RowInsert& RowInsert::int32(int value) {
  recording_->writes->integer(statement_, value);
  return *this;
}

RowInsert& RowInsert::int64(std::int64_t value) {
  recording_->writes->integer(statement_, value);
  return *this;
}

RowInsert& RowInsert::blob(const unsigned char* data, int length, bool isNull) {
  if (isNull) {
    recording_->writes->null(statement_);
  } else {
    recording_->writes->bytes(statement_, data, data != nullptr ? length : 0);
  }
  return *this;
}

RowInsert& RowInsert::textOf(SourceRow& row, const char16_t* column) {
  const char16_t* utf16 = nullptr;
  const HandedText handed = row.textToBind(column, utf16);
  if (!handed) return text(utf16);
  // Bound as SQLite holds them, converted only when the new file's encoding
  // differs, exactly as it converts a bound value of that encoding.
  recording_->writes->heldText(statement_, handed.bytes, handed.length, handed.utf8);
  return *this;
}

RowInsert& RowInsert::nextId() {
  recording_->writes->nextId(statement_);
  return *this;
}

bool RowInsert::run() {
  std::int64_t writesId = 0;
  if (statement_ == RowWrites::kTableInsert) {
    writesId = recording_->pendingRowId;
    recording_->pendingRowId = 0;
  }
  recording_->writes->run(statement_, writesId);
  return true;
}
