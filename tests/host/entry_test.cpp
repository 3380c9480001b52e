// The export's gate and its whole road: dialog, run, re-read request.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/LedgerlineApp.h"
#include "host/ledgerline_export.h"
#include "host_test_support.h"
#include "import/registry.h"
#include "import/session.h"
#include "schema/schema_text.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_db.h"

namespace {

constexpr const char* kOneChatRow =
    "insert into chat_msg(type, act, u_from, u_to, mtime, face, msg) "
    "values(0, 0, 'me', 'you', '2013-05-01 10:20:30', 0, 'it''s here');";
constexpr const char* kOneGroupRow =
    "insert into group_msg(group_id, type, u_from, u_tos, mtime, face, msg) "
    "values('g1', 0, 'me', 'you', '2013-05-01 10:20:30', 0, 'hello');";
constexpr const char* kCreateLedger =
    "create table export_info(id INTEGER PRIMARY KEY, table_name CHAR(255) NOT NULL DEFAULT \"\", "
    "state INT NOT NULL DEFAULT 0, UNIQUE(table_name));";

class EntryTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    ForgetResources();
    fake_host::SetModuleRes(ResourceModuleHandle(kHostResources));
  }
  void TearDown() override {
    ForgetResources();
    ImportFixture::TearDown();
  }
  static void ForgetResources() {
    ResourceModule = nullptr;
    AfxSetResourceHandle(AfxGetInstanceHandle());
  }

  // One call of the export: always 0, and both connections closed after it.
  void CallEntry() {
    HangGuard guard("LLA_ImportMessage");
    EXPECT_EQ(LLA_ImportMessage(), 0);
    EXPECT_EQ(SourceDb, nullptr);
    EXPECT_EQ(TargetDb, nullptr);
  }
  // The dialog fetches the current user when it opens: that tells it was shown.
  int dialogsShown() const { return fake_host::GetCurrentUserCalls(); }
  long long ledgerRows(const char* where = "1") {
    return QueryNumber(sourcePath(), std::string("select count(*) from export_info where ") + where);
  }
  // A ledger row of that state for every registry table.
  void writeLedger(int state) {
    std::string sql = kCreateLedger;
    for (const ImportTableEntry& entry : kImportTables) {
      std::string name;
      for (char16_t c : std::u16string(entry.name)) name += static_cast<char>(c);
      sql += "insert into export_info(table_name, state) values('" + name + "', " + std::to_string(state) + ");";
    }
    execSource(sql);
  }
};

TEST_F(EntryTest, NoOldFileMeansNothingAtAll) {
  CallEntry();
  EXPECT_EQ(dialogsShown(), 0);
  EXPECT_EQ(fake_host::GetModuleResCalls(), 0);
  EXPECT_EQ(fake_host::ReReadCalls(), 0);
  EXPECT_FALSE(std::filesystem::exists(sourcePath()));
}

TEST_F(EntryTest, NoUserDirectoryMeansNothingAtAll) {
  CreateBundledDatabases();
  fake_host::SetUserDir("");
  CallEntry();
  EXPECT_EQ(dialogsShown(), 0);
  EXPECT_EQ(fake_host::ReReadCalls(), 0);
}

TEST_F(EntryTest, NoNewFileLeavesAnEmptyLedgerAndNoDialog) {
  execSource(OldSchemaSql());
  CallEntry();
  EXPECT_EQ(dialogsShown(), 0);
  EXPECT_EQ(fake_host::ReReadCalls(), 0);
  EXPECT_FALSE(std::filesystem::exists(targetPath()));
  EXPECT_EQ(ledgerRows(), 0);
}

TEST_F(EntryTest, EmptyLedgerRunsEveryTableOnceThenTheHostReReads) {
  CreateBundledDatabases();
  execSource(kOneChatRow);
  execSource(kOneGroupRow);
  CallEntry();
  EXPECT_EQ(dialogsShown(), 1);
  EXPECT_EQ(fake_host::ReReadCalls(), 1);
  EXPECT_EQ(ledgerRows("state <> 0"), kImportTableCount);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_msg"), 1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), 2);
}

