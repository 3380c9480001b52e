#include "import/import_run.h"
#include "import/registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "hostapi/host_services.h"
#include "import/fault_point.h"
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

constexpr const char* kOneChatRow = "insert into chat_msg(type, u_from, u_to, msg) values(0, 'me', 'you', 'hi');";
constexpr const char* kOneGroupRow = "insert into group_msg(group_id, type, u_from, u_tos, msg) values('g', 0, 'me', 'you', 'yo');";

TEST_F(RunImportTest, EveryRowIsReportedInOrderAndLedgerAndRecordTellCopiedFromFailed) {
  execSource(kOneChatRow);
  execSource("drop table sms_msg;");
  RunImport(window_);

  ASSERT_EQ(progress.size(), 42u);
  // Each row comes with what the run did with it.
  for (int i = 0; i < kImportTableCount; ++i) {
    const bool failed = std::u16string(kImportTables[i].name) == u"sms_msg";
    EXPECT_EQ(progress[i].wParam, static_cast<WPARAM>(failed ? kTableFailed : kTableCopied)) << i;
    EXPECT_EQ(progress[i].entry, &kImportTables[i]);
  }
  EXPECT_EQ(std::u16string(kImportTables[40].name), u"last_msg");
  EXPECT_EQ(std::u16string(kImportTables[41].name), u"last_session");
  EXPECT_EQ(SourceDb, nullptr);  // the run closes both databases
  EXPECT_EQ(TargetDb, nullptr);

  const std::vector<Row> states = ledger();
  ASSERT_EQ(states.size(), 42u);
  for (const Row& row : states) EXPECT_EQ(row[1], row[0] == "sms_msg" ? "2" : "1") << row[0];
  EXPECT_EQ(source("select table_name, reason from export_error"),
            (std::vector<Row>{{"sms_msg", "no such table: sms_msg"}}));
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
  // The new file records every table but the failed one, with the rows written.
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from import_record"), 41);
  EXPECT_EQ(target("select table_name, rows from import_record where table_name in ('chat_msg', 'group_msg', "
                   "'msg_index', 'sms_msg') order by table_name"),
            (std::vector<Row>{{"chat_msg", "1"}, {"group_msg", "0"}, {"msg_index", "0"}}));
}

TEST_F(RunImportTest, FailedTablesAreCopiedAgainAndRecordedOnesAreNot) {
  execSource(kOneChatRow);
  execSource(kOneGroupRow);
  // group_msg arrived earlier (its record and row); chat_msg failed.
  execTarget("create table import_record(table_name TEXT PRIMARY KEY NOT NULL, rows INTEGER NOT NULL DEFAULT 0);"
             "insert into import_record values('group_msg', 1);"
             "insert into group_msg(id, msg) values(1, 'earlier');");
  ASSERT_EQ(OpenSourceDb(), 1);
  MarkTableExported(u"chat_msg", kLedgerFailed, u"database or disk is full");
  MarkTableExported(u"group_msg", kLedgerCopied);
  CloseSourceDb();
  RunImport(window_);
  ASSERT_EQ(progress.size(), 42u);
  // The run tells a table it found done from one it copied.
  for (const Progress& row : progress) {
    const std::u16string name = row.entry->name;
    EXPECT_EQ(row.wParam, static_cast<WPARAM>(name == u"group_msg" ? kTableFoundDone : kTableCopied))
        << Utf16ToUtf8(name);
  }
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
  EXPECT_EQ(target("select msg from group_msg"), (std::vector<Row>{{"earlier"}}));
  EXPECT_EQ(QueryNumber(sourcePath(), "select count(*) from export_info where state = 1"), 42);
  EXPECT_EQ(QueryNumber(sourcePath(), "select count(*) from export_error"), 0);

  progress.clear();
  RunImport(window_);  // a second run finds every table done
  EXPECT_EQ(progress.size(), 42u);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), 1);
}

// What a test does at a fault point of the run.
std::function<void(ImportFaultPoint, const std::u16string&)> atFaultPoint;
void CallFaultPoint(ImportFaultPoint point, const char16_t* table) {
  if (atFaultPoint) atFaultPoint(point, table != nullptr ? table : u"");
}

class RunImportFaultTest : public RunImportTest {
 protected:
  void SetUp() override {
    RunImportTest::SetUp();
    ImportFaultHookForTests = CallFaultPoint;
  }
  void TearDown() override {
    ImportFaultHookForTests = nullptr;
    atFaultPoint = nullptr;
    RunImportTest::TearDown();
  }
};

