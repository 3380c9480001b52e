// A compiled statement with parameters (numbered from 1).
#pragma once

#include <cstdint>

#include "Common/Extend/SQLite3Utils/IBase.h"

class IDBStatement : public IBase {
 public:
  // Runs the statement; returns the rows changed. Bindings stay for the next run.
  virtual int execUpdate() = 0;
  virtual int bindBlob(int index, const void* data, int length) = 0;
  virtual int bindDouble(int index, double value) = 0;
  virtual int bindInt(int index, int value) = 0;
  virtual int bindInt64(int index, std::int64_t value) = 0;
  virtual int bindText(int index, const char16_t* text) = 0;
  virtual int bindNull(int index) = 0;
  virtual int reset() = 0;
  virtual int finalize() = 0;

 protected:
  ~IDBStatement() override = default;
};
