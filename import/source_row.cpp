#include "import/source_row.h"

#include <string>

#include "Common/Extend/SQLite3Utils/Utf16.h"

int SourceRow::indexOf(const char16_t* column) {
  // Handlers read the same columns in the same order on every row, so the
  // next name is nearly always the one asked for.
  if (hint_ < names_.size() && names_[hint_].text == column) return names_[hint_++].index;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].text == column) {
      hint_ = i + 1;
      return names_[i].index;
    }
  }
  const int index = recordset_->getFieldIndex(column);  // throws for a missing column
  names_.push_back(Name{column, index});
  hint_ = names_.size();
  return index;
}

SourceRow::Field& SourceRow::fieldOf(const char16_t* column, int& index) {
  index = indexOf(column);
  const auto at = static_cast<std::size_t>(index);
  if (at >= fields_.size()) fields_.resize(at + 1);
  return fields_[at];
}

const char16_t* SourceRow::textPtr(const char16_t* column) {
  int index = 0;
  Field& field = fieldOf(column, index);
  if (field.handedOnInRow == rowNumber_ && encoding_ == TextEncoding::kUtf8) {
    // Converting the field in place would free the bytes handed on.
    const auto* text = static_cast<const unsigned char*>(sqlite3_value_text(sqlite3_column_value(statement_, index)));
    const int bytes = sqlite3_column_bytes(statement_, index);
    field.utf16 = Utf16OfLosslessUtf8(text, static_cast<std::size_t>(bytes));
    return field.utf16.c_str();
  }
  field.convertedInRow = rowNumber_;
  const char16_t* value = recordset_->getValue(index);
  return value != nullptr ? value : u"";
}

// Reads go to the statement itself where there is one: one call into SQLite
// per field instead of two.
int SourceRow::int32(const char16_t* column) {
  const int index = indexOf(column);
  if (statement_ == nullptr) return recordset_->getInt(index, 0);
  sqlite3_value* value = sqlite3_column_value(statement_, index);
  return sqlite3_value_type(value) == SQLITE_NULL ? 0 : sqlite3_value_int(value);
}

std::int64_t SourceRow::int64(const char16_t* column) {
  const int index = indexOf(column);
  if (statement_ == nullptr) return recordset_->getInt64(index, 0);
  sqlite3_value* value = sqlite3_column_value(statement_, index);
  return sqlite3_value_type(value) == SQLITE_NULL ? 0 : sqlite3_value_int64(value);
}

std::u16string SourceRow::decimal(const char16_t* column) { return DecimalText(int64(column)); }

const unsigned char* SourceRow::blob(const char16_t* column, int& length, bool& isNull) {
  int index = 0;
  fieldOf(column, index).convertedInRow = rowNumber_;
  isNull = recordset_->isNull(index);
  return recordset_->getBlob(index, length);
}

HandedText SourceRow::unchangedText(const char16_t* column) {
  if (statement_ == nullptr) return {};
  int index = 0;
  Field& field = fieldOf(column, index);
  // Read in another form this row already: its text is at hand anyway.
  if (field.convertedInRow == rowNumber_) return {};
  sqlite3_value* value = sqlite3_column_value(statement_, index);
  if (sqlite3_value_type(value) != SQLITE_TEXT) return {};
  // Each read asks for the form the file stores, so SQLite converts nothing.
  // An empty text is left to the plain path, which stores it just as cheaply.
  HandedText handed;
  switch (encoding_) {
    case TextEncoding::kUtf8: {
      const unsigned char* text = sqlite3_value_text(value);
      const int bytes = sqlite3_value_bytes(value);
      if (text == nullptr || bytes <= 0 || !IsLosslessUtf8(text, static_cast<std::size_t>(bytes))) return {};
      handed = HandedText{text, bytes, true};
      break;
    }
    case TextEncoding::kUtf16Native: {
      const void* text = sqlite3_value_text16(value);
      const int bytes = sqlite3_value_bytes16(value);
      if (text == nullptr || bytes <= 0 || !IsWholeUtf16(text, static_cast<std::size_t>(bytes))) return {};
      handed = HandedText{text, bytes, false};
      break;
    }
    case TextEncoding::kOther:
      return {};
  }
  field.handedOnInRow = rowNumber_;
  return handed;
}

std::u16string DecimalText(std::int64_t value) { return AsciiToUtf16(std::to_string(value)); }
