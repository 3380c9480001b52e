// Row-for-row copies: each table's values arrive in the new table's order,
// texts exactly as read (quotes in any column), NULL texts as '' and NULL
// integers as 0, times unchanged.
#include <ostream>
#include <string>
#include <vector>

#include "import/handlers.h"
#include "tables_fixture.h"

namespace {

// One table's copy: the import to run, the old rows to insert, the query to read back, and the
// rows that query must return.
struct PlainCase {
  const char* name;
  int (*handler)();
  const char* oldRows;  // SQL run on the old database
  const char* newRows;  // query on the new database
  std::vector<Row> expected;
};

// Lets GoogleTest show the case name instead of the structure's bytes.
void PrintTo(const PlainCase& c, std::ostream* out) { *out << c.name; }

// Each case has a full row with a quote in its texts and a sparse row. In the sparse row's
// expected values, NULL texts become '' and NULL integers 0. group_room and muc_room each expect
// one value more than the old insert gives, a trailing 0 for the new column that has no old
// source. key_value maps main_version id 2 to main_un_version, 3 to main_custom_version and 9 to
// the empty key.
const PlainCase kPlainCases[] = {
    {"group_file", ImportGroupFile,
     "insert into group_file values('f1', 'g1', 'O''Brien.doc', 5000000000, 'h1', "
     "'2013-05-01 10:20:30', '2013-05-02 08:00:00', 'o@x', 'O''Brien');"
     "insert into group_file(id, group_id) values('f2', 'g1');",
     "select * from group_file order by id",
     {{"f1", "g1", "O'Brien.doc", "5000000000", "h1", "2013-05-01 10:20:30", "2013-05-02 08:00:00",
       "o@x", "O'Brien"},
      {"f2", "g1", "", "0", "", "", "", "", ""}}},

    {"group_info", ImportGroupInfo,
     "insert into group_info values('g1', 'v''1', 'c1', 'Team ''A''', 'm1,m2', 3);"
     "insert into group_info(id) values('g2');",
     "select * from group_info order by id",
     {{"g1", "v'1", "c1", "Team 'A'", "m1,m2", "3"}, {"g2", "", "", "", "", "0"}}},

    // member was an unquoted place once: a quote in it no longer loses the table.
    {"group_room", ImportGroupRoom,
     "insert into group_room values('r1', 'n1', 'Room ''1''', 't''1', 'no''te', "
     "'2013-05-01 10:20:30', 12, 50, 'ow''ner', 'ad''min', 'a''b,c', 'ad''dr', 7, 'm9', "
     "'2013-05-03 09:00:00', 'fv1', 20);"
     "insert into group_room(id) values('r2');",
     "select * from group_room order by id",
     {{"r1", "n1", "Room '1'", "t'1", "no'te", "2013-05-01 10:20:30", "12", "50", "ow'ner",
       "ad'min", "a'b,c", "ad'dr", "7", "m9", "2013-05-03 09:00:00", "fv1", "20", "0"},
      {"r2", "", "", "", "", "", "0", "0", "", "", "", "", "0", "", "", "", "0", "0"}}},

    {"group_user", ImportGroupUser,
     "insert into group_user values(1, 'g1', 'u1', 2);"
     "insert into group_user values(2, 'g1', 'u''2', NULL);",
     "select * from group_user order by id",
     {{"1", "g1", "u1", "2"}, {"2", "g1", "u'2", "0"}}},

    // admin and member were unquoted places once.
    {"muc_room", ImportMucRoom,
     "insert into muc_room values('m1', 'room1', 'Na''me', 'ad''min', 'me''mber', "
     "'2013-05-01 10:00:00', '2013-05-01 11:00:00', 'sub''ject', 1, 2, 3);"
     "insert into muc_room(id) values('m2');",
     "select * from muc_room order by id",
     {{"m1", "room1", "Na'me", "ad'min", "me'mber", "2013-05-01 10:00:00", "2013-05-01 11:00:00",
       "sub'ject", "1", "2", "3", "0"},
      {"m2", "", "", "", "", "", "", "", "0", "0", "0", "0"}}},

    {"company_info", ImportCompanyInfo,
     "insert into company_info values('c1', 'co''de', 'v''2', 1, 'S''n', 'F''n', 4, 250);"
     "insert into company_info(id) values('c2');",
     "select * from company_info order by id",
     {{"c1", "co'de", "v'2", "1", "S'n", "F'n", "4", "250"},
      {"c2", "", "", "0", "", "", "0", "0"}}},

    {"corp_config", ImportCorpConfig,
     "insert into corp_config values('k''1', 'va''lue', 3);"
     "insert into corp_config(id) values('k2');",
     "select * from corp_config order by id",
     {{"k'1", "va'lue", "3"}, {"k2", "", "0"}}},

    {"dept_info", ImportDeptInfo,
     "insert into dept_info values('d1', 'd0', 'c1', 'Sa''les', 5);"
     "insert into dept_info(id) values('d2');",
     "select * from dept_info order by id",
     {{"d1", "d0", "c1", "Sa'les", "5"}, {"d2", "", "", "", "0"}}},

    {"key_value from main_version", ImportKeyValue,
     "insert into main_version values(2, '5.1''a');"
     "insert into main_version values(3, 'c7');"
     "insert into main_version values(9, 'x');",
     "select * from key_value order by key",
     {{"", "x"}, {"main_custom_version", "c7"}, {"main_un_version", "5.1'a"}}},

    {"org_config", ImportOrgConfig,
     "insert into org_config values(1, 'o''1', 'c1', 2, 3, 4);"
     "insert into org_config(id) values(2);",
     "select * from org_config order by id",
     {{"1", "o'1", "c1", "2", "3", "4"}, {"2", "", "", "0", "0", "0"}}},

    {"title_info", ImportTitleInfo,
     "insert into title_info values('t1', 'Mana''ger', 'c1', 6);"
     "insert into title_info(id) values('t2');",
     "select * from title_info order by id",
     {{"t1", "Mana'ger", "c1", "6"}, {"t2", "", "", "0"}}},

    {"user_dept_title", ImportUserDeptTitle,
     "insert into user_dept_title values(1, 'u''1', 'c1', 'd1', 't1', 2);"
     "insert into user_dept_title(id) values(2);",
     "select * from user_dept_title order by id",
     {{"1", "u'1", "c1", "d1", "t1", "2"}, {"2", "", "", "", "", "0"}}},

    {"user_info", ImportUserInfo,
     "insert into user_info values('u1', 'c1', 1, 'lo''gin', 'a''b@x', '1''3', 'Full ''Name', 7, "
     "2);"
     "insert into user_info(id) values('u2');",
     "select * from user_info order by id",
     {{"u1", "c1", "1", "lo'gin", "a'b@x", "1'3", "Full 'Name", "7", "2"},
      {"u2", "", "0", "", "", "", "", "0", "0"}}},

    {"window_layout", ImportWindowLayout,
     "insert into window_layout values(1, 'x=1;y=''2''');"
     "insert into window_layout(id) values(2);",
     "select * from window_layout order by id",
     {{"1", "x=1;y='2'"}, {"2", ""}}},
};

// A TablesTest run once per PlainCase.
class PlainTableCopy : public TablesTest, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainTableCopy, CopiesEveryRowInTheNewOrder) {
  const PlainCase& c = GetParam();
  execSource(c.oldRows);
  EXPECT_EQ(c.handler(), 0);
  EXPECT_EQ(target(c.newRows), c.expected);
  // The counter keeps its starting 1, because these tables' times arrive as they were.
  EXPECT_EQ(MillisecondCounter(), 1) << "no time text of these tables is normalised";
}

// Nothing is inserted into the old table. The handler must still return 0 and leave the target
// table empty.
TEST_P(PlainTableCopy, EmptyOldTableCommitsNothing) {
  const PlainCase& c = GetParam();
  EXPECT_EQ(c.handler(), 0);
  EXPECT_TRUE(target(c.newRows).empty());
}

// Every case runs under both tests of this suite.
INSTANTIATE_TEST_SUITE_P(Tables, PlainTableCopy, ::testing::ValuesIn(kPlainCases),
                         CaseName());

}  // namespace
