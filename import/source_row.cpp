#include "import/source_row.h"

#include <string>

#include "Common/Extend/SQLite3Utils/Utf16.h"

SourceRow::Slot& SourceRow::slotOf(const char16_t* column) {
  // Handlers read the same columns in the same order on every row, so the
  // next slot is nearly always the one asked for.
  if (hint_ < slots_.size() && slots_[hint_].name == column) return slots_[hint_++];
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].name == column) {
      hint_ = i + 1;
      return slots_[i];
    }
  }
  const int index = recordset_->getFieldIndex(column);  // throws for a missing column
  slots_.push_back(Slot{column, index, 0});
  hint_ = slots_.size();
  return slots_.back();
}

const char16_t* SourceRow::textPtr(const char16_t* column) {
  Slot& slot = slotOf(column);
  slot.convertedInRow = rowNumber_;
  const char16_t* value = recordset_->getValue(slot.index);
  return value != nullptr ? value : u"";
}

int SourceRow::int32(const char16_t* column) { return recordset_->getInt(indexOf(column), 0); }

std::int64_t SourceRow::int64(const char16_t* column) {
  return recordset_->getInt64(indexOf(column), 0);
}

std::u16string SourceRow::decimal(const char16_t* column) { return DecimalText(int64(column)); }

const unsigned char* SourceRow::blob(const char16_t* column, int& length, bool& isNull) {
  Slot& slot = slotOf(column);
  slot.convertedInRow = rowNumber_;
  isNull = recordset_->isNull(slot.index);
  return recordset_->getBlob(slot.index, length);
}

sqlite3_value* SourceRow::unchangedText(const char16_t* column) {
  if (statement_ == nullptr) return nullptr;
  const Slot& slot = slotOf(column);
  // Read in another form this row already: its text is at hand anyway.
  if (slot.convertedInRow == rowNumber_) return nullptr;
  const int index = slot.index;
  if (sqlite3_column_type(statement_, index) != SQLITE_TEXT) return nullptr;
  // Each read asks for the form the file stores, so SQLite converts nothing.
  // An empty text is left to the plain path, which stores it just as cheaply.
  switch (encoding_) {
    case TextEncoding::kUtf8: {
      const unsigned char* text = sqlite3_column_text(statement_, index);
      const int bytes = sqlite3_column_bytes(statement_, index);
      if (text == nullptr || bytes <= 0 || !IsLosslessUtf8(text, static_cast<std::size_t>(bytes)))
        return nullptr;
      break;
    }
    case TextEncoding::kUtf16Native: {
      const void* text = sqlite3_column_text16(statement_, index);
      const int bytes = sqlite3_column_bytes16(statement_, index);
      if (text == nullptr || bytes <= 0 || !IsWholeUtf16(text, static_cast<std::size_t>(bytes)))
        return nullptr;
      break;
    }
    case TextEncoding::kOther:
      return nullptr;
  }
  return sqlite3_column_value(statement_, index);
}

std::u16string DecimalText(std::int64_t value) { return AsciiToUtf16(std::to_string(value)); }
