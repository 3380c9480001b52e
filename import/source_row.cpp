#include "import/source_row.h"

#include <string>
#include <utility>

#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "import/convert.h"

SourceRow::SourceRow(std::vector<std::u16string> columns, TextEncoding encoding)
    : columns_(std::move(columns)),
      encoding_(encoding),
      maxNames_(4 * columns_.size() + 16),
      fields_(columns_.size()) {}

void SourceRow::moveTo(const OldRowBatch& batch, std::size_t row) {
  batch_ = &batch;
  row_ = row;
  hint_ = 0;
  ++rowNumber_;
}

namespace {

// Whether a terminated name spells the same text as a known one. A name has
// no zero unit, so the terminator of a shorter name ends the loop.
bool SameName(const std::u16string& known, const char16_t* column) {
  const char16_t* units = known.data();
  const std::size_t length = known.size();
  for (std::size_t i = 0; i < length; ++i)
    if (column[i] != units[i]) return false;
  return column[length] == u'\0';
}

}  // namespace

int SourceRow::indexOf(const char16_t* column) {
  if (column == nullptr) ThrowDBError(CPPSQLITE_ERROR, u"Invalid field name requested");
  // Handlers read the same names in the same order on every row, so the
  // name at the hint is nearly always the one asked for.
  if (hint_ < names_.size() && SameName(names_[hint_].text, column)) return names_[hint_++].index;
  // A read this row skipped: the name comes later in the order.
  for (std::size_t i = hint_; i < names_.size(); ++i) {
    if (SameName(names_[i].text, column)) {
      hint_ = i + 1;
      return names_[i].index;
    }
  }
  int index = -1;
  for (std::size_t i = 0; i < hint_ && i < names_.size(); ++i) {
    if (SameName(names_[i].text, column)) {
      index = names_[i].index;
      break;
    }
  }
  // The first column of that name, as the statement's own lookup finds it.
  for (std::size_t i = 0; index < 0 && i < columns_.size(); ++i)
    if (columns_[i] == column) index = static_cast<int>(i);
  if (index < 0) ThrowDBError(CPPSQLITE_ERROR, u"Invalid field name requested");
  // Learnt at this place in the order, so that the next row finds it at the
  // hint; a handler whose order keeps changing stops adding names at some point.
  if (names_.size() < maxNames_) {
    names_.insert(names_.begin() + static_cast<std::ptrdiff_t>(hint_), Name{column, index});
    ++hint_;
  }
  return index;
}

SourceRow::Field& SourceRow::fieldOf(const char16_t* column, int& index) {
  index = indexOf(column);
  return fields_[static_cast<std::size_t>(index)];
}

const char16_t* SourceRow::textPtr(const char16_t* column) {
  int index = 0;
  Field& field = fieldOf(column, index);
  return textAt(index, field);
}

const char16_t* SourceRow::textAt(int index, Field& field) {
  field.convertedInRow = rowNumber_;
  const HeldField& value = held(index);
  switch (value.type) {
    case SQLITE_NULL:
      return u"";
    case SQLITE_INTEGER:
      if (field.utf16InRow != rowNumber_) DecimalTextInto(value.integer, field.utf16);
      break;
    default:
      if (value.utf16At != OldRowBatch::kNoUtf16) return batch_->utf16At(value.utf16At);
      if (!value.losslessUtf8) return u"";  // SQLite gave no UTF-16 form
      if (field.utf16InRow != rowNumber_)
        Utf16OfLosslessUtf8Into(batch_->bytes(value), static_cast<std::size_t>(value.byteCount), field.utf16);
      break;
  }
  field.utf16InRow = rowNumber_;
  return field.utf16.c_str();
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
  return handedAt(index, field);
}

HandedText SourceRow::textToBind(const char16_t* column, const char16_t*& utf16) {
  int index = 0;
  Field& field = fieldOf(column, index);
  const HandedText handed = handedAt(index, field);
  utf16 = handed ? nullptr : textAt(index, field);
  return handed;
}

HandedText SourceRow::handedAt(int index, const Field& field) const {
  const HeldField& value = held(index);
  // Read in another form this row already: its text is at hand anyway.
  if (field.convertedInRow == rowNumber_ || value.type != SQLITE_TEXT || !value.handOn) return {};
  return HandedText{batch_->bytes(value), value.byteCount, encoding_ == TextEncoding::kUtf8};
}

void DecimalTextInto(std::int64_t value, std::u16string& out) {
  char16_t units[21];
  char16_t* end = units;
  if (value < 0) *end++ = u'-';
  // The magnitude as unsigned, so that the smallest value has one.
  const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  end = WriteDecimalDigits(end, magnitude);
  out.assign(units, static_cast<std::size_t>(end - units));
}

std::u16string DecimalText(std::int64_t value) {
  std::u16string text;
  DecimalTextInto(value, text);
  return text;
}
