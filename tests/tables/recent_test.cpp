// Recent conversations: last_index fills last_msg (every row, old ids, the
// conversation worked out from the type) and last_session (the 15 newest
// one-to-one rows, numbered newest first).
#include <string>
#include <vector>

#include "import/handlers.h"
#include "tables_fixture.h"

namespace {

using RecentTest = TablesTest;

// Four rows cover types 0, 1, 24 and 2, a NULL group, number and text, a quote doubled inside an
// SQL literal, and an id and a number above 2^32 (5000000000 and 5000000001).
TEST_F(RecentTest, LastMsgTakesTheConversationFromTheType) {
  execSource(
      "insert into last_index values(1, 0, 'u1', 'rX', 'g1', 100, 'hi ''there''', "
      "'2013-05-04 10:00:00');"
      "insert into last_index values(2, 1, 'u2', 'room1', 'g2', 5000000000, 'm', "
      "'2013-05-03 10:00:00');"
      "insert into last_index values(5000000001, 24, 'u3', 'grp1', NULL, NULL, NULL, "
      "'2013-05-02 10:00:00');"
      "insert into last_index values(4, 2, 'u4', 'r4', NULL, 7, 'x', '2013-05-01 10:00:00');");

  // A return of 0 is success; the test with the table dropped shows -1 for failure.
  EXPECT_EQ(ImportLastMsg(), 0);

  // Read newest first, so the newest time takes the first counter value.
  const std::vector<Row> expected = {
      {"1", "100", "u1", "SUC", "0", "u1", "2013-05-04 10:00:00.001", "hi 'there'"},
      {"2", "5000000000", "room1", "MUC", "1", "u2", "2013-05-03 10:00:00.002", "m"},
      {"4", "7", "", "", "2", "u4", "2013-05-01 10:00:00.004", "x"},
      {"5000000001", "0", "grp1", "GROUP", "24", "u3", "2013-05-02 10:00:00.003", ""},
  };
  // Type 0 takes the user as the conversation ('u1', not 'rX'), type 1 and type 24 take the room,
  // and type 2 leaves both conversation columns empty. A NULL number comes out as 0 and NULL text
  // as empty. Ordered by id as a number, 5000000001 comes last, although its time makes it third
  // newest (.003).
  EXPECT_EQ(target("select * from last_msg order by id"), expected);
}

TEST_F(RecentTest, LastSessionKeepsTheFifteenNewestOneToOneRows) {
  std::string sql;
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i + 1);
    // The seconds are padded to two digits: i = 3 gives "03" and i = 12 gives "12". Row n
    // therefore has time 10:00:(n-1), and row 20 is the newest of these.
    const std::string second = (i < 10 ? "0" : "") + std::to_string(i);
    sql += "insert into last_index values(" + n + ", 0, 'u" + n + "', NULL, 'g" + n + "', " + n +
           ", 'it''s " + n + "', '2013-05-01 10:00:" + second + "');";
  }
  // Newer, but not one-to-one.
  sql += "insert into last_index values(21, 1, 'u21', 'r21', 'g21', 21, 'm', '2013-06-01 10:00:00');"
         "insert into last_index values(22, 24, 'u22', 'r22', 'g22', 22, 'm', '2013-06-02 10:00:00');";
  execSource(sql);

  // last_msg is imported before last_session, in the order the test runs them.
  EXPECT_EQ(ImportLastMsg(), 0);
  EXPECT_EQ(ImportLastSession(), 0);

  // Number 1 is the newest one-to-one row, i = 19, which is id 20 at 10:00:19. Number 15 is i = 5,
  // which is id 6 at 10:00:05. Ids 1 to 5 fall outside the fifteen.
  std::vector<Row> expected;
  for (int number = 1; number <= 15; ++number) {
    const int i = 20 - number;  // the old row's place: 19 (newest) down to 5
    const std::string n = std::to_string(i + 1);
    const std::string second = (i < 10 ? "0" : "") + std::to_string(i);
    expected.push_back({std::to_string(number), "0", "u" + n, "g" + n,
                        "2013-05-01 10:00:" + second, "it's " + n, "10"});
  }
  EXPECT_EQ(target("select * from last_session order by id"), expected);
  // last_msg keeps all 22 rows, including ids 21 and 22 that last_session leaves out. Id 20 is the
  // third newest row overall, after 22 and 21, so its normalised time ends in .003.
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from last_msg"), 22);
  // The same old row: normalised in last_msg, as stored in last_session.
  EXPECT_EQ(target("select mtime from last_msg where id = 20"),
            std::vector<Row>{{"2013-05-01 10:00:19.003"}});
}

// With no rows, both imports still return 0 and write nothing.
TEST_F(RecentTest, EmptyLastIndexCommitsNothing) {
  EXPECT_EQ(ImportLastMsg(), 0);
  EXPECT_EQ(ImportLastSession(), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from last_msg"), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from last_session"), 0);
}

// Without the source table, each import returns -1 and neither target table gets a row.
TEST_F(RecentTest, SourceWithoutLastIndexFailsBothAndWritesNothing) {
  execSource("drop table last_index;");
  EXPECT_EQ(ImportLastMsg(), -1);
  EXPECT_EQ(ImportLastSession(), -1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from last_msg"), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from last_session"), 0);
}

}  // namespace
