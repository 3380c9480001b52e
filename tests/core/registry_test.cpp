#include "import/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_services.h"
#include "import/session.h"
#include "platform/WinUser.h"
#include "tests/support/test_db.h"

namespace {

struct Progress {
  WPARAM wParam;
  const ImportTableEntry* entry;
};
std::vector<Progress> progress;

LRESULT CALLBACK RecordProgress(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_IMPORT_PROGRESS) {
    progress.push_back({wParam, reinterpret_cast<const ImportTableEntry*>(lParam)});
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class RunImportTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    CreateBundledDatabases();
    static const bool registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = RecordProgress;
      windowClass.lpszClassName = u"RunImportTestWindow";
      return RegisterClassW(&windowClass) != 0;
    }();
    ASSERT_TRUE(registered);
    window_ = CreateWindowExW(0, u"RunImportTestWindow", u"", 0, 0, 0, 0, 0, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    progress.clear();
    EDMA_GetCurrentUser(CurrentUser);  // the dialog does this before the run
  }
  void TearDown() override {
    DestroyWindow(window_);
    CurrentUser = nullptr;
    ImportFixture::TearDown();
  }
  std::vector<Row> ledger() {
    return source("select table_name, state from export_info order by table_name");
  }
  HWND window_ = nullptr;
};

TEST_F(RunImportTest, EveryRowIsReportedInOrderAndLedgerTellsCopiedFromFailed) {
  execSource("insert into chat_msg(type, u_from, u_to, msg) values(0, 'me', 'you', 'hi');"
             "drop table sms_msg;");
  RunImport(window_);

  ASSERT_EQ(progress.size(), 42u);
  for (int i = 0; i < kImportTableCount; ++i) {
    EXPECT_EQ(progress[i].wParam, 1u);
    EXPECT_EQ(progress[i].entry, &kImportTables[i]);
  }
  EXPECT_EQ(std::u16string(kImportTables[40].name), u"last_msg");
  EXPECT_EQ(std::u16string(kImportTables[41].name), u"last_session");
  EXPECT_EQ(SourceDb, nullptr);  // the run closes both databases
  EXPECT_EQ(TargetDb, nullptr);

  const std::vector<Row> states = ledger();
  ASSERT_EQ(states.size(), 42u);
  for (const Row& row : states) EXPECT_EQ(row[1], row[0] == "sms_msg" ? "2" : "1") << row[0];
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
}

TEST_F(RunImportTest, TablesInTheLedgerAreNotCopiedAgain) {
  execSource("insert into chat_msg(type, u_from, u_to, msg) values(0, 'me', 'you', 'hi');");
  ASSERT_EQ(OpenSourceDb(), 1);
  MarkTableExported(u"chat_msg", kLedgerFailed);
  CloseSourceDb();
  RunImport(window_);
  EXPECT_EQ(progress.size(), 42u);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 0);
  EXPECT_EQ(QueryNumber(sourcePath(), "select state from export_info where table_name='chat_msg'"), 2);

  progress.clear();
  RunImport(window_);  // a second run finds every table done
  EXPECT_EQ(progress.size(), 42u);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), 0);
}

}  // namespace
