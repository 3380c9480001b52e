// The export's gate and its whole road: dialog, run, re-read request.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "host/LedgerlineApp.h"
#include "host/ledgerline_export.h"
#include "host_test_support.h"
#include "hostapi/host_services.h"
#include "import/fault_point.h"
#include "import/registry.h"
#include "import/session.h"
#include "platform/ImportLock.h"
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
constexpr const char* kCreateRecord =
    "create table import_record(table_name TEXT PRIMARY KEY NOT NULL, rows INTEGER NOT NULL DEFAULT 0);";
constexpr const char* kCreateLedger =
    "create table export_info(id INTEGER PRIMARY KEY, table_name CHAR(255) NOT NULL DEFAULT \"\", "
    "state INT NOT NULL DEFAULT 0, UNIQUE(table_name));";

// The import lock held by another process (a forked child) while it lives.
class OtherProcessLock {
 public:
  explicit OtherProcessLock(const std::string& path) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) std::abort();
    child_ = fork();
    if (child_ == 0) {
      ImportLock lock;
      const char taken = lock.take(Utf8ToUtf16(path)) == ImportLockResult::kTaken ? 'L' : 'F';
      char byte = 0;
      if (write(ready_[1], &taken, 1) != 1 || read(release_[0], &byte, 1) < 0) _exit(2);
      _exit(0);
    }
    char byte = 0;
    holding_ = read(ready_[0], &byte, 1) == 1 && byte == 'L';
  }
  ~OtherProcessLock() {
    const char byte = 'R';
    if (write(release_[1], &byte, 1) != 1) kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    for (int fd : {ready_[0], ready_[1], release_[0], release_[1]}) close(fd);
  }
  bool holding() const { return holding_; }

 private:
  int ready_[2];
  int release_[2];
  pid_t child_ = -1;
  bool holding_ = false;
};

