#include "import/session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "import/registry.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_db.h"

namespace {

class SessionTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    CreateDatabases("create table chat_msg(id INTEGER PRIMARY KEY);",
                    "create table chat_msg(id INTEGER PRIMARY KEY);");
  }
  long long ledgerRows() { return QueryNumber(sourcePath(), "select count(*) from export_info"); }
  void markAll(int state) {
    for (const ImportTableEntry& entry : kImportTables) MarkTableExported(entry.name, state);
  }
};

TEST_F(SessionTest, OpeningTheSourceCreatesAnEmptyLedger) {
  EXPECT_EQ(OpenSourceDb(), 1);
  CloseSourceDb();
  EXPECT_EQ(ledgerRows(), 0);
  EXPECT_EQ(source("select sql from sqlite_master where name='export_info'")[0][0],
            "CREATE TABLE export_info(id INTEGER PRIMARY KEY, table_name CHAR(255) NOT NULL "
            "DEFAULT \"\", state INT NOT NULL DEFAULT 0, UNIQUE(table_name))");
}

TEST_F(SessionTest, OpenIsRefusedWithoutFileDirectoryOrRightKey) {
  std::filesystem::remove(targetPath());
  EXPECT_EQ(OpenTargetDb(), 0);
  EXPECT_EQ(TargetDb, nullptr);

  fake_host::SetUserDir("");
  EXPECT_EQ(OpenSourceDb(), 0);
  fake_host::SetUserDir(dir_.path());

  setenv("LEDGERLINE_PASSPHRASE", "not the passphrase", 1);
  EXPECT_EQ(OpenSourceDb(), 0);
  EXPECT_EQ(SourceDb, nullptr);
  unsetenv("LEDGERLINE_PASSPHRASE");
  EXPECT_EQ(OpenSourceDb(), 1);
}

TEST_F(SessionTest, OpenSourceOnceOpenNeedsNothingMore) {
  ASSERT_EQ(OpenSourceDb(), 1);
  IDBConnection* first = SourceDb;
  std::filesystem::remove(sourcePath());
  EXPECT_EQ(OpenSourceDb(), 1);
  EXPECT_EQ(SourceDb, first);
}

TEST_F(SessionTest, GarbageFileIsNoDatabase) {
  std::filesystem::remove(sourcePath());
  ExecSqlWithKey(sourcePath(), "", "create table plain(a);");  // unencrypted
  EXPECT_EQ(OpenSourceDb(), 0);
}

TEST_F(SessionTest, MarkingKeepsOneRowPerTableWithItsLatestState) {
  MarkTableExported(u"chat_msg");
  MarkTableExported(u"chat_msg", kLedgerFailed);
  MarkTableExported(u"it's", kLedgerCopied);
  CloseSourceDb();
  EXPECT_EQ(source("select id, table_name, state from export_info order by id"),
            (std::vector<Row>{{"1", "chat_msg", "2"}, {"2", "it's", "1"}}));
}

TEST_F(SessionTest, AnyNonzeroStateCountsAsExported) {
  ASSERT_EQ(OpenSourceDb(), 1);
  execSource("insert into export_info(table_name, state) values('a', 0), ('b', 1), ('c', 2);");
  EXPECT_EQ(IsTableExported(u"a"), 0);
  EXPECT_EQ(IsTableExported(u"b"), 1);
  EXPECT_EQ(IsTableExported(u"c"), 1);
  EXPECT_EQ(IsTableExported(u"absent"), 0);
  EXPECT_EQ(IsTableExported(u"' or 1=1 --"), 0);
}

TEST_F(SessionTest, NothingIsLeftOnlyWhenEveryTableHasAState) {
  EXPECT_EQ(HasExportedTables(), 0);  // no ledger rows
  MarkTableExported(u"chat_msg");
  EXPECT_EQ(HasExportedTables(), 0);  // an interrupted run resumes
  markAll(kLedgerNotDone);
  EXPECT_EQ(HasExportedTables(), 0);  // all-zero ledger
  markAll(kLedgerFailed);
  MarkTableExported(u"last_session", kLedgerCopied);
  EXPECT_EQ(HasExportedTables(), 1);
  MarkTableExported(u"auditing_event", kLedgerNotDone);
  EXPECT_EQ(HasExportedTables(), 0);
}

TEST_F(SessionTest, MaxIdReadsSixtyFourBits) {
  ASSERT_EQ(OpenTargetDb(), 1);
  std::int64_t maxId = -1;
  EXPECT_EQ(QueryMaxId(u"chat_msg", maxId), 0);
  EXPECT_EQ(maxId, 0);
  execTarget("insert into chat_msg(id) values(7), (4294967301);");
  EXPECT_EQ(QueryMaxId(u"chat_msg", maxId), 0);
  EXPECT_EQ(maxId, 4294967301);
  EXPECT_EQ(QueryMaxId(u"no_such_table", maxId), -1);
  EXPECT_EQ(maxId, 0);
  CloseTargetDb();
  EXPECT_EQ(QueryMaxId(u"chat_msg", maxId), -1);
}

}  // namespace
