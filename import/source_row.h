// Reads the current row of an old table by column name. Each name is looked
// up once per table copy and then read by index; a name the old table lacks
// throws "Invalid field name requested" the first time it is read, which
// fails the table as any database error does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/IDBRecordset.h"

class SourceRow {
 public:
  explicit SourceRow(IDBRecordset* recordset) : recordset_(recordset) {}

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

  // Called before each row: lookups then start again from the first column.
  void startRow() { hint_ = 0; }

 private:
  int indexOf(const char16_t* column);

  struct Slot {
    const char16_t* name;
    int index;
  };
  IDBRecordset* recordset_;
  std::vector<Slot> slots_;  // in the order the handler reads them
  std::size_t hint_ = 0;
};

// The signed decimal text of a 64-bit value.
std::u16string DecimalText(std::int64_t value);
