// Tables whose new row is made place by place from the old row, described as
// data: for each place of the insert, which old column fills it and how it is
// read. One procedure copies every such table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "import/table_copy.h"

enum class ValueKind : unsigned char {
  kText,      // the old text as read; NULL gives the empty text
  kInt32,     // a 32-bit integer; NULL gives 0
  kInt64,     // a 64-bit integer; NULL gives 0
  kTime,      // a time text, normalised
  kBytes,     // the old bytes as they are; NULL stays NULL
  kRowId,     // the next id of the new table; reads no old column
  kConstant,  // a fixed 64-bit integer; reads no old column
  kDerived,   // worked out from the old row by the table's own function
};

// Reads what it needs from the old row and binds exactly one value.
using DeriveValue = void (*)(SourceRow& row, RowInsert& insert);

struct ColumnValue {
  ValueKind kind;
  const char16_t* column = nullptr;  // the old column, for the kinds that read one
  DeriveValue derive = nullptr;      // for kDerived
  std::int64_t constant = 0;         // for kConstant
};

constexpr ColumnValue TextOf(const char16_t* column) { return {ValueKind::kText, column}; }
constexpr ColumnValue Int32Of(const char16_t* column) { return {ValueKind::kInt32, column}; }
constexpr ColumnValue Int64Of(const char16_t* column) { return {ValueKind::kInt64, column}; }
constexpr ColumnValue TimeOf(const char16_t* column) { return {ValueKind::kTime, column}; }
constexpr ColumnValue BytesOf(const char16_t* column) { return {ValueKind::kBytes, column}; }
constexpr ColumnValue NextRowId() { return {ValueKind::kRowId}; }
constexpr ColumnValue Constant(std::int64_t value) {
  return {ValueKind::kConstant, nullptr, nullptr, value};
}
constexpr ColumnValue Derived(DeriveValue derive) { return {ValueKind::kDerived, nullptr, derive}; }

// The places of one insert, in order.
struct ColumnList {
  const ColumnValue* first;
  std::size_t count;
};

template <std::size_t N>
constexpr ColumnList Columns(const ColumnValue (&values)[N]) {
  return {values, N};
}

// Binds every place of insert from the current old row, in place order.
// Time texts are normalised in that order too (the millisecond counter
// hands out its values in the order of the calls).
void BindColumns(const ColumnList& values, TableCopy& copy, RowInsert& insert);

// A table copied row for row: its copy and its values in insert order.
struct PlainTable {
  TableCopySpec spec;
  ColumnList values;
};

// Copies one table row for row: binds each old row's values and runs the
// insert; a row the target refuses is skipped. 0 when committed, -1 otherwise.
int CopyPlainTable(const PlainTable& table);