// Another program's write transaction on a file (begin: "immediate" keeps
// other writers out, "exclusive" readers too), held from construction until
// holdMs later (on a thread of its own); SQLite makes every other connection,
// also in this process, wait for it.
class BriefWriter {
 public:
  BriefWriter(const std::string& path, const char* begin, int holdMs) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
    const std::string key = ImportPassphrase();
    sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
    const std::string sql = std::string("begin ") + begin + "; create table brief_writer(x)";
    holding_ = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    releaser_ = std::thread([this, holdMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
      sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
    });
  }
  ~BriefWriter() {
    if (releaser_.joinable()) releaser_.join();
    sqlite3_close(db_);
  }
  bool holding() const { return holding_; }

 private:
  sqlite3* db_ = nullptr;
  bool holding_ = false;
  std::thread releaser_;
};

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

  // A fresh host and a fresh pair of bundled files, for each case of a table.
  void StartAfresh() {
    fake_host::Reset();
    fake_host::SetUserDir(dir_.path());
    fake_host::SetModuleRes(ResourceModuleHandle(kHostResources));
    std::filesystem::remove(sourcePath());
    std::filesystem::remove(targetPath());
    CreateBundledDatabases();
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
    for (const ImportTableEntry& entry : kImportTables)
      sql += "insert into export_info(table_name, state) values('" + Utf16ToUtf8(entry.name) + "', " +
             std::to_string(state) + ");";
    execSource(sql);
  }
  // The new file's record of every registry table but the one named.
  void writeRecord(const std::string& except = "") {
    std::string sql = kCreateRecord;
    for (const ImportTableEntry& entry : kImportTables)
      if (Utf16ToUtf8(entry.name) != except)
        sql += "insert into import_record values('" + Utf16ToUtf8(entry.name) + "', 0);";
    execTarget(sql);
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

// The gate runs on the host's UI thread: a locked file is waited for only the
// start timeout, far below the busy timeout (unset here: a minute), and the
// call then imports nothing; the next call does.
TEST_F(EntryTest, AFileLockedAtTheStartIsWaitedForOnlyBriefly) {
  CreateBundledDatabases();
  execSource(kOneChatRow);
  setenv("LEDGERLINE_START_TIMEOUT_MS", "0", 1);
  for (const std::string& file : {sourcePath(), targetPath()}) {
    SCOPED_TRACE(file);
    BriefWriter other(file, "exclusive", 3000);
    ASSERT_TRUE(other.holding());
    CallEntry();
    EXPECT_EQ(dialogsShown(), 0);
  }
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 0);
  unsetenv("LEDGERLINE_START_TIMEOUT_MS");
  CallEntry();
  EXPECT_EQ(dialogsShown(), 1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
}

// The worker is no UI thread: it waits the full busy timeout, also when the
// start timeout is none at all.
std::unique_ptr<BriefWriter> writerDuringTheRun;
std::string ledgerFileOfTheRun;

void LockTheLedgerAfterTheFirstTable(ImportFaultPoint point, const char16_t*) {
  if (point == ImportFaultPoint::kTableCommitted && writerDuringTheRun == nullptr)
    writerDuringTheRun = std::make_unique<BriefWriter>(ledgerFileOfTheRun, "immediate", 500);
}

TEST_F(EntryTest, TheWorkerWaitsTheBusyTimeoutNotTheStartTimeout) {
  CreateBundledDatabases();
  execSource(kOneChatRow);
  setenv("LEDGERLINE_START_TIMEOUT_MS", "0", 1);
  ledgerFileOfTheRun = sourcePath();
  ImportFaultHookForTests = LockTheLedgerAfterTheFirstTable;
  CallEntry();
  ImportFaultHookForTests = nullptr;
  unsetenv("LEDGERLINE_START_TIMEOUT_MS");
  ASSERT_NE(writerDuringTheRun, nullptr);
  EXPECT_TRUE(writerDuringTheRun->holding());
  writerDuringTheRun.reset();
  EXPECT_EQ(ledgerRows("state = 1"), kImportTableCount);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
}

TEST_F(EntryTest, PartialLedgerResumesWithTheTablesNotDone) {
  CreateBundledDatabases();
  execSource(kCreateLedger);
  execSource("insert into export_info(table_name, state) values('chat_msg', 1);");
  execTarget(std::string(kCreateRecord) + "insert into import_record values('chat_msg', 0);");
  execSource(kOneChatRow);
  execSource(kOneGroupRow);
  CallEntry();
  EXPECT_EQ(dialogsShown(), 1);
  EXPECT_EQ(fake_host::ReReadCalls(), 1);
  EXPECT_EQ(ledgerRows("state = 1"), kImportTableCount);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 0);  // done before: not copied again
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_msg"), 1);
  // The host hears what this call did with each table.
  const std::map<std::string, int> outcomes = fake_host::TableOutcomes();
  ASSERT_EQ(outcomes.size(), static_cast<std::size_t>(kImportTableCount));
  for (const auto& [table, outcome] : outcomes) EXPECT_EQ(outcome, table == "chat_msg" ? kTableFoundDone : kTableCopied) << table;
  EXPECT_TRUE(fake_host::ImportErrors().empty());
}

// The gate decides on the ledger once it is in step with the new file.
TEST_F(EntryTest, FullLedgerStopsTheGateOnlyWhenTheNewFileAgrees) {
  struct Case {
    const char* name;
    int state;             // of every ledger row
    const char* target;    // "record", "record but chat_msg", "rows" (no record), "" (empty, no record)
    bool runs;
  };
  const Case cases[] = {
      {"copied and recorded", 1, "record", false},
      {"copied, file filled before records were kept", 1, "rows", false},
      {"failed", 2, "record but chat_msg", true},
      {"copied, new file empty", 1, "", true},
      {"copied, record lacks chat_msg", 1, "record but chat_msg", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    writeLedger(c.state);
    const std::string target = c.target;
    if (target == "record") writeRecord();
    if (target == "record but chat_msg") writeRecord("chat_msg");
    if (target == "rows") execTarget("insert into group_msg(id, msg) values(1, 'earlier');");
    execSource(kOneChatRow);
    CallEntry();
    EXPECT_EQ(dialogsShown(), c.runs ? 1 : 0);
    EXPECT_EQ(fake_host::ReReadCalls(), c.runs ? 1 : 0);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), c.runs ? 1 : 0);
    EXPECT_EQ(ledgerRows("state = 1"), kImportTableCount);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from import_record"), kImportTableCount);
  }
}