TEST_F(EntryTest, LedgerRowsOfStateZeroCountAsNotDone) {
  CreateBundledDatabases();
  writeLedger(0);
  execSource(kOneChatRow);
  CallEntry();
  EXPECT_EQ(dialogsShown(), 1);
  EXPECT_EQ(ledgerRows("state <> 0"), kImportTableCount);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
}

TEST_F(EntryTest, PartialLedgerResumesWithTheTablesNotDone) {
  CreateBundledDatabases();
  execSource(kCreateLedger);
  execSource("insert into export_info(table_name, state) values('chat_msg', 1);");
  execSource(kOneChatRow);
  execSource(kOneGroupRow);
  CallEntry();
  EXPECT_EQ(dialogsShown(), 1);
  EXPECT_EQ(fake_host::ReReadCalls(), 1);
  EXPECT_EQ(ledgerRows("state <> 0"), kImportTableCount);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 0);  // done before: not copied again
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_msg"), 1);
}

TEST_F(EntryTest, FullLedgerStopsTheGate) {
  for (int state : {1, 2}) {
    SCOPED_TRACE(state);
    std::filesystem::remove(sourcePath());
    std::filesystem::remove(targetPath());
    CreateBundledDatabases();
    writeLedger(state);
    execSource(kOneChatRow);
    CallEntry();
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_EQ(fake_host::ReReadCalls(), 0);
    EXPECT_EQ(fake_host::GetModuleResCalls(), 0);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 0);
  }
}

TEST_F(EntryTest, SecondCallAfterAFullRunStops) {
  CreateBundledDatabases();
  execSource(kOneChatRow);
  CallEntry();
  CallEntry();
  EXPECT_EQ(dialogsShown(), 1);
  EXPECT_EQ(fake_host::ReReadCalls(), 1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
}

TEST_F(EntryTest, ResourceModuleIsAskedForUntilTheHostHasOne) {
  CreateBundledDatabases();
  fake_host::SetModuleRes(nullptr);
  CallEntry();
  // No template, no dialog and no import; the host is still asked to re-read.
  EXPECT_EQ(fake_host::GetModuleResCalls(), 1);
  EXPECT_EQ(dialogsShown(), 0);
  EXPECT_EQ(fake_host::ReReadCalls(), 1);
  EXPECT_EQ(ledgerRows(), 0);
  EXPECT_EQ(ResourceModule, nullptr);

  fake_host::SetModuleRes(ResourceModuleHandle(kHostResources));
  CallEntry();
  EXPECT_EQ(fake_host::GetModuleResCalls(), 2);
  EXPECT_EQ(dialogsShown(), 1);
  EXPECT_EQ(fake_host::ReReadCalls(), 2);
  EXPECT_EQ(ledgerRows("state <> 0"), kImportTableCount);
  EXPECT_EQ(ResourceModule, ResourceModuleHandle(kHostResources));
  EXPECT_EQ(AfxGetResourceHandle(), ResourceModuleHandle(kHostResources));

  // Once kept, the host is not asked again.
  std::filesystem::remove(sourcePath());
  std::filesystem::remove(targetPath());
  CreateBundledDatabases();
  CallEntry();
  EXPECT_EQ(fake_host::GetModuleResCalls(), 2);
  EXPECT_EQ(dialogsShown(), 2);
}

TEST(ApplicationTest, TheModuleHasItsApplicationObject) {
  const CWinApp* app = AfxGetApp();
  ASSERT_NE(app, nullptr);
  EXPECT_NE(dynamic_cast<const CLedgerlineApp*>(app), nullptr);
  EXPECT_EQ(app->m_pszAppName, nullptr);
}

}  // namespace
