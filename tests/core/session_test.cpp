/*
 * Tests the import session: opening the encrypted source and target databases, the export ledger
 * kept in the source (export_info for each table's state, export_error for a failed table's
 * reason), reading a table's largest id, building database paths, and reading timeouts from the
 * environment. The tests share the global SourceDb and TargetDb connections, the fake host's user
 * directory and process environment variables. Each test that sets a variable unsets it again so
 * later tests see the defaults. Checks that read files directly run after CloseSourceDb or
 * CloseTargetDb.
 */
#include "import/session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "import/db_failure.h"
#include "import/id_numbering.h"
#include "import/registry.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_db.h"

namespace {

// Both databases start with a chat_msg table, so either can be opened and its ids read.
class SessionTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    CreateDatabases("create table chat_msg(id INTEGER PRIMARY KEY);",
                    "create table chat_msg(id INTEGER PRIMARY KEY);");
  }
  // Counts ledger rows by querying the source file at its path rather than through SourceDb.
  long long ledgerRows() { return QueryNumber(sourcePath(), "select count(*) from export_info"); }
  void markAll(int state) {
    // Gives every entry of kImportTables the same state, which is what HasExportedTables checks
    // against.
    for (const ImportTableEntry& entry : kImportTables) MarkTableExported(entry.name, state);
  }
};

TEST_F(SessionTest, OpeningTheSourceCreatesAnEmptyLedgerAndItsReasons) {
  EXPECT_EQ(OpenSourceDb(), 1);
  CloseSourceDb();
  EXPECT_EQ(ledgerRows(), 0);
  // Compares the stored CREATE text exactly, so any change to the ledger's schema must be made
  // here too.
  EXPECT_EQ(source("select sql from sqlite_master where name='export_info'")[0][0],
            "CREATE TABLE export_info(id INTEGER PRIMARY KEY, table_name CHAR(255) NOT NULL "
            "DEFAULT \"\", state INT NOT NULL DEFAULT 0, UNIQUE(table_name))");
  EXPECT_EQ(source("select sql from sqlite_master where name='export_error'")[0][0],
            "CREATE TABLE export_error(table_name TEXT PRIMARY KEY NOT NULL, reason TEXT NOT NULL DEFAULT '')");
}

TEST_F(SessionTest, OpenIsRefusedWithoutFileDirectoryOrRightKey) {
  std::filesystem::remove(targetPath());
  EXPECT_EQ(OpenTargetDb(), 0);
  EXPECT_EQ(TargetDb, nullptr);

  // With an empty user directory no source path can be built, so the open fails; the fixture's
  // directory is then restored.
  fake_host::SetUserDir("");
  EXPECT_EQ(OpenSourceDb(), 0);
  fake_host::SetUserDir(dir_.path());

  // A passphrase from the environment takes the place of the built-in one; once unset, the same
  // file opens again.
  setenv("LEDGERLINE_PASSPHRASE", "not the passphrase", 1);
  EXPECT_EQ(OpenSourceDb(), 0);
  EXPECT_EQ(SourceDb, nullptr);
  unsetenv("LEDGERLINE_PASSPHRASE");
  EXPECT_EQ(OpenSourceDb(), 1);
}

TEST_F(SessionTest, OpenSourceOnceOpenNeedsNothingMore) {
  ASSERT_EQ(OpenSourceDb(), 1);
  IDBConnection* first = SourceDb;
  // An open source connection is returned as it is, without the file being looked at, so the same
  // pointer comes back even after the file is removed.
  std::filesystem::remove(sourcePath());
  EXPECT_EQ(OpenSourceDb(), 1);
  EXPECT_EQ(SourceDb, first);
}

TEST_F(SessionTest, GarbageFileIsNoDatabase) {
  std::filesystem::remove(sourcePath());
  // A file written without a key is not accepted as the source.
  ExecSqlWithKey(sourcePath(), "", "create table plain(a);");  // unencrypted
  EXPECT_EQ(OpenSourceDb(), 0);
}

