// What a copy does with the new table as it finds it: a layout other than the
// one the copy writes fails the table before any row is written; rows the
// table refuses are skipped, counted and kept in the record with the reason
// for the first. On every pair of file encodings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "import/db_failure.h"
#include "import/session.h"
#include "import/table_copy.h"
#include "tests/core/notes_copy.h"
#include "tests/support/test_db.h"

namespace {

constexpr const char* kIndexTable =
    "create table msg_index(id INTEGER PRIMARY KEY, msg_id, msg_uid, group_id, group_type, type, u_from, u_tos, "
    "mtime, msg);";


using EncodingPair = std::pair<const char*, const char*>;

class NewTableCheckTest : public ImportFixture, public ::testing::WithParamInterface<EncodingPair> {
 protected:
  // The old notes hold four rows; the new file starts with newTables.
  void createFiles(const std::string& newTables) {
    CloseTargetDb();
    CloseSourceDb();
    TearDownFiles();
    CreateDatabases(std::string("pragma encoding = '") + GetParam().first +
                        "'; create table notes(id, kind, body);"
                        "insert into notes values(1, 0, 'a'), (2, 0, 'b'), (3, 1, 'c'), (4, 0, 'd');",
                    std::string("pragma encoding = '") + GetParam().second + "';" + newTables);
  }
  void TearDownFiles() {
    for (const char* file : {"message.db", "message.2.db"}) std::remove(dir_.file(file).c_str());
  }
  std::string failure() const { return Utf16ToUtf8(LastDbFailure().message); }
};

TEST_P(NewTableCheckTest, LayoutOtherThanTheCopyWritesFailsBeforeAnyRow) {
  const struct {
    const char* name;
    const char* notes;  // the new notes table (and more)
    int result;
    const char* reason;  // part of the failure's reason; "" when copied
    const char* rows;    // the new notes afterwards
  } kCases[] = {
      {"as written", "create table notes(id INTEGER PRIMARY KEY, kind INT, body TEXT);", 0, "", "1 0 a|2 0 b|3 1 c|4 0 d"},
      {"names in other letter case", "create table notes(ID INTEGER PRIMARY KEY, Kind INT, BODY TEXT);", 0, "",
       "1 0 a|2 0 b|3 1 c|4 0 d"},
      {"two columns swapped", "create table notes(id INTEGER PRIMARY KEY, body TEXT, kind INT);", -1,
       "the new notes has body as column 2 where the copy writes kind", ""},
      {"another name", "create table notes(id INTEGER PRIMARY KEY, kind INT, text TEXT);", -1,
       "the new notes has text as column 3 where the copy writes body", ""},
      {"a column missing", "create table notes(id INTEGER PRIMARY KEY, kind INT);", -1,
       "the new notes has 2 columns; the copy writes body as column 3", ""},
      {"columns after that fill themselves",
       "create table notes(id INTEGER PRIMARY KEY, kind INT, body TEXT, seen INTEGER NOT NULL DEFAULT 7, note);", 0,
       "", "1 0 a 7 NULL|2 0 b 7 NULL|3 1 c 7 NULL|4 0 d 7 NULL"},
      {"a column after that cannot", "create table notes(id INTEGER PRIMARY KEY, kind INT, body TEXT, seen NOT NULL);",
       -1, "the new notes has a column seen (NOT NULL without a default) after the 3 columns the copy writes", ""},
      {"no such table", "", -1, "no such table: notes", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    createFiles(std::string(c.notes) + kIndexTable);
    CurrentImportTable = u"notes";
    EXPECT_EQ(CopyNotes(), c.result);
    CurrentImportTable = nullptr;
    if (c.result != 0) {
      EXPECT_EQ(failure(), c.reason);
    }
    CloseTargetDb();
    std::string rows;
    if (*c.notes != '\0') {
      for (const Row& row : target("select * from notes order by 1")) {
        std::string line;
        for (const std::string& value : row) line += (line.empty() ? "" : " ") + value;
        rows += (rows.empty() ? "" : "|") + line;
      }
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), c.result == 0 ? 3 : 0);
    EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from sqlite_master where name = 'import_record'"),
              c.result == 0 ? 1 : 0);
  }
}

// The index rows a copy writes go through the same check.
TEST_P(NewTableCheckTest, IndexTableOfAnotherLayoutFailsTheTable) {
  createFiles("create table notes(id INTEGER PRIMARY KEY, kind INT, body TEXT);"
              "create table msg_index(id INTEGER PRIMARY KEY, msg_uid, msg_id, group_id, group_type, type, u_from, "
              "u_tos, mtime, msg);");
  EXPECT_EQ(CopyNotes(), -1);
  EXPECT_EQ(failure(), "the new msg_index has msg_uid as column 2 where the copy writes msg_id");
  CloseTargetDb();
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from notes"), 0);
}

