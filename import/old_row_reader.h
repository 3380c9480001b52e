// Reads an old table on a thread of its own while the worker writes (the
// table's handler works out each batch's writes on that thread too): the
// reader steps the old statement and hands its rows, as values the module
// owns, through a bounded queue. The reader borrows the worker's connection
// to the old file (no second key derivation): while it runs, the worker
// leaves that connection alone. It holds the connection while it takes a
// batch, so that a connection shared with other threads still gives each
// call its own error.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/old_row_batch.h"
#include "import/old_row_queue.h"
#include "import/text_form.h"

// Rows a statement gave before its reader started (see read_ahead.h): whole
// batches in order, and whether the statement has no more rows.
struct RowsReadAhead {
  std::vector<std::unique_ptr<OldRowBatch>> batches;
  bool ended = false;
};

class OldRowReader {
 public:
  // Batches in circulation: one being filled, one being written, two waiting.
  static constexpr std::size_t kBatchesInFlight = 4;

  // What the reader's thread does with each batch it took, before handing it
  // on; it throws IDBException* to fail the read.
  using BatchWork = std::function<void(OldRowBatch&)>;

  // Starts reading statement (compiled; stepped only as far as the rows
  // read ahead, at most kBatchesInFlight batches, which come first) on db;
  // table names the import table for the fault points (may be null); work
  // (may be empty) runs on each batch, outside the hold on the connection.
  OldRowReader(sqlite3* db, sqlite3_stmt* statement, TextEncoding encoding, const char16_t* table,
               BatchWork work = nullptr, RowsReadAhead ahead = RowsReadAhead());
  // Stops the reader and waits for it, by every path: no reader outlives its
  // copy, and the statement is the caller's again afterwards.
  ~OldRowReader();
  OldRowReader(const OldRowReader&) = delete;
  OldRowReader& operator=(const OldRowReader&) = delete;

  // The next batch of rows, valid until the next call; null after the last.
  // Throws the database's error when the read failed.
  const OldRowBatch* next();

 private:
  void read();
  // Runs the work on a filled batch and hands it to the worker.
  void pass(std::unique_ptr<OldRowBatch> batch, bool last);
  // Takes the next batch of rows; false when no more follow. Throws on a
  // failed step.
  bool fill(OldRowBatch& batch);

  sqlite3* db_;
  sqlite3_stmt* statement_;
  TextEncoding encoding_;
  const char16_t* table_;
  int columns_;
  // The next batch's row limit.
  std::size_t batchRows_;
  BatchWork work_;
  RowsReadAhead ahead_;
  OldRowQueue queue_;
  std::unique_ptr<OldRowBatch> current_;
  std::thread thread_;
};