TEST_F(SessionTest, MarkingKeepsOneRowPerTableWithItsLatestStateAndAFailedTablesReason) {
  EXPECT_EQ(MarkTableExported(u"chat_msg"), 1);
  // Marking a table again updates its single row, so chat_msg keeps id 1 and ends in the failed
  // state, shown as 2.
  EXPECT_EQ(MarkTableExported(u"chat_msg", kLedgerFailed, u"database or disk is full"), 1);
  EXPECT_EQ(MarkTableExported(u"it's", kLedgerFailed, u"database is locked"), 1);
  // Marking the failed table copied (1) removes its reason, which is why only chat_msg's reason is
  // left in export_error.
  EXPECT_EQ(MarkTableExported(u"it's", kLedgerCopied), 1);
  CloseSourceDb();
  EXPECT_EQ(source("select id, table_name, state from export_info order by id"),
            (std::vector<Row>{{"1", "chat_msg", "2"}, {"2", "it's", "1"}}));
  // A reason stays only while its table is failed.
  EXPECT_EQ(source("select table_name, reason from export_error"),
            (std::vector<Row>{{"chat_msg", "database or disk is full"}}));
}

TEST_F(SessionTest, OnlyStateOneCountsAsExported) {
  ASSERT_EQ(OpenSourceDb(), 1);
  // Writes states 0 to 3 straight into the ledger; only 1 is counted, and 3 is a state the
  // constants shown do not use.
  execSource("insert into export_info(table_name, state) values('a', 0), ('b', 1), ('c', 2), ('d', 3);");
  EXPECT_EQ(IsTableExported(u"a"), 0);
  EXPECT_EQ(IsTableExported(u"b"), 1);
  EXPECT_EQ(IsTableExported(u"c"), 0);  // failed: tried again
  EXPECT_EQ(IsTableExported(u"d"), 0);
  EXPECT_EQ(IsTableExported(u"absent"), 0);
  // A name shaped to widen a spliced query still matches no row.
  EXPECT_EQ(IsTableExported(u"' or 1=1 --"), 0);
}

TEST_F(SessionTest, NothingIsLeftOnlyWhenEveryTableWasCopied) {
  EXPECT_EQ(HasExportedTables(), 0);  // no ledger rows
  MarkTableExported(u"chat_msg");
  // A single copied table is not enough while the other tables have no ledger rows.
  EXPECT_EQ(HasExportedTables(), 0);  // an interrupted run resumes
  markAll(kLedgerNotDone);
  EXPECT_EQ(HasExportedTables(), 0);  // all-zero ledger
  markAll(kLedgerFailed);
  EXPECT_EQ(HasExportedTables(), 0);  // failed tables are tried again
  markAll(kLedgerCopied);
  EXPECT_EQ(HasExportedTables(), 1);
  // One failed table, even after every other table was copied, means the run is not finished.
  MarkTableExported(u"last_session", kLedgerFailed, u"database or disk is full");
  EXPECT_EQ(HasExportedTables(), 0);
}

