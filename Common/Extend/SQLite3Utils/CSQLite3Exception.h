#pragma once

#include "Common/Extend/SQLite3Utils/IDBException.h"

class CSQLite3Exception : public IDBException {
 public:
  // Formats "%s[%d]: %s" from the code's name, the code and the message (null: empty).
  CSQLite3Exception(int code, const char16_t* message);
  CSQLite3Exception(const CSQLite3Exception&) = delete;
  CSQLite3Exception& operator=(const CSQLite3Exception&) = delete;

  int addRef() override;
  int release() override;
  int getErrorCode() override;
  const char16_t* getErrorMessage() override;

  // The constant name of a result code; "UNKNOWN_ERROR" for codes without one.
  static const char16_t* resultCodeName(int code);

 protected:
  ~CSQLite3Exception() override;

 private:
  int refCount_ = 1;
  int code_;
  char16_t* message_;
};
