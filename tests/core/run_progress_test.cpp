// Row progress: what the worker publishes while a table is copied and the
// text the dialog shows from it.
#include "import/run_progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "import/run_rows.h"
#include "import/session.h"
#include "import/table_copy.h"
#include "tests/support/test_db.h"

namespace {

TEST(RowProgressText, ShowsTheTablesRowsAndTheRunsTimeLeft) {
  const struct {
    RowProgress progress;
    const char* expected;
  } kCases[] = {
      {{0, 0, 500, 1000, 10}, ""},                                  // between tables
      {{0, 4000, 0, 10000, 0.5}, "0/4000 rows"},                    // nothing done: no estimate
      {{1000, 4000, 1000, 10000, 2}, "1000/4000 rows, 0:18 left"},  // 9000 rows at 500 a second
      {{4000, 4000, 10000, 10000, 30}, "4000/4000 rows, 0:00 left"},
      {{100, 200, 100, 200000, 1}, "100/200 rows, 33:19 left"},
      {{10, 200, 10, 200000, 1}, "10/200 rows, 5:33:19 left"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Utf16ToUtf8(RowProgressText(c.progress)), c.expected) << c.expected;
}

TEST(RowProgressCounters, TablesAddUpToTheRun) {
  StartRunProgress(1000);
  StartTableProgress(400);
  PublishTableProgress(100);
  RowProgress now = CurrentRowProgress();
  EXPECT_EQ(now.tableDone, 100);
  EXPECT_EQ(now.tableRows, 400);
  EXPECT_EQ(now.runDone, 100);
  EXPECT_EQ(now.runRows, 1000);
  // More rows than the estimate (rows beyond the largest rowid cannot be,
  // but a table may grow): never shown beyond the table's end.
  PublishTableProgress(450);
  EXPECT_EQ(CurrentRowProgress().tableDone, 400);
  FinishTableProgress();
  now = CurrentRowProgress();
  EXPECT_EQ(now.tableRows, 0);
  EXPECT_EQ(now.runDone, 400);
  // The next table starts from nothing, not from the rows the last one published.
  StartTableProgress(600);
  now = CurrentRowProgress();
  EXPECT_EQ(now.tableDone, 0);
  EXPECT_EQ(now.runDone, 400);
  PublishTableProgress(300);
  EXPECT_EQ(CurrentRowProgress().runDone, 700);
  FinishTableProgress();
}

class CopyProgressTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    CreateDatabases("create table t(id INTEGER PRIMARY KEY, v);", "create table t(v);");
  }
};

// What the progress said each time the new table received a row (a
// trigger calls it on the worker, as the row is written), without repeats.
void NoteProgressAsWritten(sqlite3_context* context, int, sqlite3_value**) {
  auto* seen = static_cast<std::vector<long long>*>(sqlite3_user_data(context));
  const RowProgress now = CurrentRowProgress();
  if (seen->empty() || seen->back() != now.tableDone) seen->push_back(now.tableDone);
  EXPECT_EQ(now.tableRows, 8300);
  sqlite3_result_null(context);
}

// The copy publishes its rows every few thousand rows written, not per row;
// the table's ids have a gap, so its size is counted, not taken from its ids.
TEST_F(CopyProgressTest, RowsArePublishedInStepsWhileTheTableIsCopied) {
  execSource("with recursive n(i) as (select 1 union all select i + 1 from n where i < 9000) "
             "insert into t(v) select i from n;"
             "delete from t where id between 8001 and 8700;");  // 8300 rows, largest rowid 9000
  execTarget("create trigger noted after insert on t begin select note_progress(); end;");
  std::vector<long long> seen;
  ASSERT_EQ(OpenTargetDb(), 1);
  sqlite3* target = static_cast<CSQLite3DB*>(TargetDb)->handle();
  ASSERT_EQ(sqlite3_create_function(target, "note_progress", 0, SQLITE_UTF8, &seen, NoteProgressAsWritten, nullptr,
                                    nullptr),
            SQLITE_OK);
  StartRunProgress(9000);
  const TableCopySpec spec{u"select * from t", u"insert into t(v) values(?)"};
  ASSERT_EQ(CopyTable(spec,
                      [](TableCopy& copy) {
                        copy.insert().int64(copy.row().int64(u"v"));
                        copy.insert().run();
                      }),
            0);
  EXPECT_EQ(seen, (std::vector<long long>{0, kRowsPerProgressStep, 2 * kRowsPerProgressStep}));
  const RowProgress after = CurrentRowProgress();
  EXPECT_EQ(after.tableRows, 0);
  EXPECT_EQ(after.runDone, 8300);
  EXPECT_EQ(RowProgressText(after), u"");
}

}  // namespace

