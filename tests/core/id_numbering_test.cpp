// The new file's tables are asked for their largest id once per run; the ids
// handed out after that are exactly those that asking before every table
// would give. The tables here have a plain id column without an index, where
// asking reads the whole table.
#include "import/id_numbering.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "import/import_run.h"
#include "import/registry.h"
#include "import/session.h"
#include "import/table_copy.h"
#include "tests/support/test_db.h"

namespace {

// Numbered rows of `table` after the largest id of `numberedAfter`, one index
// row each; a row whose body is "fail" fails the whole copy.
int CopyNumbered(const char16_t* sourceSql, const char16_t* insertSql, const char16_t* numberedAfter) {
  const TableCopySpec spec{sourceSql, insertSql, numberedAfter, true};
  return CopyTable(spec, [](TableCopy& copy) {
    const std::u16string body = copy.row().text(u"body");
    if (body == u"fail") ThrowDBError(SQLITE_FULL, u"database or disk is full");
    const std::int64_t id = copy.nextRowId();
    copy.insert().int64(id).text(body);
    if (!copy.insert().run()) return;
    copy.writeIndex(IndexRow{id, u"u1", u"g1", u"SUC", 0, u"u1", u"u2", u"t", body.c_str()});
  });
}

int CopyNotes() {
  return CopyNumbered(u"select * from notes", u"insert into notes(id, body) values(?, ?)", u"notes");
}
int CopyMemos() {
  return CopyNumbered(u"select * from memos", u"insert into memos(id, body) values(?, ?)", u"memos");
}
// Numbered after another table, as document files follow document events.
int CopyAttachments() {
  return CopyNumbered(u"select * from memos", u"insert into attachments(id, body) values(?, ?)", u"notes");
}
// Keeps the old ids.
int CopyNotesWithTheirIds() {
  static const TableCopySpec spec{u"select * from kept", u"insert into notes(id, body) values(?, ?)"};
  return CopyTable(spec, [](TableCopy& copy) {
    copy.insert().int64(copy.row().int64(u"id")).text(copy.row().textPtr(u"body"));
    copy.insert().run();
  });
}

class IdNumberingTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    CreateDatabases(
        "create table notes(body); create table memos(body); create table kept(id, body);",
        "create table notes(id, body UNIQUE); create table memos(id, body);"
        "create table attachments(id, body);"
        "create table msg_index(id, msg_id, msg_uid, group_id, group_type, type, u_from, u_tos, "
        "mtime, msg);");
  }
  std::vector<Row> ids(const std::string& table) {
    return target("select id, body from " + table + " order by rowid");
  }
  std::vector<Row> indexIds() { return target("select id, msg_id from msg_index order by rowid"); }
};

TEST_F(IdNumberingTest, IdsContinueAcrossTablesAndCopies) {
  execSource("insert into notes values('a'), ('b'); insert into memos values('m');");
  execTarget("insert into notes values(40, 'old'); insert into msg_index(id) values(7);");
  EXPECT_EQ(CopyNotes(), 0);
  EXPECT_EQ(CopyMemos(), 0);
  execSource("delete from notes; insert into notes values('c');");
  EXPECT_EQ(CopyNotes(), 0);
  EXPECT_EQ(ids("notes"), (std::vector<Row>{{"40", "old"}, {"41", "a"}, {"42", "b"}, {"43", "c"}}));
  EXPECT_EQ(ids("memos"), (std::vector<Row>{{"1", "m"}}));
  EXPECT_EQ(indexIds(),
            (std::vector<Row>{{"7", "NULL"}, {"8", "41"}, {"9", "42"}, {"10", "1"}, {"11", "43"}}));
}

TEST_F(IdNumberingTest, RolledBackTableLeavesItsIdsToTheNextCopy) {
  execSource("insert into notes values('a'), ('fail');");
  EXPECT_EQ(CopyNotes(), -1);
  EXPECT_EQ(ids("notes"), std::vector<Row>{});
  execSource("delete from notes; insert into notes values('b');");
  EXPECT_EQ(CopyNotes(), 0);
  EXPECT_EQ(ids("notes"), (std::vector<Row>{{"1", "b"}}));
  EXPECT_EQ(indexIds(), (std::vector<Row>{{"1", "1"}}));
}

