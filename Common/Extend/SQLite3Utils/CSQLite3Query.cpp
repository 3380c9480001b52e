/*
 * Wraps one statement that CSQLite3DB::execQuery has already stepped once, as a forward-only
 * cursor: isEof and moveNext walk the rows, and the getters read the current row. Each by-name
 * getter finds the index with getFieldIndex and calls its by-index twin. The typed getters check
 * for NULL through getFieldType, which also checks the statement and the index, and return the
 * caller's default. Text is returned through text16. The statement is finalized by finalize, by
 * the destructor, or by moveNext when a step fails.
 */
#include "Common/Extend/SQLite3Utils/CSQLite3Query.h"
#include "Common/Extend/SQLite3Utils/ConnectionHold.h"

#include <cstring>

#include "Common/Extend/SQLite3Utils/CSQLite3Exception.h"
#include "Common/Extend/SQLite3Utils/DateTimeText.h"

namespace {

// An exact, case-sensitive comparison of UTF-16 units; a null on either side never matches.
bool SameText(const char16_t* a, const char16_t* b) {
  if (a == nullptr || b == nullptr) return false;
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

}  // namespace

CSQLite3Query::CSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool eof)
    : db_(db),
      statement_(statement),
      eof_(eof),
      columnCount_(sqlite3_column_count(statement)),
      oddTexts_(static_cast<std::size_t>(columnCount_)) {}

// Errors from finalize are caught and released, so the destructor never throws.
CSQLite3Query::~CSQLite3Query() {
  try {
    finalize();
  } catch (CSQLite3Exception* e) {
    e->release();
  }
}

int CSQLite3Query::addRef() { return ++refCount_; }

int CSQLite3Query::release() {
  if (refCount_ == 1) {
    delete this;
    return 0;
  }
  return --refCount_;
}

void CSQLite3Query::checkStatement() const {
  if (statement_ == nullptr) ThrowDBError(CPPSQLITE_ERROR, u"Null Virtual Machine pointer");
}

void CSQLite3Query::checkIndex(int index) const {
  // Valid indexes run from 0 to columnCount_ - 1; with zero columns every index is rejected.
  if (index < 0 || index > columnCount_ - 1)
    ThrowDBError(CPPSQLITE_ERROR, u"Invalid field index requested");
}

int CSQLite3Query::getFieldCount() {
  checkStatement();
  return columnCount_;
}

// With duplicate column names the first match wins. A null or unknown name throws.
int CSQLite3Query::getFieldIndex(const char16_t* name) {
  checkStatement();
  if (name != nullptr) {
    for (int i = 0; i < columnCount_; ++i) {
      if (SameText(static_cast<const char16_t*>(sqlite3_column_name16(statement_, i)), name))
        return i;
    }
  }
  ThrowDBError(CPPSQLITE_ERROR, u"Invalid field name requested");
}

const char16_t* CSQLite3Query::getFieldName(int index) {
  checkStatement();
  checkIndex(index);
  return static_cast<const char16_t*>(sqlite3_column_name16(statement_, index));
}

const char16_t* CSQLite3Query::getFieldDeclType(int index) {
  checkStatement();
  checkIndex(index);
  return static_cast<const char16_t*>(sqlite3_column_decltype16(statement_, index));
}

int CSQLite3Query::getFieldType(int index) {
  checkStatement();
  checkIndex(index);
  return sqlite3_column_type(statement_, index);
}

const char16_t* CSQLite3Query::getValue(const char16_t* name) { return getValue(getFieldIndex(name)); }

const char16_t* CSQLite3Query::getValue(int index) {
  checkStatement();
  checkIndex(index);
  return text16(index);
}

const char16_t* CSQLite3Query::text16(int index) {
  // SQLite converts the value to UTF-16 when needed; a NULL value gives null.
  const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement_, index));
  if (text == nullptr) return nullptr;
  const int bytes = sqlite3_column_bytes16(statement_, index);
  // With an even byte count, SQLite's buffer already ends in a whole zero unit.
  if (bytes % 2 == 0) return text;
  // SQLite ends a UTF-16 text with two zero bytes right after its last byte.
  // A value of an odd byte count (bytes, or a cast, in a UTF-16 file) thus
  // has no whole zero unit, and reading it up to one would run past SQLite's
  // buffer: copy it, its last byte and the first zero byte as one more unit.
  std::u16string& copy = oddTexts_[static_cast<std::size_t>(index)];
  // For example, 5 bytes give count 2: two units are copied whole, and byte 4 with a zero byte
  // forms the third. The string adds the terminator.
  const auto count = static_cast<std::size_t>(bytes / 2);
  copy.assign(text, count);
  const unsigned char last[2] = {reinterpret_cast<const unsigned char*>(text)[bytes - 1], 0};
  char16_t unit = 0;
  std::memcpy(&unit, last, sizeof unit);
  copy += unit;
  return copy.c_str();
}