// Another connection holds message.db's write lock past the busy timeout
// from the moment chat_msg committed: its mark cannot be written.
TEST_F(RunImportFaultTest, LedgerThatCannotBeWrittenStopsTheCopyingAndIsRepairedNextTime) {
  execSource(kOneChatRow);
  execSource(kOneGroupRow);
  setenv("LEDGERLINE_BUSY_TIMEOUT_MS", "20", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(sourcePath().c_str(), &other), SQLITE_OK);
  const std::string key = ImportPassphrase();
  sqlite3_key(other, key.data(), static_cast<int>(key.size()));
  atFaultPoint = [other](ImportFaultPoint point, const std::u16string& table) {
    if (point == ImportFaultPoint::kTableCommitted && table == u"chat_msg") {
      ASSERT_EQ(sqlite3_exec(other, "begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
  };
  RunImport(window_);
  sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  unsetenv("LEDGERLINE_BUSY_TIMEOUT_MS");
  atFaultPoint = nullptr;

  EXPECT_EQ(progress.size(), 42u);  // every row is still reported
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_msg"), 0);  // nothing more copied
  EXPECT_EQ(source("select table_name, state from export_info where table_name = 'chat_msg'"),
            (std::vector<Row>{}));

  RunImport(window_);  // the record says chat_msg arrived: not copied twice
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_msg"), 1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), 2);
  EXPECT_EQ(QueryNumber(sourcePath(), "select count(*) from export_info where state = 1"), 42);
}

TEST_F(RunImportFaultTest, StopRequestEndsTheRunAfterTheTableInProgress) {
  execSource(kOneChatRow);
  execSource(kOneGroupRow);
  std::atomic<bool> stop{false};
  atFaultPoint = [&stop](ImportFaultPoint point, const std::u16string& table) {
    if (point == ImportFaultPoint::kRowsWritten && table == u"chat_msg") stop = true;
  };
  RunImport(window_, &stop);
  EXPECT_EQ(progress.size(), 42u);
  // chat_msg, in progress when asked, was finished and marked; nothing after it ran.
  EXPECT_EQ(ledger(), (std::vector<Row>{{"auditing_event", "1"}, {"chat_msg", "1"}}));
  EXPECT_EQ(target("select table_name from import_record order by table_name"),
            (std::vector<Row>{{"auditing_event"}, {"chat_msg"}}));
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_msg"), 0);
}

// During the run each file keeps its journal between commits (a header of
// zeros, no transaction in it); none is left once the run ends, and a file
// in a journal mode of the host's own is left in it.
TEST_F(RunImportFaultTest, JournalsKeptDuringTheRunAreGoneAfterIt) {
  execSource(kOneChatRow);
  execSource(kOneGroupRow);
  const std::string keptJournal = targetPath() + "-journal";
  bool keptDuringTheRun = false;
  atFaultPoint = [&](ImportFaultPoint point, const std::u16string& table) {
    if (point == ImportFaultPoint::kTableCommitted && table == u"chat_msg")
      keptDuringTheRun = std::filesystem::exists(keptJournal);
  };
  RunImport(window_);
  EXPECT_TRUE(keptDuringTheRun);
  EXPECT_FALSE(std::filesystem::exists(keptJournal));
  EXPECT_FALSE(std::filesystem::exists(sourcePath() + "-journal"));
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_msg"), 1);

  // A new file the host keeps in another mode (here: a journal truncated,
  // not deleted) is copied into in that mode; nothing switches it.
  execTarget("delete from import_record; delete from chat_msg; delete from group_msg; delete from msg_index;");
  execSource("delete from export_info;");
  sqlite3* host = nullptr;
  ASSERT_EQ(sqlite3_open(targetPath().c_str(), &host), SQLITE_OK);
  const std::string key = ImportPassphrase();
  sqlite3_key(host, key.data(), static_cast<int>(key.size()));
  ASSERT_EQ(sqlite3_exec(host, "pragma journal_mode = wal;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(host);
  RunImport(window_);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_msg"), 1);
  EXPECT_EQ(target("pragma journal_mode"), (std::vector<Row>{{"wal"}}));
}

// Asked while chat_msg's first rows are still being read (more of them than
// one batch): the whole table is copied and marked, and nothing after it.
TEST_F(RunImportFaultTest, StopRequestWhileTheTableIsReadFinishesTheTable) {
  execSource("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
             "insert into chat_msg(type, u_from, u_to, msg) select 0, 'me', 'you', 'hi ' || i from n;");
  execSource(kOneGroupRow);
  std::atomic<bool> stop{false};
  atFaultPoint = [&stop](ImportFaultPoint point, const std::u16string& table) {
    if (point == ImportFaultPoint::kOldRowsRead && table == u"chat_msg") stop = true;
  };
  RunImport(window_, &stop);
  EXPECT_EQ(progress.size(), 42u);
  EXPECT_EQ(ledger(), (std::vector<Row>{{"auditing_event", "1"}, {"chat_msg", "1"}}));
  EXPECT_EQ(target("select table_name, rows from import_record order by table_name"),
            (std::vector<Row>{{"auditing_event", "0"}, {"chat_msg", "3000"}}));
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 3000);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_msg"), 0);
}

// A ledger out of step that cannot be written: nothing may be copied, and
// the tables not done say why.
TEST_F(RunImportTest, LedgerOutOfStepThatCannotBeWrittenCopiesNothing) {
  execSource(kOneChatRow);
  execTarget("create table import_record(table_name TEXT PRIMARY KEY NOT NULL, rows INTEGER NOT NULL DEFAULT 0);"
             "insert into import_record values('auditing_event', 0);");
  ASSERT_EQ(OpenSourceDb(), 1);
  CloseSourceDb();
  setenv("LEDGERLINE_BUSY_TIMEOUT_MS", "20", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(sourcePath().c_str(), &other), SQLITE_OK);
  const std::string key = ImportPassphrase();
  sqlite3_key(other, key.data(), static_cast<int>(key.size()));
  ASSERT_EQ(sqlite3_exec(other, "begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK);
  RunImport(window_);
  sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  unsetenv("LEDGERLINE_BUSY_TIMEOUT_MS");
  EXPECT_EQ(progress.size(), 42u);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 0);
  EXPECT_EQ(QueryNumber(sourcePath(), "select count(*) from export_info"), 0);
}

}  // namespace

namespace {

// Another connection on one of the files, keyed like the module's.
sqlite3* OpenOther(const std::string& path) {
  sqlite3* other = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  const std::string key = ImportPassphrase();
  sqlite3_key(other, key.data(), static_cast<int>(key.size()));
  return other;
}

// The record is written in the rows' own transaction: when it cannot be
// written, the table fails and none of its rows (nor index rows) stay.
TEST_F(RunImportTest, RecordThatCannotBeWrittenFailsTheTableWithNoneOfItsRows) {
  execSource(kOneChatRow);
  execSource(kOneGroupRow);
  execTarget("create table import_record(table_name TEXT PRIMARY KEY NOT NULL, rows INTEGER NOT NULL DEFAULT 0);"
             "create trigger no_chat before insert on import_record when new.table_name = 'chat_msg' "
             "begin select raise(abort, 'no record for chat_msg'); end;");
  RunImport(window_);
  EXPECT_EQ(source("select state from export_info where table_name = 'chat_msg'"), (std::vector<Row>{{"2"}}));
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index where msg = 'hi'"), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_msg"), 1);
  EXPECT_EQ(QueryNumber(sourcePath(), "select count(*) from export_info where state = 1"), 41);
}

// A new file locked by another program past the busy timeout: the first
// table that meets the lock fails and names the file; the call ends there,
// and the tables after it stay not done instead of each waiting as long.
TEST_F(RunImportTest, LockedNewFileEndsTheCallAtTheFirstTable) {
  execSource(kOneChatRow);
  setenv("LEDGERLINE_BUSY_TIMEOUT_MS", "20", 1);
  sqlite3* other = OpenOther(targetPath());
  ASSERT_EQ(sqlite3_exec(other, "begin immediate; create table other_program(x);", nullptr, nullptr, nullptr),
            SQLITE_OK);
  RunImport(window_);
  sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  unsetenv("LEDGERLINE_BUSY_TIMEOUT_MS");

  EXPECT_EQ(progress.size(), 42u);  // every row is still reported
  EXPECT_EQ(ledger(), (std::vector<Row>{{"auditing_event", "2"}}));
  EXPECT_EQ(source("select reason from export_error"),
            (std::vector<Row>{{"message.2.db is locked by another program"}}));
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 0);

  RunImport(window_);  // the lock gone, one call completes
  EXPECT_EQ(QueryNumber(sourcePath(), "select count(*) from export_info where state = 1"), 42);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 1);
}

// The client itself may write the new file during a run. The run keeps the
// ids it asked for only while no other connection changed the file: a row
// written in between moves the next ids past it, so no row of the run is
// refused as a duplicate of it.
TEST_F(RunImportFaultTest, IdsWrittenByAnotherConnectionBetweenTablesAreNotHandedOutAgain) {
  execSource(kOneChatRow);
  execSource(kOneGroupRow);
  execSource("insert into muc_msg(room_id, type, u_from, msg) values('r', 0, 'me', 'yo');");
  sqlite3* other = OpenOther(targetPath());
  atFaultPoint = [other](ImportFaultPoint point, const std::u16string& table) {
    if (point != ImportFaultPoint::kTableCommitted || table != u"chat_msg") return;
    ASSERT_EQ(sqlite3_exec(other,
                           "insert into msg_index(id, msg) select max(id) + 1, 'client' from msg_index;"
                           "insert into group_msg(id, msg) values(1, 'client');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  };
  RunImport(window_);
  sqlite3_close(other);
  EXPECT_EQ(target("select id, msg from msg_index order by id"),
            (std::vector<Row>{{"1", "hi"}, {"2", "client"}, {"3", "yo"}, {"4", "yo"}}));
  EXPECT_EQ(target("select id, msg from group_msg order by id"), (std::vector<Row>{{"1", "client"}, {"2", "yo"}}));
}

}  // namespace
