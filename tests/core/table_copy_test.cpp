#include "import/table_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/db_failure.h"
#include "import/id_numbering.h"
#include "import/session.h"
#include "tests/core/notes_copy.h"
#include "tests/support/test_db.h"

namespace {


// Keeps the old ids, so a duplicate is refused by the target.
int CopyTags() {
  static const TableCopySpec spec{u"select * from tags", u"insert into tags(id, name) values(?, ?)"};
  return CopyTable(spec, [](TableCopy& copy) {
    copy.insert().int32(copy.row().int32(u"id")).text(copy.row().textPtr(u"name"));
    copy.insert().run();
  });
}

class TableCopyTest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    CreateDatabases(
        "create table notes(id, kind, body, extra);"
        "create table tags(id, name);",
        "create table notes(id INTEGER PRIMARY KEY, kind INT, body TEXT);"
        "create table tags(id INTEGER PRIMARY KEY, name TEXT);"
        "create table msg_index(id INTEGER PRIMARY KEY, msg_id, msg_uid, group_id, group_type, "
        "type, u_from, u_tos, mtime, msg);");
  }
};

TEST_F(TableCopyTest, NumbersRowsAndIndexRowsAfterTheLargestIds) {
  execSource("insert into notes values(1, 0, 'it''s', NULL), (2, 3, NULL, NULL), (3, 0, 'x', NULL);");
  execTarget("insert into notes values(40, 9, 'old'); insert into msg_index(id) values(7);");
  EXPECT_EQ(CopyNotes(), 0);
  EXPECT_EQ(target("select id, kind, body from notes where id > 40 order by id"),
            (std::vector<Row>{{"41", "0", "it's"}, {"42", "3", ""}, {"43", "0", "x"}}));
  EXPECT_EQ(target("select id, msg_id, msg from msg_index where id > 7 order by id"),
            (std::vector<Row>{{"8", "41", "it's"}, {"9", "43", "x"}}));
}

TEST_F(TableCopyTest, IdsContinueFromOneCopyToTheNext) {
  execSource("insert into notes values(1, 0, 'a', NULL), (2, 0, 'b', NULL);");
  EXPECT_EQ(CopyNotes(), 0);
  EXPECT_EQ(CopyNotes(), 0);
  EXPECT_EQ(target("select id, msg_id from msg_index order by id"),
            (std::vector<Row>{{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}}));
}

TEST_F(TableCopyTest, RefusedRowIsSkippedAndLaterRowsArrive) {
  execSource("insert into tags values(1, 'a'), (1, 'dup'), (2, 'b');");
  EXPECT_EQ(CopyTags(), 0);
  EXPECT_EQ(target("select id, name from tags order by id"),
            (std::vector<Row>{{"1", "a"}, {"2", "b"}}));
}

