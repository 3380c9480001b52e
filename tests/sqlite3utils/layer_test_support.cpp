/*
 * Implements the helpers that the layer's tests share. ScratchDir makes a private directory under
 * the temp folder and deletes it with everything in it. OpenConnection and CloseAndRelease wrap a
 * connection's open and close so that any thrown error fails the test. RawRows reads a file
 * straight through SQLite. The ConnectionTest steps build on these: SetUp names "test.db" inside
 * dir_ and opens it, TearDown closes it, reopen does both, and query and compile hand their single
 * reference to a Ref so it is released when the scope ends.
 */
#include "layer_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

ScratchDir::ScratchDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "ledgerline-dblayer-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so pattern becomes
  // the real path. Tests cannot run without it, so a failure aborts.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a directory that cannot be removed
  // is left behind.
  std::filesystem::remove_all(path_, ignored);
}

CSQLite3DB* OpenConnection(const std::string& path) {
  // The cast assumes CreateDBConnection hands out a CSQLite3DB, because the fixture needs handle()
  // and close().
  auto* db = static_cast<CSQLite3DB*>(CreateDBConnection());
  const std::u16string widePath = U16(path);
  // Comparing with an empty ThrownError means open must throw nothing. The connection is returned
  // even when open fails, so the caller still releases it.
  EXPECT_EQ(CatchDBError([&] { db->open(widePath.c_str()); }), ThrownError{});
  return db;
}

void CloseAndRelease(CSQLite3DB* db) {
  // Accepting null lets TearDown run when SetUp never stored a connection.
  if (db == nullptr) return;
  EXPECT_EQ(CatchDBError([&] { db->close(); }), ThrownError{});
  db->release();
}

Rows RawRows(sqlite3* handle, const std::string& sql) {
  Rows rows;
  sqlite3_stmt* statement = nullptr;
  // A length of -1 makes SQLite read the SQL up to its terminating NUL.
  if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(handle);
    return rows;
  }
  // The loop stops at the first result that is not a row, so an error during a step ends the rows
  // without failing the test.
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string>& row = rows.emplace_back();
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
        row.push_back("NULL");
      } else if (sqlite3_column_type(statement, i) == SQLITE_BLOB) {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, i));
        static const char kDigits[] = "0123456789ABCDEF";
        std::string hex = "x'";
        for (int k = 0; k < sqlite3_column_bytes(statement, i); ++k) {
          // The high nibble goes first, then the low one, so the blob x'00ff' prints as x'00FF'.
          hex += kDigits[bytes[k] >> 4];
          hex += kDigits[bytes[k] & 15];
        }
        row.push_back(hex + "'");
      } else {
        // For integers and reals this is SQLite's own text form, for example 1.5 becomes "1.5".
        row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
      }
    }
  }
  sqlite3_finalize(statement);
  return rows;
}

void ConnectionTest::SetUp() {
  // dir_ is a member built before SetUp runs, so the directory already exists when the file path
  // is formed.
  path_ = dir_.file("test.db");
  db_ = OpenConnection(path_);
}

void ConnectionTest::TearDown() { CloseAndRelease(db_); }

void ConnectionTest::exec(const std::string& sql) {
  const std::u16string text = U16(sql);
  EXPECT_EQ(db_->execUpdate(text.c_str()), 0) << sql;
}

void ConnectionTest::reopen() {
  CloseAndRelease(db_);
  db_ = OpenConnection(path_);
}

Ref<IDBRecordset> ConnectionTest::query(const std::string& sql) {
  const std::u16string text = U16(sql);
  IDBRecordset* recordset = nullptr;
  // The result code is not checked. A failure surfaces as a thrown IDBException, and the Ref then
  // takes whatever reference was stored.
  db_->execQuery(text.c_str(), &recordset);
  return Ref<IDBRecordset>(recordset);
}

Ref<IDBStatement> ConnectionTest::compile(const std::string& sql) {
  const std::u16string text = U16(sql);
  IDBStatement* statement = nullptr;
  db_->compileStatement(text.c_str(), &statement);
  return Ref<IDBStatement>(statement);
}
