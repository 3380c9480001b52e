/*
 * Tests GenerateSampleHistory, which writes a requested number of generated rows, chosen from a
 * seed, into a database file and reports the rows per table. The checks compare the reported
 * counts with what the file holds and confirm that the message tables take most of the rows. They
 * also cover the variety of texts, times and NULLs, that one seed repeats its history, and that a
 * schema the generator has no rules for is still filled while the file stays encrypted. Each test
 * works in its own TempDir and reads back through QueryNumber, QueryRows or a KeyedDatabase.
 */
#include "cli/sample_history.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "cli/keyed_database.h"
#include "import/session.h"
#include "tests/support/test_db.h"

namespace {

// Counts the rows of table that match where, both pasted into the SQL as fragments; the default
// "1" is true for every row, so Count(path, "chat_msg") counts the whole table.
long long Count(const std::string& path, const std::string& table, const std::string& where = "1") {
  return QueryNumber(path, "select count(*) from " + table + " where " + where);
}

TEST(SampleHistoryTest, FillsEveryOldTableWithTheRowsAskedFor) {
  TempDir dir;
  const std::string path = dir.file("message.db");
  // Three thousand rows from seed 5; totalRows must be exactly the number asked for.
  const SampleHistory history = GenerateSampleHistory(path, 3000, 5);
  EXPECT_EQ(history.totalRows, 3000);
  ASSERT_GE(history.rowsPerTable.size(), 38u);

  std::map<std::string, long long> rows(history.rowsPerTable.begin(), history.rowsPerTable.end());
  // The file is opened with ImportPassphrase, so it must be keyed as an import expects; each
  // table's count must match the one the generator reported.
  KeyedDatabase db(path, ImportPassphrase(), false);
  for (const auto& [table, count] : rows) {
    EXPECT_GE(count, 1) << table;
    EXPECT_EQ(db.countRows(table), count) << table;
  }
  // Messages dominate.
  EXPECT_GT(rows["chat_msg"], rows["group_msg"]);
  EXPECT_GT(rows["group_msg"], rows["muc_msg"]);
  EXPECT_GT(rows["muc_msg"], rows["user_info"]);
  // With 3000 rows asked for, the three message tables together must hold more than 1500.
  EXPECT_GT(rows["chat_msg"] + rows["group_msg"] + rows["muc_msg"], 3000 / 2);
}

TEST(SampleHistoryTest, ValuesFitTheirColumns) {
  TempDir dir;
  const std::string path = dir.file("message.db");
  GenerateSampleHistory(path, 4000, 9);
  const long long chats = Count(path, "chat_msg");

  // Texts with apostrophes, CJK and emoji; some NULLs where a column allows them.
  EXPECT_GT(Count(path, "chat_msg", "msg like '%''%'"), 0);
  EXPECT_GT(Count(path, "chat_msg", "msg glob '*[一-龥]*'"), 0);
  EXPECT_GT(Count(path, "chat_msg", "instr(msg, char(128512)) > 0 or instr(msg, char(128077)) > 0"), 0);
  EXPECT_GT(Count(path, "chat_msg", "msg is null"), 0);
  EXPECT_GT(Count(path, "chat_msg", "face = 1 and msg like '%/%/%'"), 0);
  // Time texts with and without milliseconds.
  EXPECT_GT(Count(path, "chat_msg", "mtime glob '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'"), 0);
  EXPECT_GT(Count(path, "chat_msg", "mtime glob '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]'"), 0);
  // The signed-in user takes part in every chat that names both parties.
  EXPECT_EQ(Count(path, "chat_msg", "u_from is not null and u_to is not null and u_from <> 'u1000' and u_to <> 'u1000'"), 0);
  EXPECT_GT(Count(path, "chat_msg", "u_from = 'u1000'"), chats / 4);
  EXPECT_GT(Count(path, "chat_msg", "u_to = 'u1000'"), chats / 4);
  // Text keys are unique and look like the ids other tables use.
  EXPECT_EQ(Count(path, "user_info", "id = 'u1000'"), 1);
  // Equal counts mean that no id repeats.
  EXPECT_EQ(Count(path, "user_info"), QueryNumber(path, "select count(distinct id) from user_info"));
}

TEST(SampleHistoryTest, SameSeedSameHistory) {
  TempDir dir;
  GenerateSampleHistory(dir.file("a.db"), 1500, 3);
  GenerateSampleHistory(dir.file("b.db"), 1500, 3);
  GenerateSampleHistory(dir.file("c.db"), 1500, 4);
  // Ordering by id makes the comparison independent of how the rows are stored.
  const std::string dump = "select * from chat_msg order by id";
  EXPECT_EQ(QueryRows(dir.file("a.db"), dump), QueryRows(dir.file("b.db"), dump));
  EXPECT_NE(QueryRows(dir.file("a.db"), dump), QueryRows(dir.file("c.db"), dump));
}

TEST(SampleHistoryTest, FillsTablesItHasNeverSeenAndKeepsTheFileEncrypted) {
  TempDir dir;
  const std::string path = dir.file("other.db");
  ExecSql(path,
          "create table extra(id INTEGER PRIMARY KEY, note TEXT NOT NULL, send_time TEXT, amount REAL, data BLOB,"
          " code VARCHAR(8));");
  const SampleHistory history = GenerateSampleHistory(path, 50, 1);
  // The generator fills only the tables the file declares, here the single table extra.
  ASSERT_EQ(history.rowsPerTable.size(), 1u);
  EXPECT_EQ(Count(path, "extra"), 50);
  EXPECT_EQ(Count(path, "extra", "note is null"), 0);
  EXPECT_EQ(Count(path, "extra", "typeof(amount) not in ('real', 'null')"), 0);
  EXPECT_EQ(Count(path, "extra", "typeof(data) not in ('blob', 'null')"), 0);
  EXPECT_EQ(Count(path, "extra", "send_time is not null and send_time not like '20__-__-__%'"), 0);

  // A plain SQLite file starts with the 16-byte header "SQLite format 3" followed by a NUL byte; a
  // keyed file must not start that way.
  std::ifstream file(path, std::ios::binary);
  char header[16] = {};
  file.read(header, sizeof header);
  EXPECT_NE(std::string(header, sizeof header), std::string("SQLite format 3\0", 16));
}

}  // namespace
