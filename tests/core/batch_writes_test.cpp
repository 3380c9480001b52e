// A long table goes into the new file a batch of rows at a time; a batch with
// a row the new table does not take is taken back and made row by row. Either
// way the new file ends exactly as one row after the other would leave it:
// no row doubled or lost, ids and index ids as before, the record's tallies
// true. On every pair of file encodings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "import/session.h"
#include "tests/core/notes_copy.h"
#include "tests/support/test_db.h"

namespace {

constexpr const char* kIndexTable =
    "create table msg_index(id INTEGER PRIMARY KEY, msg_id, msg_uid, group_id, "
    "group_type, type, u_from, u_tos, "
    "mtime, msg);";
constexpr const char* kNotes = "create table notes(id INTEGER PRIMARY KEY, kind INT, body TEXT);";

// Old notes 1..3000, every seventh of kind 1 (no index row), body 'b' || id;
// note 2500 (well past the first batches) may be given another body.
constexpr long long kOldRows = 3000;
constexpr long long kIndexedRows = kOldRows - kOldRows / 7;

class BatchWritesTest : public ImportFixture, public ::testing::WithParamInterface<EncodingPair> {
 protected:
  void createFiles(const std::string& body2500, const std::string& newTables) {
    CloseTargetDb();
    CloseSourceDb();
    for (const char* file : {"message.db", "message.2.db"}) std::remove(dir_.file(file).c_str());
    CreateDatabases(std::string("pragma encoding = '") + EncodingPragmaName(GetParam().oldFile) + "';" +
                        OldNotesSql(kOldRows) + "update notes set body = '" + body2500 + "' where id = 2500;",
                    std::string("pragma encoding = '") + EncodingPragmaName(GetParam().newFile) + "';" + newTables);
  }
  int copy() {
    CurrentImportTable = u"notes";
    const int result = CopyNotes();
    CurrentImportTable = nullptr;
    CloseTargetDb();
    return result;
  }
  long long number(const std::string& sql) { return QueryNumber(targetPath(), sql); }
};

TEST_P(BatchWritesTest, EndsAsRowAfterRowWould) {
  const struct {
    const char* name;
    const char* body2500;
    std::string newTables;
    long long rows;         // notes written (each once)
    long long refused;      // in the record
    long long indexRows;    // index rows written
    long long lastIndexId;  // a refused index row uses up its id
  } kCases[] = {
      {"every row taken", "b2500", std::string(kNotes) + kIndexTable, kOldRows, 0, kIndexedRows, kIndexedRows},
      {"a row refused (abort)", "b2500",
       "create table notes(id INTEGER PRIMARY KEY, kind INT, body TEXT "
       "CHECK(body <> 'b2500'));" +
           std::string(kIndexTable),
       kOldRows - 1, 1, kIndexedRows - 1, kIndexedRows - 1},
      {"a row ignored by the table", "b1",
       "create table notes(id INTEGER PRIMARY KEY, kind INT, body TEXT UNIQUE "
       "ON CONFLICT IGNORE);" +
           std::string(kIndexTable),
       kOldRows - 1, 1, kIndexedRows - 1, kIndexedRows - 1},
      {"a row refused where the rows before stay (fail)", "b1",
       "create table notes(id INTEGER PRIMARY KEY, kind INT, body TEXT UNIQUE "
       "ON CONFLICT FAIL);" +
           std::string(kIndexTable),
       kOldRows - 1, 1, kIndexedRows - 1, kIndexedRows - 1},
      {"an index row refused", "b2500",
       std::string(kNotes) + "create table msg_index(id INTEGER PRIMARY KEY, msg_id, msg_uid, "
                             "group_id, group_type, type, u_from, "
                             "u_tos, mtime, msg CHECK(msg <> 'b2500'));",
       kOldRows, 0, kIndexedRows - 1, kIndexedRows},
      {"a table of the feed's name in the new file", "b2500",
       std::string(kNotes) + kIndexTable +
           "create table ledgerline_feed(c0, c1, c2, c3, c4, c5, c6, c7, c8, "
           "c9);"
           "insert into ledgerline_feed values(9999, 9, 'x', 9, 9, 9, 9, 9, 9, "
           "'x');",
       kOldRows, 0, kIndexedRows, kIndexedRows},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    createFiles(c.body2500, c.newTables);
    ASSERT_EQ(copy(), 0);
    EXPECT_EQ(number("select count(*) from notes"), c.rows);
    EXPECT_EQ(number("select count(distinct id) from notes"), c.rows);
    // Each note under its old id with its own body (none from elsewhere).
    EXPECT_EQ(number("select count(*) from notes where body <> 'b' || id"), 0);
    EXPECT_EQ(number("select count(*) from notes where id = 2500"), c.rows == kOldRows ? 1 : 0);
    EXPECT_EQ(number("select count(*) from msg_index"), c.indexRows);
    EXPECT_EQ(number("select max(id) from msg_index"), c.lastIndexId);
    // Index ids follow the notes' order, and each names its own note.
    EXPECT_EQ(number("select count(*) from msg_index i join notes n on n.id = i.msg_id "
                     "where i.msg = n.body and n.kind = 0"),
              c.indexRows);
    EXPECT_EQ(number("select count(*) from msg_index a join msg_index b "
                     "on b.id = (select min(id) from msg_index where id > "
                     "a.id) where b.msg_id <= a.msg_id"),
              0);
    EXPECT_EQ(target("select rows, refused, rows_read, index_rows from "
                     "import_record where table_name = 'notes'"),
              (std::vector<Row>{{std::to_string(c.rows), std::to_string(c.refused), std::to_string(kOldRows),
                                 std::to_string(c.indexRows)}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, BatchWritesTest, ::testing::ValuesIn(kEncodingPairs), EncodingPairName);

}  // namespace