namespace {

// The rows of an old table as the progress takes them: its ids where they
// are dense, else a count; never more than the table holds.
TEST_F(CopyProgressTest, OldTableRowsAreCountedWhereIdsHaveGaps) {
  const struct {
    const char* name;
    const char* rows;  // SQL that fills t
    long long expected;
  } kCases[] = {
      {"empty", "", 0},
      {"dense from 1", "insert into t(id) select i from numbers where i <= 5000;", 5000},
      {"dense from far below zero", "insert into t(id) select i - 4000000000000 from numbers where i <= 1000;", 1000},
      {"dense at the largest ids", "insert into t(id) select 9223372036854775807 - i + 1 from numbers where i <= 808;", 808},
      {"a few far apart", "insert into t(id) select i from numbers where i <= 100; insert into t(id) values(1000000000000);",
       101},
      {"wider than 64 bits", "insert into t(id) values(-9223372036854775808), (0), (9223372036854775807);", 3},
      {"deleted stretch",
       "insert into t(id) select i from numbers where i <= 9000; delete from t where id between 8001 and 8700;", 8300},
  };
  execSource("create table numbers(i INTEGER PRIMARY KEY);"
             "with recursive n(i) as (select 1 union all select i + 1 from n where i < 9000) "
             "insert into numbers select i from n;");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CloseSourceDb();
    execSource(std::string("delete from t;") + c.rows);
    EXPECT_EQ(OldTableRows(u"t"), c.expected);
  }
  EXPECT_EQ(OldTableRows(u"missing"), 0);
}

}  // namespace

namespace {

// Two message tables whose ids reach the largest 64-bit value: their largest
// ids would overflow a 64-bit sum; the run plans the rows they hold.
class RunRowsTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    CreateDatabases("create table chat_msg(id INTEGER PRIMARY KEY, msg);"
                    "create table group_msg(id INTEGER PRIMARY KEY, msg);"
                    "insert into chat_msg(id) values(1), (9223372036854775807);"
                    "insert into group_msg(id) values(5), (9223372036854775806), (9223372036854775807);",
                    "create table chat_msg(id INTEGER PRIMARY KEY, msg);");
  }
};

TEST_F(RunRowsTest, RunRowsAreTheTablesRowsWhateverTheirIds) {
  BeginRunRowProgress({});
  EXPECT_EQ(CurrentRowProgress().runRows, 5);
  // Each table's copy takes the rows the run planned for it, once.
  EXPECT_EQ(TakePlannedTableRows(u"chat_msg"), 2);
  EXPECT_EQ(TakePlannedTableRows(u"chat_msg"), -1);
  EXPECT_EQ(TakePlannedTableRows(u"group_msg"), 3);
}

TEST(RowProgressCounters, SumsStopAtTheLargestValue) {
  constexpr std::int64_t kLargest = 9223372036854775807;
  StartRunProgress(kLargest);
  StartTableProgress(kLargest - 1);
  FinishTableProgress();
  StartTableProgress(kLargest);
  PublishTableProgress(kLargest);
  EXPECT_EQ(CurrentRowProgress().runDone, kLargest);
  FinishTableProgress();
  EXPECT_EQ(CurrentRowProgress().runDone, kLargest);
}

}  // namespace