// A refused last row wrote nothing: its id is free again, as asking shows.
TEST_F(IdNumberingTest, RefusedRowsDoNotMoveTheNextId) {
  execSource("insert into notes values('a'), ('b'), ('a');");
  EXPECT_EQ(CopyNotes(), 0);
  execSource("delete from notes; insert into notes values('c');");
  EXPECT_EQ(CopyNotes(), 0);
  EXPECT_EQ(ids("notes"), (std::vector<Row>{{"1", "a"}, {"2", "b"}, {"3", "c"}}));
  EXPECT_EQ(indexIds(), (std::vector<Row>{{"1", "1"}, {"2", "2"}, {"3", "3"}}));
}

TEST_F(IdNumberingTest, SixtyFourBitIdsContinue) {
  execSource("insert into notes values('a'); insert into memos values('m');");
  execTarget("insert into notes values(4611686018427387904, 'old'); insert into msg_index(id) values(4294967301);");
  EXPECT_EQ(CopyNotes(), 0);
  EXPECT_EQ(CopyMemos(), 0);
  EXPECT_EQ(ids("notes"), (std::vector<Row>{{"4611686018427387904", "old"}, {"4611686018427387905", "a"}}));
  EXPECT_EQ(indexIds(), (std::vector<Row>{{"4294967301", "NULL"},
                                          {"4294967302", "4611686018427387905"},
                                          {"4294967303", "1"}}));
}

// Rows numbered after another table leave that table's largest id as it is;
// ids kept from old rows make the table's largest id unknown again.
TEST_F(IdNumberingTest, OnlyRowsWrittenIntoTheNumberedTableMoveItsNextId) {
  execSource("insert into notes values('a'); insert into memos values('m'), ('n');"
             "insert into kept values(100, 'k');");
  EXPECT_EQ(CopyNotes(), 0);        // notes: 1
  EXPECT_EQ(CopyAttachments(), 0);  // after notes: 2, 3
  EXPECT_EQ(CopyAttachments(), 0);  // notes unchanged: 2, 3 again
  EXPECT_EQ(CopyNotesWithTheirIds(), 0);
  execSource("delete from notes; insert into notes values('b');");
  EXPECT_EQ(CopyNotes(), 0);
  EXPECT_EQ(ids("attachments"), (std::vector<Row>{{"2", "m"}, {"3", "n"}, {"2", "m"}, {"3", "n"}}));
  EXPECT_EQ(ids("notes"), (std::vector<Row>{{"1", "a"}, {"100", "k"}, {"101", "b"}}));
}

TEST_F(IdNumberingTest, ANewConnectionAsksAgain) {
  execSource("insert into notes values('a');");
  EXPECT_EQ(CopyNotes(), 0);
  CloseTargetDb();
  execTarget("insert into notes values(50, 'outside the run');");
  execSource("delete from notes; insert into notes values('b');");
  EXPECT_EQ(CopyNotes(), 0);
  EXPECT_EQ(ids("notes"), (std::vector<Row>{{"1", "a"}, {"50", "outside the run"}, {"51", "b"}}));
}

// The statements that ask a table for its largest id, counted per table.
int CountLargestIdQuestions(unsigned, void* context, void* statement, void*) {
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  const std::string text = sql != nullptr ? sql : "";
  const std::string lead = "select max(id) as id_count_0 from ";
  if (text.compare(0, lead.size(), lead) == 0)
    ++(*static_cast<std::map<std::string, int>*>(context))[text.substr(lead.size())];
  return 0;
}

class WholeRunTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    CreateBundledDatabases();
  }
};

// A whole run over the bundled layout: every table that is numbered or
// receives index rows is asked once, however many handlers write into it.
TEST_F(WholeRunTest, EveryTableIsAskedForItsLargestIdAtMostOnce) {
  ASSERT_EQ(OpenTargetDb(), 1);
  std::map<std::string, int> questions;
  sqlite3_trace_v2(static_cast<CSQLite3DB*>(TargetDb)->handle(), SQLITE_TRACE_STMT, CountLargestIdQuestions,
                   &questions);
  RunImport(nullptr);
  EXPECT_EQ(questions["msg_index"], 1);
  EXPECT_GE(questions.size(), 10u);
  for (const auto& [table, count] : questions) EXPECT_EQ(count, 1) << table;
}

}  // namespace