// A ledger that cannot be written says so, and nothing of the change stays.
TEST_F(SessionTest, MarkingALockedLedgerFailsAndChangesNothing) {
  // A short busy timeout makes writes to the locked ledger fail quickly instead of waiting the
  // default 60000 ms.
  setenv("LEDGERLINE_BUSY_TIMEOUT_MS", "20", 1);
  ASSERT_EQ(OpenSourceDb(), 1);
  EXPECT_EQ(MarkTableExported(u"chat_msg", kLedgerFailed, u"first"), 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(sourcePath().c_str(), &other), SQLITE_OK);
  const std::string key = ImportPassphrase();
  sqlite3_key(other, key.data(), static_cast<int>(key.size()));
  // A second connection with the same key holds the write lock until the rollback below.
  ASSERT_EQ(sqlite3_exec(other, "begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(MarkTableExported(u"chat_msg", kLedgerCopied), 0);
  // The second mark fails too, and the failure's code reads as a lock; afterwards only the first
  // mark's row and reason remain.
  EXPECT_EQ(MarkTableExported(u"group_msg", kLedgerFailed, u"second"), 0);
  EXPECT_TRUE(IsLockedCode(LastDbFailure().code)) << LastDbFailure().code;
  sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  unsetenv("LEDGERLINE_BUSY_TIMEOUT_MS");
  CloseSourceDb();
  EXPECT_EQ(source("select table_name, state from export_info"), (std::vector<Row>{{"chat_msg", "2"}}));
  EXPECT_EQ(source("select table_name, reason from export_error"), (std::vector<Row>{{"chat_msg", "first"}}));
}

TEST_F(SessionTest, MaxIdReadsSixtyFourBits) {
  ASSERT_EQ(OpenTargetDb(), 1);
  std::int64_t maxId = -1;
  // An empty table gives status 0 and a largest id of 0.
  EXPECT_EQ(QueryMaxId(u"chat_msg", maxId), 0);
  EXPECT_EQ(maxId, 0);
  execTarget("insert into chat_msg(id) values(7), (4294967301);");
  EXPECT_EQ(QueryMaxId(u"chat_msg", maxId), 0);
  // 4294967301 is past 32 bits, so this checks the full 64-bit read.
  EXPECT_EQ(maxId, 4294967301);
  // A missing table returns -1 and also resets maxId to 0; a closed target returns -1.
  EXPECT_EQ(QueryMaxId(u"no_such_table", maxId), -1);
  EXPECT_EQ(maxId, 0);
  CloseTargetDb();
  EXPECT_EQ(QueryMaxId(u"chat_msg", maxId), -1);
}

}  // namespace

namespace {

// A locked file must read as locked, never as "not a database / wrong key".
TEST_F(SessionTest, FailedOpenKeepsTheDatabasesOwnReason) {
  setenv("LEDGERLINE_BUSY_TIMEOUT_MS", "20", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(targetPath().c_str(), &other), SQLITE_OK);
  const std::string key = ImportPassphrase();
  sqlite3_key(other, key.data(), static_cast<int>(key.size()));
  // An exclusive transaction with a pending write keeps the open from reading the file until the
  // rollback.
  ASSERT_EQ(sqlite3_exec(other, "begin exclusive; insert into chat_msg values(1);", nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(OpenTargetDb(), 0);
  EXPECT_TRUE(IsLockedCode(LastDbFailure().code)) << LastDbFailure().code;
  EXPECT_FALSE(LastDbFailure().message.empty());
  sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  unsetenv("LEDGERLINE_BUSY_TIMEOUT_MS");

  setenv("LEDGERLINE_PASSPHRASE", "not the passphrase", 1);
  EXPECT_EQ(OpenTargetDb(), 0);
  unsetenv("LEDGERLINE_PASSPHRASE");
  // Keeps only the low byte, where an extended result code holds its primary code, so a wrong key
  // shows as SQLITE_NOTADB.
  EXPECT_EQ(LastDbFailure().code & 0xFF, SQLITE_NOTADB);
  EXPECT_FALSE(IsLockedCode(LastDbFailure().code));
  EXPECT_EQ(OpenTargetDb(), 1);
}

// The files the client writes are keyed with this passphrase: the import
// must open them without being told it.
TEST_F(SessionTest, BuiltInPassphraseOpensTheClientsFiles) {
  // With the variable unset the built-in passphrase is used; a file keyed with a different value
  // is refused.
  unsetenv("LEDGERLINE_PASSPHRASE");
  std::filesystem::remove(sourcePath());
  ExecSqlWithKey(sourcePath(), "3976_vcyrvy_qcwuqfz_5995", "create table chat_msg(id INTEGER PRIMARY KEY);");
  EXPECT_EQ(ImportPassphrase(), "3976_vcyrvy_qcwuqfz_5995");
  EXPECT_EQ(OpenSourceDb(), 1);
  CloseSourceDb();
  std::filesystem::remove(sourcePath());
  ExecSqlWithKey(sourcePath(), "3976_vcyrvy_qcwuqfz_5996", "create table chat_msg(id INTEGER PRIMARY KEY);");
  EXPECT_EQ(OpenSourceDb(), 0);
}

// A database path holds at most 519 characters and its terminator: a user
// directory that makes it exactly 519 long is taken whole, one more refused.
TEST(DbPathTest, PathsUpToTheLengthLimitAreTakenWholeAndLongerOnesRefused) {
  struct Case {
    int (*build)(char16_t*);
    const char* file;
  };
  const Case cases[] = {{GetSourceDbPath, "/message.db"}, {GetTargetDbPath, "/message.2.db"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // For "/message.db" (11 characters) this is 508: a 508-character directory makes a
    // 519-character path.
    const std::size_t atLimit = 519 - std::string(c.file).size();
    for (const std::size_t dirLength : {atLimit, atLimit + 1}) {
      // The directory is dirLength characters long, a slash followed by dirLength - 1 letters.
      const std::string dir = "/" + std::string(dirLength - 1, 'd');
      fake_host::SetUserDir(dir);
      // Exactly the buffer the session promises to fill, so that a write past
      // it shows under the address sanitizer.
      std::vector<char16_t> out(kDbPathChars, u'x');
      const int result = c.build(out.data());
      if (dirLength == atLimit) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Utf16ToUtf8(out.data()), dir + c.file);
        // At the limit the terminator falls in the buffer's last slot, overwriting the 'x' put
        // there.
        EXPECT_EQ(out[kDbPathChars - 1], u'\0');
      } else {
        // One more character is refused as a whole, with -1, rather than cut short.
        EXPECT_EQ(result, -1);
      }
    }
  }
  // Puts the fake host back, since this test has no fixture to restore the user directory.
  fake_host::Reset();
}

TEST(ImportSettingsTest, BusyTimeoutIsAWholeNumberOfMillisecondsOrTheDefault) {
  struct Case {
    const char* setting;  // null: not set
    int milliseconds;
  };
  // Only plain digits up to 3600000 are taken, with leading zeros allowed. Empty text, signs,
  // spaces, exponents, trailing letters, values over the cap and numbers too long to hold all give
  // the default 60000.
  const Case cases[] = {
      {nullptr, 60000}, {"", 60000},      {"250", 250},       {"0", 0},      {"3600000", 3600000},
      {"3600001", 60000}, {"abc", 60000}, {"12x", 60000},     {" 12", 60000}, {"-5", 60000},
      {"+7", 60000},    {"1e3", 60000},   {"99999999999999999999", 60000},
      {"00001", 1},     {"000000000000000000000250", 250},
  };
  for (const Case& c : cases) {
    if (c.setting == nullptr)
      unsetenv("LEDGERLINE_BUSY_TIMEOUT_MS");
    else
      setenv("LEDGERLINE_BUSY_TIMEOUT_MS", c.setting, 1);
    EXPECT_EQ(ImportBusyTimeoutMs(), c.milliseconds) << (c.setting ? c.setting : "(not set)");
  }
  unsetenv("LEDGERLINE_BUSY_TIMEOUT_MS");
}

TEST(ImportSettingsTest, StartTimeoutIsShortByDefaultAndAtMostAMinute) {
  const struct {
    const char* setting;  // null: not set
    int milliseconds;
  } kCases[] = {{nullptr, 2000}, {"0", 0}, {"0500", 500}, {"60000", 60000}, {"60001", 2000}, {"2s", 2000}};
  for (const auto& c : kCases) {
    if (c.setting == nullptr)
      unsetenv("LEDGERLINE_START_TIMEOUT_MS");
    else
      setenv("LEDGERLINE_START_TIMEOUT_MS", c.setting, 1);
    EXPECT_EQ(ImportStartTimeoutMs(), c.milliseconds) << (c.setting ? c.setting : "(not set)");
  }
  unsetenv("LEDGERLINE_START_TIMEOUT_MS");
}

}  // namespace