// Refused rows are skipped (the rows after them still arrive, and a refused
// row gets no index row), counted, and kept in the record with the database's
// reason for the first; a trigger's refusal says that it was a trigger.
TEST_P(NewTableCheckTest, RefusedRowsAreCountedWithTheReasonForTheFirst) {
  const struct {
    const char* name;
    const char* notes;
    const char* written;  // bodies of the rows that arrived
    long long refused;
    const char* reason;
  } kCases[] = {
      {"none", "create table notes(id INTEGER PRIMARY KEY, kind INT, body TEXT);", "abcd", 0, ""},
      {"duplicate key", "create table notes(id INTEGER PRIMARY KEY, kind INT UNIQUE, body TEXT);", "ac", 2,
       "UNIQUE constraint failed: notes.kind"},
      {"check", "create table notes(id INTEGER PRIMARY KEY, kind INT, body TEXT CHECK(body <> 'b'));", "acd", 1,
       "CHECK constraint failed: notes"},
      {"trigger",
       "create table notes(id INTEGER PRIMARY KEY, kind INT, body TEXT);"
       "create trigger no_c before insert on notes when new.body in ('c', 'd') begin select raise(abort, 'not c'); end;",
       "ab", 2, "a trigger refused it: not c"},
      {"ignored by the table", "create table notes(id INTEGER PRIMARY KEY, kind INT UNIQUE ON CONFLICT IGNORE, body);",
       "ac", 2, "the new table ignored it (ON CONFLICT IGNORE or a trigger's RAISE(IGNORE))"},
      {"ignored by a trigger",
       "create table notes(id INTEGER PRIMARY KEY, kind INT, body TEXT);"
       "create trigger skip_b before insert on notes when new.body = 'b' begin select raise(ignore); end;",
       "acd", 1, "the new table ignored it (ON CONFLICT IGNORE or a trigger's RAISE(IGNORE))"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    createFiles(std::string(c.notes) + kIndexTable);
    CurrentImportTable = u"notes";
    EXPECT_EQ(CopyNotes(), 0);
    CurrentImportTable = nullptr;
    CloseTargetDb();
    const long long written = static_cast<long long>(std::strlen(c.written));
    EXPECT_EQ(QueryRows(targetPath(), "select group_concat(body, '') from (select body from notes order by id)"),
              (std::vector<Row>{{written > 0 ? c.written : "NULL"}}));
    // Index rows only for the rows of kind 0 that arrived.
    EXPECT_EQ(QueryRows(targetPath(), "select group_concat(msg, '') from (select msg from msg_index order by id)"),
              QueryRows(targetPath(), "select group_concat(body, '') from "
                                      "(select body from notes where kind = 0 order by id)"));
    EXPECT_EQ(target("select rows, refused, refused_reason from import_record where table_name = 'notes'"),
              (std::vector<Row>{{std::to_string(written), std::to_string(c.refused), c.reason}}));
  }
}

// A record made before refusals were kept gets their columns; its rows read
// as none refused.
TEST_P(NewTableCheckTest, RecordWithoutRefusalColumnsGetsThem) {
  createFiles(std::string("create table notes(id INTEGER PRIMARY KEY, kind INT UNIQUE, body TEXT);"
                          "create table import_record(table_name TEXT PRIMARY KEY NOT NULL, "
                          "rows INTEGER NOT NULL DEFAULT 0);"
                          "insert into import_record values('earlier', 5);") +
              kIndexTable);
  CurrentImportTable = u"notes";
  EXPECT_EQ(CopyNotes(), 0);
  CurrentImportTable = nullptr;
  CloseTargetDb();
  EXPECT_EQ(target("select table_name, rows, refused, refused_reason from import_record order by table_name"),
            (std::vector<Row>{{"earlier", "5", "0", ""}, {"notes", "2", "2", "UNIQUE constraint failed: notes.kind"}}));
}

INSTANTIATE_TEST_SUITE_P(Encodings, NewTableCheckTest,
                         ::testing::Values(std::make_pair("UTF-8", "UTF-8"), std::make_pair("UTF-8", "UTF-16le"),
                                           std::make_pair("UTF-16le", "UTF-8"),
                                           std::make_pair("UTF-16le", "UTF-16le")),
                         [](const auto& param) {
                           std::string name = std::string(param.param.first) + "_to_" + param.param.second;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