int CSQLite3Query::getInt(const char16_t* name, int nullDefault) {
  return getInt(getFieldIndex(name), nullDefault);
}

int CSQLite3Query::getInt(int index, int nullDefault) {
  // sqlite3_column_int converts text or real values by SQLite's rules.
  if (getFieldType(index) == SQLITE_NULL) return nullDefault;
  return sqlite3_column_int(statement_, index);
}

std::int64_t CSQLite3Query::getInt64(const char16_t* name, int nullDefault) {
  return getInt64(getFieldIndex(name), nullDefault);
}

std::int64_t CSQLite3Query::getInt64(int index, int nullDefault) {
  if (getFieldType(index) == SQLITE_NULL) return nullDefault;
  return sqlite3_column_int64(statement_, index);
}

double CSQLite3Query::getDouble(const char16_t* name, double nullDefault) {
  return getDouble(getFieldIndex(name), nullDefault);
}

double CSQLite3Query::getDouble(int index, double nullDefault) {
  if (getFieldType(index) == SQLITE_NULL) return nullDefault;
  return sqlite3_column_double(statement_, index);
}

std::int64_t CSQLite3Query::getDateTime(const char16_t* name, std::int64_t nullDefault) {
  return getDateTime(getFieldIndex(name), nullDefault);
}

std::int64_t CSQLite3Query::getDateTime(int index, std::int64_t nullDefault) {
  if (getFieldType(index) == SQLITE_NULL) return nullDefault;
  // Returns seconds since 1970 UTC, or 0 for text that cannot be read or a year before 1900.
  return ParseDateTimeText(text16(index));
}

const char16_t* CSQLite3Query::getString(const char16_t* name, const char16_t* nullDefault) {
  return getString(getFieldIndex(name), nullDefault);
}

const char16_t* CSQLite3Query::getString(int index, const char16_t* nullDefault) {
  if (getFieldType(index) == SQLITE_NULL) return nullDefault;
  return text16(index);
}

const unsigned char* CSQLite3Query::getBlob(const char16_t* name, int& length) {
  return getBlob(getFieldIndex(name), length);
}

// There is no NULL check here: a NULL value gives a null pointer and a length of 0.
const unsigned char* CSQLite3Query::getBlob(int index, int& length) {
  checkStatement();
  checkIndex(index);
  // The bytes first, then their count: asking for the count of a UTF-16 form
  // first would convert the value and lose its bytes.
  const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(statement_, index));
  length = sqlite3_column_bytes(statement_, index);
  return data;
}

bool CSQLite3Query::isNull(const char16_t* name) { return isNull(getFieldIndex(name)); }

bool CSQLite3Query::isNull(int index) { return getFieldType(index) == SQLITE_NULL; }

bool CSQLite3Query::isEof() {
  checkStatement();
  return eof_;
}

// SQLITE_DONE only sets eof_, and the statement stays until finalize. A failed step finalizes the
// statement and nulls it, so later calls throw "Null Virtual Machine pointer".
void CSQLite3Query::moveNext() {
  checkStatement();
  const ConnectionHold hold(db_);
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_DONE) {
    eof_ = true;
  } else if (result != SQLITE_ROW) {
    const int finalizeResult = sqlite3_finalize(statement_);
    statement_ = nullptr;
    ThrowDBError(finalizeResult, static_cast<const char16_t*>(sqlite3_errmsg16(db_)));
  }
}

// statement_ is nulled before any throw, so the statement is never finalized twice.
void CSQLite3Query::finalize() {
  if (statement_ != nullptr && ownsStatement_) {
    const ConnectionHold hold(db_);
    const int result = sqlite3_finalize(statement_);
    statement_ = nullptr;
    if (result != SQLITE_OK)
      ThrowDBError(result, static_cast<const char16_t*>(sqlite3_errmsg16(db_)));
  }
}
