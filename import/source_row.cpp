#include "import/source_row.h"

#include <string>
#include <utility>

#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"

SourceRow::SourceRow(std::vector<std::u16string> columns, TextEncoding encoding)
    : columns_(std::move(columns)), encoding_(encoding), fields_(columns_.size()) {}

void SourceRow::moveTo(const OldRowBatch& batch, std::size_t row) {
  batch_ = &batch;
  row_ = row;
  hint_ = 0;
  ++rowNumber_;
}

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
  // The first column of that name, as the statement's own lookup finds it.
  for (std::size_t i = 0; column != nullptr && i < columns_.size(); ++i) {
    if (columns_[i] == column) {
      names_.push_back(Name{column, static_cast<int>(i)});
      hint_ = names_.size();
      return static_cast<int>(i);
    }
  }
  ThrowDBError(CPPSQLITE_ERROR, u"Invalid field name requested");
}

SourceRow::Field& SourceRow::fieldOf(const char16_t* column, int& index) {
  index = indexOf(column);
  return fields_[static_cast<std::size_t>(index)];
}

const char16_t* SourceRow::textPtr(const char16_t* column) {
  int index = 0;
  Field& field = fieldOf(column, index);
  field.convertedInRow = rowNumber_;
  const HeldField& value = held(index);
  switch (value.type) {
    case SQLITE_NULL:
      return u"";
    case SQLITE_INTEGER:
      field.utf16 = DecimalText(value.integer);
      return field.utf16.c_str();
    default:
      if (value.utf16At != OldRowBatch::kNoUtf16) return batch_->utf16At(value.utf16At);
      if (!value.losslessUtf8) return u"";  // SQLite gave no UTF-16 form
      field.utf16 = Utf16OfLosslessUtf8(batch_->bytes(value), static_cast<std::size_t>(value.byteCount));
      return field.utf16.c_str();
  }
}

int SourceRow::int32(const char16_t* column) {
  // As SQLite reads a 32-bit integer: the 64-bit reading's low bits.
  return static_cast<int>(int64(column));
}

std::int64_t SourceRow::int64(const char16_t* column) {
  const HeldField& value = held(indexOf(column));
  return value.type == SQLITE_NULL ? 0 : value.integer;
}

std::u16string SourceRow::decimal(const char16_t* column) { return DecimalText(int64(column)); }

const unsigned char* SourceRow::blob(const char16_t* column, int& length, bool& isNull) {
  int index = 0;
  Field& field = fieldOf(column, index);
  field.convertedInRow = rowNumber_;
  const HeldField& value = held(index);
  isNull = value.type == SQLITE_NULL;
  if (value.type == SQLITE_INTEGER) {
    // SQLite gives an integer's bytes as its UTF-8 decimal text.
    field.narrow = std::to_string(value.integer);
    length = static_cast<int>(field.narrow.size());
    return reinterpret_cast<const unsigned char*>(field.narrow.data());
  }
  length = value.byteCount;
  return batch_->bytes(value);
}

HandedText SourceRow::unchangedText(const char16_t* column) {
  int index = 0;
  Field& field = fieldOf(column, index);
  const HeldField& value = held(index);
  // Read in another form this row already: its text is at hand anyway.
  if (field.convertedInRow == rowNumber_ || value.type != SQLITE_TEXT || !value.handOn) return {};
  return HandedText{batch_->bytes(value), value.byteCount, encoding_ == TextEncoding::kUtf8};
}

std::u16string DecimalText(std::int64_t value) { return AsciiToUtf16(std::to_string(value)); }
