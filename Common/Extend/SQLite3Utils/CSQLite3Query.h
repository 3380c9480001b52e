/*
 * Declares the recordset, which owns one sqlite3_stmt from construction until finalize. Its
 * lifetime runs by addRef and release from a starting count of 1. The destructor is protected, so
 * only release can delete it.
 */
#pragma once

#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/IDBRecordset.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"

// The SQLite recordset; made by CSQLite3DB::execQuery only, already stepped once.
class CSQLite3Query : public IDBRecordset {
 public:
  // eof is true when the first step already returned SQLITE_DONE, meaning no rows.
  CSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool eof);
  CSQLite3Query(const CSQLite3Query&) = delete;
  CSQLite3Query& operator=(const CSQLite3Query&) = delete;

  int addRef() override;
  int release() override;
  int getFieldCount() override;
  int getFieldIndex(const char16_t* name) override;
  const char16_t* getFieldName(int index) override;
  const char16_t* getFieldDeclType(int index) override;
  int getFieldType(int index) override;
  const char16_t* getValue(const char16_t* name) override;
  const char16_t* getValue(int index) override;
  int getInt(const char16_t* name, int nullDefault) override;
  int getInt(int index, int nullDefault) override;
  // The NULL default is an int, widened when it is returned.
  std::int64_t getInt64(const char16_t* name, int nullDefault) override;
  std::int64_t getInt64(int index, int nullDefault) override;
  double getDouble(const char16_t* name, double nullDefault) override;
  double getDouble(int index, double nullDefault) override;
  std::int64_t getDateTime(const char16_t* name, std::int64_t nullDefault) override;
  std::int64_t getDateTime(int index, std::int64_t nullDefault) override;
  const char16_t* getString(const char16_t* name, const char16_t* nullDefault) override;
  const char16_t* getString(int index, const char16_t* nullDefault) override;
  const unsigned char* getBlob(const char16_t* name, int& length) override;
  const unsigned char* getBlob(int index, int& length) override;
  bool isNull(const char16_t* name) override;
  bool isNull(int index) override;
  bool isEof() override;
  void moveNext() override;
  void finalize() override;

 protected:
  ~CSQLite3Query() override;

 private:
  void checkStatement() const;
  void checkIndex(int index) const;
  // The field as UTF-16 text (null for NULL), always ending in a zero unit.
  const char16_t* text16(int index);

  int refCount_ = 1;
  sqlite3* db_;
  sqlite3_stmt* statement_;
  // Set at construction and by moveNext. It tells whether the current row exists.
  bool eof_;
  // Cached from the statement at construction and checked by checkIndex.
  int columnCount_;
  // Gates finalize. It is set to true here and changed nowhere in this class.
  bool ownsStatement_ = true;
  std::vector<std::u16string> oddTexts_;  // per column, for values of an odd byte count
};
