// A forward-only cursor over the rows of one executed query.
#pragma once

#include <cstdint>

#include "Common/Extend/SQLite3Utils/IBase.h"

class IDBRecordset : public IBase {
 public:
  virtual int getFieldCount() = 0;
  // First column whose name equals name exactly (case matters); throws when none.
  virtual int getFieldIndex(const char16_t* name) = 0;
  virtual const char16_t* getFieldName(int index) = 0;
  virtual const char16_t* getFieldDeclType(int index) = 0;
  // SQLite storage class: 1 integer, 2 float, 3 text, 4 blob, 5 NULL.
  virtual int getFieldType(int index) = 0;
  // The field as UTF-16 text, null for NULL; valid until the row moves.
  virtual const char16_t* getValue(const char16_t* name) = 0;
  virtual const char16_t* getValue(int index) = 0;
  virtual int getInt(const char16_t* name, int nullDefault) = 0;
  virtual int getInt(int index, int nullDefault) = 0;
  virtual std::int64_t getInt64(const char16_t* name, int nullDefault) = 0;
  virtual std::int64_t getInt64(int index, int nullDefault) = 0;
  virtual double getDouble(const char16_t* name, double nullDefault) = 0;
  virtual double getDouble(int index, double nullDefault) = 0;
  virtual std::int64_t getDateTime(const char16_t* name, std::int64_t nullDefault) = 0;
  virtual std::int64_t getDateTime(int index, std::int64_t nullDefault) = 0;
  virtual const char16_t* getString(const char16_t* name, const char16_t* nullDefault) = 0;
  virtual const char16_t* getString(int index, const char16_t* nullDefault) = 0;
  // The field's exact bytes and their count; valid until the row moves.
  virtual const unsigned char* getBlob(const char16_t* name, int& length) = 0;
  virtual const unsigned char* getBlob(int index, int& length) = 0;
  virtual bool isNull(const char16_t* name) = 0;
  virtual bool isNull(int index) = 0;
  virtual bool isEof() = 0;
  virtual void moveNext() = 0;
  virtual void finalize() = 0;

 protected:
  ~IDBRecordset() override = default;
};
