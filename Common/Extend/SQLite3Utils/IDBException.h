// The one error type of the database layer, thrown as a heap pointer.
#pragma once

#include "Common/Extend/SQLite3Utils/IBase.h"

class IDBException : public IBase {
 public:
  // SQLite's result code, or 1000 for the layer's own checks.
  virtual int getErrorCode() = 0;
  // "NAME[code]: message"; owned by the object, valid until it is deleted.
  virtual const char16_t* getErrorMessage() = 0;

 protected:
  ~IDBException() override = default;
};

// Raises the layer's error: throws a new CSQLite3Exception pointer. Never returns.
[[noreturn]] void ThrowDBError(int code, const char16_t* message);

// The layer's code for errors it detects itself.
constexpr int CPPSQLITE_ERROR = 1000;