TEST_F(TableCopyTest, MissingColumnRollsTheWholeTableBack) {
  execSource("drop table notes; create table notes(id, body); insert into notes values(1, 'a');");
  EXPECT_EQ(CopyNotes(), -1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from notes"), 0);
}

TEST_F(TableCopyTest, EmptyOldTableCommitsNothingAndMissingOneFails) {
  EXPECT_EQ(CopyNotes(), 0);
  execSource("drop table notes;");
  EXPECT_EQ(CopyNotes(), -1);
}

TEST_F(TableCopyTest, MissingIndexTableFailsBeforeAnythingIsWritten) {
  execSource("insert into notes values(1, 0, 'a', NULL);");
  execTarget("drop table msg_index;");
  EXPECT_EQ(CopyNotes(), -1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from notes"), 0);
}

TEST_F(TableCopyTest, BusyTargetFailsTheTableInsteadOfSkippingRows) {
  execSource("insert into tags values(1, 'a'), (2, 'b');");
  setenv("LEDGERLINE_BUSY_TIMEOUT_MS", "50", 1);
  ASSERT_EQ(OpenSourceDb(), 1);
  ASSERT_EQ(OpenTargetDb(), 1);
  // Another process holds the write lock for longer than the timeout.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(targetPath().c_str(), &other), SQLITE_OK);
  const std::string key = ImportPassphrase();
  sqlite3_key(other, key.data(), static_cast<int>(key.size()));
  ASSERT_EQ(sqlite3_exec(other, "begin exclusive; insert into tags values(9, 'held');", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(CopyTags(), -1);
  sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  unsetenv("LEDGERLINE_BUSY_TIMEOUT_MS");
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from tags"), 0);
  EXPECT_EQ(static_cast<long long>(TargetDb != nullptr), 1);
  EXPECT_EQ(CopyTags(), 0);  // the connection is usable again afterwards
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from tags"), 2);
}

}  // namespace

namespace {

// The record of a copied table is committed with its rows, so a run killed
// right after the commit does not copy the table again; it counts the rows
// of the table itself that were written (refused ones and index rows aside).
TEST_F(TableCopyTest, RecordSharesTheCommitOfTheRows) {
  execSource("insert into notes values(1, 0, 'a', NULL), (2, 0, 'b', NULL);"
             "insert into tags values(1, 'a'), (1, 'dup'), (2, 'b');");
  CurrentImportTable = u"notes";
  EXPECT_EQ(CopyNotes(), 0);
  CurrentImportTable = u"tags";
  EXPECT_EQ(CopyTags(), 0);
  execSource("drop table tags;");
  CurrentImportTable = u"failing";
  EXPECT_EQ(CopyTags(), -1);
  CurrentImportTable = nullptr;
  CloseTargetDb();
  EXPECT_EQ(target("select table_name, rows from import_record order by table_name"),
            (std::vector<Row>{{"notes", "2"}, {"tags", "2"}}));
  // Copies outside a run (no table named) record nothing.
  execTarget("delete from import_record;");
  EXPECT_EQ(CopyNotes(), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from import_record"), 0);
}

// Copies tags; each tag also gets a note, written by a statement of its own,
// and, when secondSql is given, a row of another further table.
int CopyTagsWithFurtherRows(const char16_t* secondSql) {
  static const TableCopySpec spec{u"select * from tags", u"insert into tags(id, name) values(?, ?)"};
  return CopyTable(spec, [secondSql](TableCopy& copy) {
    const int id = copy.row().int32(u"id");
    copy.insert().int32(id).text(copy.row().textPtr(u"name"));
    copy.insert().run();
    copy.statement(u"insert into notes(id, kind, body) values(?, ?, ?)").int32(id + 100).int32(1).text(u"tag").run();
    if (secondSql != nullptr) copy.statement(secondSql).int32(id + 100).run();
  });
}

// The record keeps what each copy did: the old rows it read, the rows it
// wrote into its table, into msg_index and into one further table, and the
// rows refused. A record made by an earlier version gets the columns; its
// rows keep what they never counted as unknown (NULL).
TEST_F(TableCopyTest, RecordKeepsEachCopysTallies) {
  execTarget("create table import_record(table_name TEXT PRIMARY KEY NOT NULL, rows INTEGER NOT NULL DEFAULT 0);"
             "insert into import_record values('earlier', 5);");
  execSource("insert into notes values(1, 0, 'a', NULL), (2, 3, NULL, NULL), (3, 0, 'c', NULL);"
             "insert into tags values(1, 'a'), (1, 'dup'), (2, 'b');");
  CurrentImportTable = u"notes";
  EXPECT_EQ(CopyNotes(), 0);
  CurrentImportTable = u"tags";
  EXPECT_EQ(CopyTagsWithFurtherRows(nullptr), 0);
  CurrentImportTable = nullptr;
  CloseTargetDb();
  EXPECT_EQ(target("select table_name, rows, rows_read, index_rows, refused, other_table, other_rows "
                   "from import_record order by table_name"),
            (std::vector<Row>{{"earlier", "5", "NULL", "NULL", "0", "NULL", "NULL"},
                              {"notes", "3", "3", "2", "0", "NULL", "NULL"},
                              {"tags", "2", "3", "0", "1", "notes", "2"}}));
}

// The record has room for one further table per copy: a copy that writes
// into a second one fails, with none of its rows kept.
TEST_F(TableCopyTest, ACopyWritingASecondFurtherTableFails) {
  execSource("insert into tags values(1, 'a');");
  CurrentImportTable = u"tags";
  EXPECT_EQ(CopyTagsWithFurtherRows(u"insert into msg_index(id) values(?)"), -1);
  CurrentImportTable = nullptr;
  EXPECT_NE(LastDbFailure().message.find(u"one further table"), std::u16string::npos);
  CloseTargetDb();
  for (const char* table : {"tags", "notes", "msg_index"})
    EXPECT_EQ(QueryNumber(targetPath(), std::string("select count(*) from ") + table), 0) << table;
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from sqlite_master where name = 'import_record'"), 0);
}

// A copy that fails after writing rows must leave none of them: checked
// after the connection is closed (a close commits what is still pending, so
// a rollback that was skipped shows here).
TEST_F(TableCopyTest, FailedCopyLeavesNoRowBehindOnceTheConnectionIsClosed) {
  execSource("insert into notes values(1, 0, 'a', NULL), (2, 0, 'b', NULL), (3, 0, 'c', NULL);");
  execTarget("create trigger fail_third before insert on notes when new.body = 'c' "
             "begin select abs(-9223372036854775807 - 1); end;");
  CurrentImportTable = u"notes";
  EXPECT_EQ(CopyNotes(), -1);
  CurrentImportTable = nullptr;
  EXPECT_NE(LastDbFailure().message.find(u"integer overflow"), std::u16string::npos);
  CloseTargetDb();
  CloseSourceDb();
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from notes"), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from sqlite_master where name = 'import_record'"), 0);
}

// A refused row is skipped only while the table's transaction is still open.
// When SQLite has ended it (ON CONFLICT ROLLBACK, RAISE(ROLLBACK)), the rows
// before are gone and later ones would be saved one by one: the table fails
// at once and nothing of it stays.
TEST_F(TableCopyTest, RefusalThatEndsTheTransactionFailsTheTable) {
  struct Case {
    const char* name;
    const char* targetTags;  // the new tags table
    int result;
    std::vector<Row> rows;   // afterwards, once closed
    long long recorded;
  };
  const Case cases[] = {
      {"abort", "create table tags(id INTEGER PRIMARY KEY ON CONFLICT ABORT, name TEXT);", 0,
       {{"1", "a"}, {"2", "b"}}, 1},
      {"fail", "create table tags(id INTEGER PRIMARY KEY ON CONFLICT FAIL, name TEXT);", 0,
       {{"1", "a"}, {"2", "b"}}, 1},
      {"rollback", "create table tags(id INTEGER PRIMARY KEY ON CONFLICT ROLLBACK, name TEXT);", -1, {}, 0},
      {"raise rollback",
       "create table tags(id INTEGER PRIMARY KEY, name TEXT);"
       "create trigger no_dup before insert on tags when new.name = 'dup' "
       "begin select raise(rollback, 'duplicate'); end;",
       -1, {}, 0},
  };
  execSource("insert into tags values(1, 'a'), (1, 'dup'), (2, 'b');");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseTargetDb();
    execTarget(std::string("drop table tags; drop table if exists import_record;") + c.targetTags);
    CurrentImportTable = u"tags";
    EXPECT_EQ(CopyTags(), c.result);
    CurrentImportTable = nullptr;
    CloseTargetDb();
    EXPECT_EQ(target("select id, name from tags order by id"), c.rows);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from sqlite_master where name = 'import_record'"),
              c.recorded);
  }
}

}  // namespace

