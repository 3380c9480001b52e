// A user directory with the bundled schemas, the millisecond counter at 1
// and the signed-in user "Me", for the message table tests.
#pragma once

#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "hostapi/host_services.h"
#include "import/convert.h"
#include "import/handlers.h"
#include "import/session.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_db.h"

class MessagesTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    createDatabases();
    SetMillisecondCounter(1);
    fake_host::SetCurrentUserId(u"Me");
    EDMA_GetCurrentUser(CurrentUser);
  }
  void TearDown() override {
    CurrentUser = nullptr;
    ImportFixture::TearDown();
  }
  // Both files from the bundled schemas, as the client makes them.
  virtual void createDatabases() { CreateBundledDatabases(); }
};

using Rows = std::vector<Row>;

// One keyed connection kept open for a test that changes or reads a file
// many times (each opening derives the key anew, which is slow).
class OpenDb {
 public:
  explicit OpenDb(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << "cannot open " << path;
    const std::string key = ImportPassphrase();
    sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
  }
  ~OpenDb() { sqlite3_close(db_); }
  OpenDb(const OpenDb&) = delete;
  OpenDb& operator=(const OpenDb&) = delete;

  void exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
      ADD_FAILURE() << (error ? error : "?") << "\n" << sql;
    sqlite3_free(error);
  }
  // The first column of the first row, as text ("" when there is none).
  std::string value(const std::string& sql) {
    std::string result;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << "\n" << sql;
      return result;
    }
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr)
      result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return result;
  }

 private:
  sqlite3* db_ = nullptr;
};
