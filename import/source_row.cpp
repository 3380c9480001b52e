#include "import/source_row.h"

#include <string>

#include "Common/Extend/SQLite3Utils/Utf16.h"

int SourceRow::indexOf(const char16_t* column) {
  // Handlers read the same columns in the same order on every row, so the
  // next slot is nearly always the one asked for.
  if (hint_ < slots_.size() && slots_[hint_].name == column) return slots_[hint_++].index;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].name == column) {
      hint_ = i + 1;
      return slots_[i].index;
    }
  }
  const int index = recordset_->getFieldIndex(column);  // throws for a missing column
  slots_.push_back(Slot{column, index});
  hint_ = slots_.size();
  return index;
}

const char16_t* SourceRow::textPtr(const char16_t* column) {
  const char16_t* value = recordset_->getValue(indexOf(column));
  return value != nullptr ? value : u"";
}

int SourceRow::int32(const char16_t* column) { return recordset_->getInt(indexOf(column), 0); }

std::int64_t SourceRow::int64(const char16_t* column) {
  return recordset_->getInt64(indexOf(column), 0);
}

std::u16string SourceRow::decimal(const char16_t* column) { return DecimalText(int64(column)); }

const unsigned char* SourceRow::blob(const char16_t* column, int& length, bool& isNull) {
  const int index = indexOf(column);
  isNull = recordset_->isNull(index);
  return recordset_->getBlob(index, length);
}

std::u16string DecimalText(std::int64_t value) { return AsciiToUtf16(std::to_string(value)); }
