// Reads the current row of an old table by column name. Each name is looked
// up once per table copy (by its text: the same name spelt in two places is
// one column) and then read by index; a name the old table lacks throws
// "Invalid field name requested" the first time it is read, which fails the
// table as any database error does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/IDBRecordset.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"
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
  explicit SourceRow(IDBRecordset* recordset) : recordset_(recordset) {}
  // With the recordset's own statement and its file's encoding, texts can
  // also be handed on as SQLite holds them (unchangedText).
  SourceRow(IDBRecordset* recordset, sqlite3_stmt* statement, TextEncoding encoding)
      : recordset_(recordset),
        statement_(statement),
        encoding_(encoding),
        fields_(statement != nullptr ? static_cast<std::size_t>(sqlite3_column_count(statement)) : 0) {}

  // The field as text; NULL reads as the empty text. The pointer form is
  // valid until the row moves or the same field is read in another form.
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
  // character or malformed UTF-8): the caller binds textPtr(column) then.
  // The bytes stay valid until the row moves, whatever is read meanwhile.
  HandedText unchangedText(const char16_t* column);

  // Called before each row: lookups then start again from the first column.
  void startRow() {
    hint_ = 0;
    ++rowNumber_;
  }

 private:
  // A name the handler asks for, and the column it names.
  struct Name {
    std::u16string text;
    int index;
  };
  // What this row did with one column of the old row, whatever name it was
  // asked for by: two names of one column share its state.
  struct Field {
    // The row in which the field was last read as UTF-16 text or bytes:
    // SQLite may then hold it in another form than the file's.
    std::uint64_t convertedInRow = 0;
    // The row in which its bytes were handed on: SQLite must then keep
    // them, so a UTF-16 read converts a copy instead.
    std::uint64_t handedOnInRow = 0;
    std::u16string utf16;
  };
  // The column a name stands for, found by the name's text.
  int indexOf(const char16_t* column);
  Field& fieldOf(const char16_t* column, int& index);

  IDBRecordset* recordset_;
  sqlite3_stmt* statement_ = nullptr;
  TextEncoding encoding_ = TextEncoding::kOther;
  std::vector<Name> names_;  // in the order the handler reads them
  std::size_t hint_ = 0;
  // By column index; every column's from the start where there is a
  // statement, so that a text converted into one never moves.
  std::vector<Field> fields_;
  std::uint64_t rowNumber_ = 1;
};

// The signed decimal text of a 64-bit value.
std::u16string DecimalText(std::int64_t value);
