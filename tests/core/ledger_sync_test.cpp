// The ledger brought in step with the new file's own record: the record is
// the truth, except for a file filled before records were kept.
#include "import/ledger_sync.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "import/session.h"
#include "tests/support/test_db.h"

namespace {

constexpr const char* kRecord =
    "create table import_record(table_name TEXT PRIMARY KEY NOT NULL, rows INTEGER NOT NULL DEFAULT 0);";
constexpr const char* kChatRow = "insert into chat_msg(id, msg) values(1, 'kept');";

struct SyncCase {
  const char* name;
  const char* ledger;  // export_info rows as "('table', state), ..." ("" none)
  const char* target;  // SQL on the new file before the sync
  // Afterwards: export_info, and import_record ({"none"}: still no record).
  std::vector<Row> states;
  std::vector<Row> record;
};

void PrintTo(const SyncCase& c, std::ostream* out) { *out << c.name; }

const SyncCase kCases[] = {
    {"RecordedTableIsMarkedCopiedWithoutCopying", "", "insert into import_record values('chat_msg', 1);",
     {{"chat_msg", "1"}}, {{"chat_msg"}}},
    {"FailedTableTheRecordHoldsIsMarkedCopied", "('chat_msg', 2)", "insert into import_record values('chat_msg', 1);",
     {{"chat_msg", "1"}}, {{"chat_msg"}}},
    {"CopiedTableTheRecordLacksIsCopiedAgain", "('chat_msg', 1), ('group_msg', 1)",
     "insert into import_record values('chat_msg', 1);", {{"chat_msg", "1"}, {"group_msg", "0"}}, {{"chat_msg"}}},
    {"EmptyRecordIsTheTruthEvenBesideRows", "('chat_msg', 1)", kChatRow, {{"chat_msg", "0"}}, {}},
    {"NewEmptyFileGetsTheWholeHistory", "('chat_msg', 1), ('group_msg', 1), ('sms_msg', 2)",
     "drop table import_record;", {{"chat_msg", "0"}, {"group_msg", "0"}, {"sms_msg", "2"}}, {{"none"}}},
    {"FileFilledBeforeRecordsTrustsTheLedger", "('chat_msg', 1), ('group_msg', 2)",
     "drop table import_record; insert into msg_index(id) values(1);", {{"chat_msg", "1"}, {"group_msg", "2"}},
     {{"chat_msg"}}},
};

class LedgerSync : public ImportFixture, public ::testing::WithParamInterface<SyncCase> {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    CreateBundledDatabases();
    execTarget(kRecord);
  }
};

TEST_P(LedgerSync, BringsTheLedgerInStepWithTheNewFile) {
  const SyncCase& c = GetParam();
  ASSERT_EQ(OpenSourceDb(), 1);  // makes the ledger
  if (*c.ledger != '\0') execSource(std::string("insert into export_info(table_name, state) values") + c.ledger + ";");
  execSource("insert into export_error select table_name, 'full' from export_info where state = 2;");
  execTarget(c.target);
  CloseSourceDb();

  EXPECT_EQ(SyncLedgerWithRecord(), 1);
  CloseSourceDb();
  CloseTargetDb();
  EXPECT_EQ(source("select table_name, state from export_info order by table_name"), c.states);
  // A reason stays only beside a failed state.
  EXPECT_EQ(source("select count(*) from export_error join export_info using(table_name) where state <> 2"),
            (std::vector<Row>{{"0"}}));
  const bool hasRecord =
      QueryNumber(targetPath(), "select count(*) from sqlite_master where name = 'import_record'") == 1;
  if (c.record == std::vector<Row>{{"none"}}) {
    EXPECT_FALSE(hasRecord);
  } else {
    ASSERT_TRUE(hasRecord);
    EXPECT_EQ(target("select table_name from import_record order by table_name"), c.record);
  }
  // Bringing the ledger in step copies nothing.
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from group_msg"), 0);
}

std::string NameOf(const ::testing::TestParamInfo<SyncCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, LedgerSync, ::testing::ValuesIn(kCases), NameOf);

}  // namespace
