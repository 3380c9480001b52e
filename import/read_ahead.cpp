#include "import/read_ahead.h"

#include <atomic>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/ConnectionHold.h"
#include "import/session.h"
#include "import/text_form.h"

namespace {

// The run's reading ahead: used by the worker alone, except for the fields
// the reading thread fills, which the worker reads only once it has joined.
struct ReadingAhead {
  std::u16string nextSql;
  std::thread thread;
  // Set when the worker wants the old file back: the reading stops after
  // the batch in hand.
  std::atomic<bool> enough{false};
  std::u16string readSql;  // the query whose rows are held (empty: none)
  sqlite3_stmt* statement = nullptr;
  RowsReadAhead rows;
};
ReadingAhead reading;

void Forget(ReadingAhead& held) {
  sqlite3_finalize(held.statement);
  held.statement = nullptr;
  held.rows = RowsReadAhead();
  held.readSql.clear();
}

// On the reading thread: the first batches of sql's rows into held; nothing
// when any step fails (the copy then reads them itself and meets the
// failure where it always did).
void Read(sqlite3* db, const std::u16string& sql, ReadingAhead& held) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare16_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return;
  }
  const TextEncoding encoding = DatabaseTextEncoding(db);
  RowsReadAhead rows;
  try {
    // The first batch is read in any case: the next copy starts with it.
    while (!rows.ended && rows.batches.size() < OldRowReader::kBatchesInFlight &&
           (rows.batches.empty() || !held.enough.load())) {
      auto batch = std::make_unique<OldRowBatch>();
      int filled = SQLITE_ERROR;
      {
        const ConnectionHold hold(db);
        filled = batch->fillFrom(statement, encoding, OldRowBatch::kMaxRows);
      }
      if (filled != SQLITE_ROW && filled != SQLITE_DONE) {
        sqlite3_finalize(statement);
        return;
      }
      rows.ended = filled == SQLITE_DONE;
      rows.batches.push_back(std::move(batch));
    }
  } catch (...) {
    sqlite3_finalize(statement);
    return;
  }
  held.readSql = sql;
  held.statement = statement;
  held.rows = std::move(rows);
}

}  // namespace

void ReadAheadNext(std::u16string sourceSql) { reading.nextSql = std::move(sourceSql); }

void StartReadAhead() {
  DropReadAhead();
  if (reading.nextSql.empty() || SourceDb == nullptr) return;
  sqlite3* db = static_cast<CSQLite3DB*>(SourceDb)->handle();
  if (db == nullptr) return;
  reading.enough = false;
  try {
    reading.thread = std::thread([db, sql = reading.nextSql] { Read(db, sql, reading); });
  } catch (const std::system_error&) {
    // No thread to spare: the next copy reads its rows itself.
  }
}

void FinishReadAhead() {
  reading.enough = true;
  if (reading.thread.joinable()) reading.thread.join();
}

StatementReadAhead TakeReadAhead(const char16_t* sourceSql) {
  FinishReadAhead();
  StatementReadAhead taken;
  if (reading.statement != nullptr && sourceSql != nullptr && reading.readSql == sourceSql) {
    taken.statement = std::exchange(reading.statement, nullptr);
    taken.rows = std::move(reading.rows);
  }
  Forget(reading);
  return taken;
}

void DropReadAhead() {
  FinishReadAhead();
  Forget(reading);
}