namespace {

// A table the target lacks fails the copy and leaves the old file as it was.
TEST_F(TableCopyTest, MissingTargetTableNeverWritesIntoTheOldFile) {
  execSource("insert into tags values(1, 'a');");
  execTarget("drop table tags;");
  EXPECT_EQ(CopyTags(), -1);
  std::int64_t maxId = 0;
  EXPECT_EQ(QueryMaxId(u"tags", maxId), -1);
  CloseSourceDb();
  CloseTargetDb();
  EXPECT_EQ(source("select id, name from tags"), (std::vector<Row>{{"1", "a"}}));
}

}  // namespace

namespace {

// The record decides, in the transaction that would write the rows: a table
// it holds is never written again, whatever the caller believed; one whose
// record cannot be written keeps none of its rows.
TEST_F(TableCopyTest, TheRecordDecidesInTheRowsOwnTransaction) {
  struct Case {
    const char* name;
    const char* target;      // SQL on the new file before the copy
    int result;
    long long notes;         // rows of notes afterwards
    long long indexRows;     // rows of msg_index afterwards
    const char16_t* reason;  // part of the failure's reason ("" when it succeeds)
  };
  const Case cases[] = {
      {"held before", "create table import_record(table_name TEXT PRIMARY KEY NOT NULL, rows INTEGER);"
                      "insert into import_record values('notes', 2);", 0, 0, 0, u""},
      {"another table held", "create table import_record(table_name TEXT PRIMARY KEY NOT NULL, rows INTEGER);"
                             "insert into import_record values('tags', 2);", 0, 2, 2, u""},
      {"record refuses", "create table import_record(table_name TEXT PRIMARY KEY NOT NULL, rows INTEGER);"
                         "create trigger no_record before insert on import_record "
                         "begin select raise(abort, 'no record'); end;", -1, 0, 0, u"record refused"},
  };
  execSource("insert into notes values(1, 0, 'a', NULL), (2, 0, 'b', NULL);");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseTargetDb();
    execTarget(std::string("delete from notes; delete from msg_index; drop table if exists import_record;") +
               c.target);
    CurrentImportTable = u"notes";
    EXPECT_EQ(CopyNotes(), c.result);
    CurrentImportTable = nullptr;
    if (*c.reason != u'\0') {
      EXPECT_NE(LastDbFailure().message.find(c.reason), std::u16string::npos);
    }
    CloseTargetDb();
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from notes"), c.notes);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), c.indexRows);
  }
}

}  // namespace

