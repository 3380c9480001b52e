#include "import/insert_statement.h"

#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/transaction_check.h"

namespace {

int CountPlaces(const char16_t* sql) {
  int count = 0;
  for (; *sql; ++sql)
    if (*sql == u'?') ++count;
  return count;
}

}  // namespace

InsertStatement::InsertStatement(IDBConnection* db, const char16_t* sql)
    : db_(db), placeCount_(CountPlaces(sql)) {
  if (db->compileStatement(sql, &statement_) == nullptr)
    ThrowDBError(SQLITE_NOMEM, u"out of memory compiling an insert");
}

InsertStatement::~InsertStatement() {
  if (statement_ != nullptr) statement_->release();
}

InsertStatement& InsertStatement::text(const char16_t* value) {
  statement_->bindText(next_++, value != nullptr ? value : u"");
  return *this;
}

InsertStatement& InsertStatement::int32(int value) {
  statement_->bindInt(next_++, value);
  return *this;
}

InsertStatement& InsertStatement::int64(std::int64_t value) {
  statement_->bindInt64(next_++, value);
  return *this;
}

InsertStatement& InsertStatement::blob(const unsigned char* data, int length, bool isNull) {
  if (isNull) {
    statement_->bindNull(next_++);
  } else {
    // An empty value has no data pointer; bind it as empty bytes, not NULL.
    static const unsigned char kNoBytes[1] = {0};
    statement_->bindBlob(next_++, data != nullptr ? data : kNoBytes, length);
  }
  return *this;
}

bool InsertStatement::run() {
  const int bound = next_ - 1;
  next_ = 1;
  if (bound != placeCount_)
    ThrowDBError(CPPSQLITE_ERROR, u"Insert run with a value missing or too many");
  try {
    statement_->execUpdate();
  } catch (IDBException* e) {
    if ((e->getErrorCode() & 0xFF) != SQLITE_CONSTRAINT || !TransactionStillOpen(db_)) throw;
    e->release();
    return false;
  }
  ++written_;
  return true;
}
