// The one procedure behind every row-for-row table copy (see column_copy.h).
#include <string>

#include "import/column_copy.h"
#include "import/convert.h"

// Each entry binds exactly one place, so values.count places are bound per row, in list order.
void BindColumns(const ColumnList& values, TableCopy& copy, RowInsert& insert) {
  SourceRow& row = copy.row();
  for (std::size_t i = 0; i < values.count; ++i) {
    const ColumnValue& value = values.first[i];
    switch (value.kind) {
      case ValueKind::kText:
        insert.textOf(row, value.column);
        break;
      case ValueKind::kInt32:
        insert.int32(row.int32(value.column));
        break;
      case ValueKind::kInt64:
        insert.int64(row.int64(value.column));
        break;
      // The text is copied out of the row first, because NormalizeTimeText rewrites its argument
      // in place.
      case ValueKind::kTime: {
        std::u16string time = row.text(value.column);
        NormalizeTimeText(time);
        insert.text(time);
        break;
      }
      // length and isNull are filled by the row's blob read before insert.blob reads them.
      case ValueKind::kBytes: {
        int length = 0;
        bool isNull = false;
        const unsigned char* bytes = row.blob(value.column, length, isNull);
        insert.blob(bytes, length, isNull);
        break;
      }
      case ValueKind::kRowId:
        insert.int64(copy.nextRowId());
        break;
      case ValueKind::kConstant:
        insert.int64(value.constant);
        break;
      case ValueKind::kDerived:
        value.derive(row, insert);
        break;
    }
  }
}

// The lambda runs once for each old row and binds and runs one insert. CopyTable's result is
// returned unchanged.
int CopyPlainTable(const PlainTable& table) {
  return CopyTable(table.spec, [&table](TableCopy& copy) {
    BindColumns(table.values, copy, copy.insert());
    copy.insert().run();  // false: the target refused the row; skip it
  });
}
