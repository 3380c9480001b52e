// Helpers for the database layer's tests: captured errors, a connection on a
// fresh file, and a reader that looks at the file through SQLite directly.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"

// What a layer call threw: its code and message (UTF-8), or nothing.
struct ThrownError {
  bool thrown = false;
  int code = 0;
  std::string message;
};

inline bool operator==(const ThrownError& a, const ThrownError& b) {
  return a.thrown == b.thrown && a.code == b.code && a.message == b.message;
}

inline std::ostream& operator<<(std::ostream& out, const ThrownError& e) {
  if (!e.thrown) return out << "(nothing thrown)";
  return out << e.code << " \"" << e.message << "\"";
}

// The error a call is expected to throw.
inline ThrownError Thrown(int code, const std::string& message) { return {true, code, message}; }

// Runs call and captures the IDBException it throws, releasing it.
template <typename Call>
ThrownError CatchDBError(Call&& call) {
  try {
    call();
  } catch (IDBException* e) {
    ThrownError caught{true, e->getErrorCode(), Utf16ToUtf8(e->getErrorMessage())};
    e->release();
    return caught;
  }
  return {};
}

// Owns one reference of a layer object and gives it up at the end of a scope.
struct Releaser {
  void operator()(IBase* object) const { object->release(); }
};
template <typename T>
using Ref = std::unique_ptr<T, Releaser>;

inline std::u16string U16(const std::string& utf8) { return Utf8ToUtf16(utf8); }

// A directory under the system's temp folder, removed with its files.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A new connection opened on path (created when missing); the caller closes
// and releases it (CloseAndRelease).
CSQLite3DB* OpenConnection(const std::string& path);
// Closes and releases a connection; a failing close fails the test.
void CloseAndRelease(CSQLite3DB* db);

// The rows of a query read straight through SQLite on an open handle: NULL as
// "NULL", blobs as x'..' hex, everything else as SQLite's text.
using Rows = std::vector<std::vector<std::string>>;
Rows RawRows(sqlite3* handle, const std::string& sql);

// A connection on "test.db" in a scratch directory; closed after the test.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs UTF-8 SQL through the connection's execUpdate, expecting result 0.
  void exec(const std::string& sql);
  // Rows of a query on the connection's own handle, bypassing the recordset.
  Rows rows(const std::string& sql) { return RawRows(db_->handle(), sql); }
  // Closes the connection and opens the file again.
  void reopen();
  // Runs a query through the connection; the recordset is owned by the result.
  Ref<IDBRecordset> query(const std::string& sql);
  // Compiles a statement through the connection.
  Ref<IDBStatement> compile(const std::string& sql);
  // Whether SQLite itself has no transaction open on the handle.
  bool autocommit() const { return sqlite3_get_autocommit(db_->handle()) != 0; }

  ScratchDir dir_;
  std::string path_;
  CSQLite3DB* db_ = nullptr;
};