// Another import of the same directory holds the lock (another process), or
// the lock cannot be taken at all: the call does nothing, not even open.
TEST_F(EntryTest, CallThatCannotTakeTheImportLockDoesNothing) {
  CreateBundledDatabases();
  execSource(kOneChatRow);
  const std::string lockPath = dir_.file("ledgerline.lock");
  {
    OtherProcessLock other(lockPath);
    ASSERT_TRUE(other.holding());
    CallEntry();
  }
  std::filesystem::remove(lockPath);
  std::filesystem::create_directory(lockPath);  // a lock file that cannot be opened
  CallEntry();
  EXPECT_EQ(dialogsShown(), 0);
  EXPECT_EQ(QueryNumber(sourcePath(), "select count(*) from sqlite_master where name = 'export_info'"), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 0);

  std::filesystem::remove(lockPath);
  CallEntry();  // free again
  EXPECT_EQ(dialogsShown(), 1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(lockPath));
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
  // No template, no dialog and no import, and the host is told why; it is
  // still asked to re-read.
  EXPECT_EQ(fake_host::GetModuleResCalls(), 1);
  EXPECT_EQ(dialogsShown(), 0);
  EXPECT_EQ(fake_host::ImportErrors(),
            std::vector<std::string>{"the progress dialog could not be shown: The specified image file did not "
                                     "contain a resource section. (error 1812)"});
  EXPECT_TRUE(fake_host::TableOutcomes().empty());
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
  EXPECT_EQ(fake_host::ImportErrors().size(), 1u);  // a dialog shown is no error

  // Once kept, the host is not asked again.
  std::filesystem::remove(sourcePath());
  std::filesystem::remove(targetPath());
  CreateBundledDatabases();
  CallEntry();
  EXPECT_EQ(fake_host::GetModuleResCalls(), 2);
  EXPECT_EQ(dialogsShown(), 2);
}

// A window of the host on the UI thread: the progress dialog has no owner,
// so such windows stay usable, and their messages are handled by the dialog's
// modal loop while the first call runs.
constexpr UINT kHostAction = WM_USER + 7;
std::function<void()> hostAction;

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kHostAction && hostAction) hostAction();
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(EntryTest, CallWhileAnotherCallRunsInTheProcessDoesNothingAndReturnsAtOnce) {
  static const bool registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.lpszClassName = u"EntryTestHostWindow";
    return RegisterClassW(&windowClass) != 0;
  }();
  ASSERT_TRUE(registered);
  struct Case {
    const char* what;
    std::function<int()> callAgain;
  };
  const Case cases[] = {
      {"from a host window's message, inside the first call's modal loop", [] { return LLA_ImportMessage(); }},
      {"from another thread",
       [] {
         int result = -1;
         std::thread other([&] { result = LLA_ImportMessage(); });
         other.join();
         return result;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAfresh();
    execSource(kOneChatRow);
    execSource(kOneGroupRow);
    HWND hostWindow = CreateWindowExW(0, u"EntryTestHostWindow", u"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                      nullptr, nullptr);
    ASSERT_NE(hostWindow, nullptr);
    int secondResult = -1, dialogsDuringSecond = -1, reReadsDuringSecond = -1;
    hostAction = [&] {
      secondResult = c.callAgain();
      dialogsDuringSecond = dialogsShown();
      reReadsDuringSecond = fake_host::ReReadCalls();
    };
    // Handled once the first call's dialog runs its loop (its worker has started).
    PostMessageW(hostWindow, kHostAction, 0, 0);
    CallEntry();
    hostAction = nullptr;
    DestroyWindow(hostWindow);

    EXPECT_EQ(secondResult, 0);
    EXPECT_EQ(dialogsDuringSecond, 1) << "the second call came while the first one's dialog ran, and showed none";
    EXPECT_EQ(reReadsDuringSecond, 0) << "the first call was still running";
    // The first call ran whole, as if alone.
    EXPECT_EQ(dialogsShown(), 1);
    EXPECT_EQ(fake_host::ReReadCalls(), 1);
    EXPECT_EQ(ledgerRows("state = 1"), kImportTableCount);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_msg"), 1);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), 2);

    // The first call's end lets the next call in.
    execTarget("delete from import_record where table_name = 'chat_msg'; delete from chat_msg;");
    CallEntry();
    EXPECT_EQ(dialogsShown(), 2);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
  }
}

TEST(ApplicationTest, TheModuleHasItsApplicationObject) {
  const CWinApp* app = AfxGetApp();
  ASSERT_NE(app, nullptr);
  EXPECT_NE(dynamic_cast<const CLedgerlineApp*>(app), nullptr);
  EXPECT_EQ(app->m_pszAppName, nullptr);
}

}  // namespace
