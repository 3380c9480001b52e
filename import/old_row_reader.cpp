#include "import/old_row_reader.h"

#include <new>
#include <utility>

#include "Common/Extend/SQLite3Utils/ConnectionHold.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "import/db_failure.h"
#include "import/fault_point.h"

namespace {

// The first batch of a table is small, so that the worker starts writing
// soon; each next one doubles, up to the batch's own limit (large batches
// cost the worker less per row).
constexpr std::size_t kFirstBatchRows = 64;

}  // namespace

OldRowReader::OldRowReader(sqlite3* db, sqlite3_stmt* statement, TextEncoding encoding, const char16_t* table,
                           BatchWork work, RowsReadAhead ahead)
    : db_(db),
      statement_(statement),
      encoding_(encoding),
      table_(table),
      columns_(sqlite3_column_count(statement)),
      batchRows_(ahead.batches.empty() ? kFirstBatchRows : OldRowBatch::kMaxRows),
      work_(std::move(work)),
      ahead_(std::move(ahead)),
      queue_(kBatchesInFlight, ahead_.batches.size()),
      thread_([this] { read(); }) {}

OldRowReader::~OldRowReader() {
  queue_.close();
  thread_.join();
}

const OldRowBatch* OldRowReader::next() {
  if (current_) queue_.giveBack(std::move(current_));
  current_ = queue_.next();
  if (!current_ && queue_.end().failed) ThrowDBError(queue_.end().code, queue_.end().message.c_str());
  return current_.get();
}

bool OldRowReader::fill(OldRowBatch& batch) {
  ConnectionHold hold(db_);
  const int filled = batch.fillFrom(statement_, encoding_, batchRows_);
  if (batchRows_ < OldRowBatch::kMaxRows) batchRows_ *= 2;
  if (filled != SQLITE_ROW && filled != SQLITE_DONE)
    ThrowDBError(filled, static_cast<const char16_t*>(sqlite3_errmsg16(db_)));
  return filled == SQLITE_ROW;
}

void OldRowReader::pass(std::unique_ptr<OldRowBatch> batch, bool last) {
  ReachFaultPoint(ImportFaultPoint::kOldRowsRead, table_);
  if (work_) {
    try {
      work_(*batch);
    } catch (...) {
      // The rows worked out before the failure are written first, as
      // they would have been one by one.
      queue_.hand(std::move(batch), false);
      throw;
    }
  }
  queue_.hand(std::move(batch), last);
}

void OldRowReader::read() {
  // Whatever goes wrong here fails the table as a failed read does.
  try {
    for (std::size_t i = 0; i < ahead_.batches.size(); ++i)
      pass(std::move(ahead_.batches[i]), ahead_.ended && i + 1 == ahead_.batches.size());
    if (ahead_.ended) return;
    for (;;) {
      std::unique_ptr<OldRowBatch> batch = queue_.emptyBatch();
      if (!batch) return;  // the worker wants no more rows
      const bool more = fill(*batch);
      pass(std::move(batch), !more);
      if (!more) return;
    }
  } catch (IDBException* e) {
    const int code = e->getErrorCode();
    std::u16string message = MessageOf(e);
    e->release();
    queue_.fail(code, std::move(message));
  } catch (const std::bad_alloc&) {
    queue_.fail(SQLITE_NOMEM, u"out of memory");
  } catch (...) {
    queue_.fail(CPPSQLITE_ERROR, u"The old table could not be read");
  }
}
