// One insert of a table copy as a handler sees it: it binds the values of a
// new row in place order and runs it. The values are taken at once (texts
// copied, so a handler may reuse its texts right after a call) and the
// write is made by the worker later, in the same order, with each value
// bound as the kind of its place (text stays text, integers stay integers).
#pragma once

#include <cstdint>
#include <string>

#include "import/row_writes.h"
#include "import/source_row.h"

class RowInsert {
 public:
  // Where the writes go: the batch being worked out, the new file's text
  // encoding, and the id the table's next row receives (kept by the copy).
  struct Recording {
    RowWrites* writes = nullptr;
    bool targetUtf8 = false;
    std::int64_t pendingRowId = 0;
  };

  RowInsert(int statement, Recording& recording) : statement_(statement), recording_(&recording) {}

  // Bind the next value, from the first place on. A text ends at its first
  // zero unit.
  RowInsert& text(const char16_t* value);
  RowInsert& text(const std::u16string& value) { return text(value.c_str()); }
  RowInsert& int32(int value);
  RowInsert& int64(std::int64_t value);
  // Bytes as they are; isNull binds NULL.
  RowInsert& blob(const unsigned char* data, int length, bool isNull);
  // The old field as text, storing exactly what text(row.textPtr(column))
  // stores; a text SQLite can hand on as it is travels without a copy.
  RowInsert& textOf(SourceRow& row, const char16_t* column);
  // The statement's next id, numbered after its table's largest one when the
  // write is made (a row the target refuses keeps its id unused, as before).
  RowInsert& nextId();

  // Runs the insert with the values bound since the last run. The answer is
  // always true here: a row the target refuses is found when the worker
  // makes the write, and the rest of that old row's writes (such as its
  // index row) are then skipped, so a handler returns after a false run.
  bool run();

 private:
  int statement_;
  Recording* recording_;
};
