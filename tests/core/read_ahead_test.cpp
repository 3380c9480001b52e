// The next table's first old rows are read while the current one commits;
// its copy then starts with them and reads on from where they end. The new
// file ends exactly as when the copy reads every row itself, whether the
// rows read ahead are all of the table or a part, and rows read for another
// query are dropped. On every pair of file encodings.
#include "import/read_ahead.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "import/session.h"
#include "tests/core/notes_copy.h"
#include "tests/support/test_db.h"

namespace {

constexpr const char* kNewTables =
    "create table notes(id INTEGER PRIMARY KEY, kind INT, body TEXT);"
    "create table msg_index(id INTEGER PRIMARY KEY, msg_id, msg_uid, group_id, group_type, type, u_from, u_tos, "
    "mtime, msg);";
constexpr const char16_t* kNotesQuery = u"select * from notes";

class ReadAheadTest : public ImportFixture, public ::testing::WithParamInterface<EncodingPair> {
 protected:
  void TearDown() override {
    ReadAheadNext(std::u16string());
    DropReadAhead();
    ImportFixture::TearDown();
  }
  void createFiles(long long rows) {
    CloseTargetDb();
    CloseSourceDb();
    for (const char* file : {"message.db", "message.2.db"}) std::remove(dir_.file(file).c_str());
    CreateDatabases(std::string("pragma encoding = '") + EncodingPragmaName(GetParam().oldFile) + "';" +
                        OldNotesSql(rows),
                    std::string("pragma encoding = '") + EncodingPragmaName(GetParam().newFile) + "';" + kNewTables);
  }
  // As the run does between two tables: the query named, its rows read.
  void readAhead(const char16_t* query) {
    ASSERT_EQ(OpenSourceDb(), 1);
    ReadAheadNext(query);
    StartReadAhead();
    FinishReadAhead();
  }
  void expectEveryNoteOnce(long long rows) {
    CloseTargetDb();
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from notes"), rows);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from notes where body <> 'b' || id"), 0);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(distinct id) from notes"), rows);
    EXPECT_EQ(QueryNumber(targetPath(), "select ifnull(max(id), 0) from notes"), rows);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), rows - rows / 7);
    EXPECT_EQ(QueryNumber(targetPath(),
                          "select count(*) from msg_index i join notes n on n.id = i.msg_id "
                          "where n.body = i.msg and n.kind = 0"),
              rows - rows / 7);
  }
};

// Tables that end within the rows read ahead, right after them, and long
// after them.
TEST_P(ReadAheadTest, CopyStartingWithRowsReadAheadWritesEveryRowOnce) {
  for (const long long rows : {0LL, 1LL, 255LL, 256LL, 3000LL, 9000LL}) {
    SCOPED_TRACE(rows);
    createFiles(rows);
    readAhead(kNotesQuery);
    EXPECT_EQ(CopyNotes(), 0);
    expectEveryNoteOnce(rows);
  }
}

TEST_P(ReadAheadTest, RowsAreReadForTheNamedQueryOnly) {
  createFiles(3000);
  readAhead(kNotesQuery);
  StatementReadAhead taken = TakeReadAhead(kNotesQuery);
  ASSERT_NE(taken.statement, nullptr);
  ASSERT_FALSE(taken.rows.batches.empty());
  EXPECT_EQ(taken.rows.batches.front()->columns(), 3);
  sqlite3_finalize(taken.statement);
  // Taken once: a second copy reads for itself.
  EXPECT_EQ(TakeReadAhead(kNotesQuery).statement, nullptr);

  // Rows of another query are dropped, and the copy reads its own.
  readAhead(u"select * from notes where kind = 1");
  EXPECT_EQ(CopyNotes(), 0);
  expectEveryNoteOnce(3000);
}

// A query that cannot be read ahead leaves the copy to meet the failure
// itself, with its own reason, as before.
TEST_P(ReadAheadTest, QueryThatCannotBeReadLeavesTheFailureToTheCopy) {
  createFiles(10);
  ExecSql(sourcePath(), "drop table notes;");
  readAhead(kNotesQuery);
  EXPECT_EQ(TakeReadAhead(kNotesQuery).statement, nullptr);
  readAhead(kNotesQuery);
  EXPECT_EQ(CopyNotes(), -1);
}

// The old file closes with rows still held for a copy that never came.
TEST_P(ReadAheadTest, OldFileClosesWithRowsHeld) {
  createFiles(3000);
  readAhead(kNotesQuery);
  CloseSourceDb();
  EXPECT_EQ(SourceDb, nullptr);
  EXPECT_EQ(TakeReadAhead(kNotesQuery).statement, nullptr);
  // The file is free: another connection may write it.
  ExecSql(sourcePath(), "insert into notes values(3001, 0, 'b3001');");
}

INSTANTIATE_TEST_SUITE_P(Encodings, ReadAheadTest, ::testing::ValuesIn(kEncodingPairs), EncodingPairName);

}  // namespace
