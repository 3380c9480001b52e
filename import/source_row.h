// Reads the current row of an old table by column name. The row is one of a
// batch the reader thread took (values the module owns); each name is looked
// up once per table copy (by its text: the same name spelt in two places is
// one column) and then read by index; a name the old table lacks throws
// "Invalid field name requested" the first time it is read, which fails the
// table as any database error does. Every read gives what the same read of
// the old statement would give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/old_row_batch.h"
#include "import/text_form.h"

// A field's text as SQLite holds it: bytes in the old file's encoding.
struct HandedText {
  const void* bytes = nullptr;
  int length = 0;  // in bytes
  bool utf8 = false;
  explicit operator bool() const { return bytes != nullptr; }
};

class SourceRow {
 public:
  // The old statement's column names, in order, and its file's encoding.
  SourceRow(std::vector<std::u16string> columns, TextEncoding encoding);

  // The field as text; NULL reads as the empty text. The pointer form is
  // valid until the row moves (reading the field again gives the same one).
  const char16_t* textPtr(const char16_t* column);
  std::u16string text(const char16_t* column) { return textPtr(column); }
  // Integers; NULL reads as 0.
  int int32(const char16_t* column);
  std::int64_t int64(const char16_t* column);
  // The signed decimal text of a 64-bit integer field ("0" for NULL).
  std::u16string decimal(const char16_t* column);
  // The field's bytes; isNull tells a NULL apart from an empty value.
  const unsigned char* blob(const char16_t* column, int& length, bool& isNull);

  // The field's bytes when binding them stores exactly what binding
  // textPtr(column) stores: a text that SQLite converts without loss (or not
  // at all). Empty otherwise (NULL, numbers, bytes, texts with a zero
  // character or malformed UTF-8, a field already read as UTF-16 text or
  // bytes in this row): the caller binds textPtr(column) then. The bytes stay
  // valid while the row's batch lives.
  HandedText unchangedText(const char16_t* column);
  // unchangedText(column); when that is empty, textPtr(column) in utf16 (the
  // name looked up once for both).
  HandedText textToBind(const char16_t* column, const char16_t*& utf16);

  // Makes row `row` of batch the current one (the batch outlives the reads
  // of that row); lookups then start again from the first column.
  void moveTo(const OldRowBatch& batch, std::size_t row);

 private:
  // A name the handler asks for, and the column it names.
  struct Name {
    std::u16string text;
    int index;
  };
  // What this row did with one column, whatever name it was asked for by:
  // two names of one column share its state.
  struct Field {
    // The row in which the field was last read as UTF-16 text or bytes.
    std::uint64_t convertedInRow = 0;
    // The row whose UTF-16 form utf16 holds (0: none).
    std::uint64_t utf16InRow = 0;
    // Forms made here: UTF-16 and UTF-8 decimal of an integer, UTF-16 of
    // lossless UTF-8.
    std::u16string utf16;
    std::string narrow;
  };
  // The column a name stands for, found by the name's text.
  int indexOf(const char16_t* column);
  const HeldField& held(int index) const { return batch_->field(row_, index); }
  Field& fieldOf(const char16_t* column, int& index);
  const char16_t* textAt(int index, Field& field);
  HandedText handedAt(int index, const Field& field) const;

  std::vector<std::u16string> columns_;
  TextEncoding encoding_;
  // The names in the order the handler reads them, a name read twice in a
  // row twice; at most maxNames_ of them.
  std::vector<Name> names_;
  std::size_t maxNames_;
  std::size_t hint_ = 0;
  std::vector<Field> fields_;  // by column index
  const OldRowBatch* batch_ = nullptr;
  std::size_t row_ = 0;
  std::uint64_t rowNumber_ = 0;
};

// The signed decimal text of a 64-bit value.
std::u16string DecimalText(std::int64_t value);
// The same, written over out (its memory reused).
void DecimalTextInto(std::int64_t value, std::u16string& out);
