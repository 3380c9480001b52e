// Row progress: what the worker publishes while a table is copied and the
// text the dialog shows from it.
#include "import/run_progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/Extend/SQLite3Utils/Utf16.h"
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

// The copy publishes its rows every few thousand rows, not per row, and
// takes the old table's size from its largest rowid.
TEST_F(CopyProgressTest, RowsArePublishedInStepsWhileTheTableIsCopied) {
  execSource("with recursive n(i) as (select 1 union all select i + 1 from n where i < 9000) "
             "insert into t(v) select i from n;"
             "delete from t where id between 8001 and 8700;");  // 8300 rows, largest rowid 9000
  StartRunProgress(9000);
  std::vector<long long> seen;
  const TableCopySpec spec{u"select * from t", u"insert into t values(?)"};
  ASSERT_EQ(CopyTable(spec,
                      [&seen](TableCopy& copy) {
                        const RowProgress now = CurrentRowProgress();
                        if (seen.empty() || seen.back() != now.tableDone) seen.push_back(now.tableDone);
                        EXPECT_EQ(now.tableRows, 9000);
                        copy.insert().int64(copy.row().int64(u"v"));
                        copy.insert().run();
                      }),
            0);
  EXPECT_EQ(seen, (std::vector<long long>{0, kRowsPerProgressStep, 2 * kRowsPerProgressStep}));
  const RowProgress after = CurrentRowProgress();
  EXPECT_EQ(after.tableRows, 0);
  EXPECT_EQ(after.runDone, 9000);  // the table counts with its estimate
  EXPECT_EQ(RowProgressText(after), u"");
}

}  // namespace