namespace {

// The writes a handler works out are made after it has moved on: a row the
// target refuses takes its index row with it, and no index id, so the ids of
// the rows after it are those a row-by-row copy gives.
TEST_F(TableCopyTest, RefusedRowUsesNoIndexIdAndLaterIdsContinue) {
  execTarget("create trigger refuse before insert on notes when new.body = 'no' "
             "begin select raise(abort, 'not this one'); end;");
  execSource("insert into notes values(1, 0, 'a', NULL), (2, 0, 'no', NULL), (3, 0, 'c', NULL);");
  EXPECT_EQ(CopyNotes(), 0);
  EXPECT_EQ(CopyNotes(), 0);
  EXPECT_EQ(target("select id, msg_id, msg from msg_index order by id"),
            (std::vector<Row>{{"1", "1", "a"}, {"2", "3", "c"}, {"3", "4", "a"}, {"4", "6", "c"}}));
}

// Tags whose further notes rows are numbered after the notes table's largest
// id; a refused tag gets no note.
int CopyTagsWithNumberedNotes() {
  static const TableCopySpec spec{u"select * from tags", u"insert into tags(id, name) values(?, ?)", nullptr, false,
                                  /*otherIdsAfter=*/u"notes"};
  return CopyTable(spec, [](TableCopy& copy) {
    copy.insert().int32(copy.row().int32(u"id")).text(copy.row().textPtr(u"name"));
    if (!copy.insert().run()) return;
    copy.statement(u"insert into notes(id, kind, body) values(?, ?, ?)").nextId().int32(1).text(u"tag").run();
  });
}

// A further statement first named for a row the target then refuses still
// serves the rows after it, and the refused row uses none of its ids.
TEST_F(TableCopyTest, FurtherRowsOfARefusedRowAreSkippedWithoutAGapInTheirIds) {
  execTarget("insert into tags values(1, 'there already'); insert into notes values(40, 0, 'old');");
  execSource("insert into tags values(1, 'dup'), (2, 'b'), (3, 'c');");
  EXPECT_EQ(CopyTagsWithNumberedNotes(), 0);
  EXPECT_EQ(target("select id, name from tags order by id"),
            (std::vector<Row>{{"1", "there already"}, {"2", "b"}, {"3", "c"}}));
  EXPECT_EQ(target("select id, body from notes order by id"),
            (std::vector<Row>{{"40", "old"}, {"41", "tag"}, {"42", "tag"}}));
  // The ids written are kept for the next copy.
  execSource("delete from tags; insert into tags values(4, 'd');");
  EXPECT_EQ(CopyTagsWithNumberedNotes(), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select max(id) from notes"), 43);
}

// A handler that fails on a row far into the table (after whole batches of
// rows were written) fails the table with its own reason and keeps nothing.
TEST_F(TableCopyTest, HandlerFailingLateInTheTableRollsEverythingBack) {
  execSource("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
             "insert into tags select i, 'tag ' || i from n;");
  static const TableCopySpec spec{u"select * from tags", u"insert into tags(id, name) values(?, ?)"};
  const int status = CopyTable(spec, [](TableCopy& copy) {
    const int id = copy.row().int32(u"id");
    copy.insert().int32(id).text(copy.row().textPtr(id == 700 ? u"no_such_column" : u"name"));
    copy.insert().run();
  });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(LastDbFailure().message, u"Invalid field name requested");
  CloseTargetDb();
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from tags"), 0);
}

}  // namespace
