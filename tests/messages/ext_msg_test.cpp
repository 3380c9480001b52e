// ext_msg and ext_msg_nc: decimal message numbers, three time columns and the
// subject joined into the index text.
#include "tests/messages/messages_fixture.h"

namespace {

using MessagesExt = MessagesTest;
using MessagesExtNc = MessagesTest;

TEST_F(MessagesExt, CopiesRowsAndIndexesSubjectWithMessage) {
  // Row 1 fills every column, and row 2 mixes quotes, a NULL re_stamp and a time that already has
  // milliseconds. Row 3 is NULL except for its id and two numbers; 9007199254740993 is 2^53 + 1,
  // which a double cannot hold exactly.
  execSource(R"(insert into ext_msg(id, mid, re_mid, type, category, source, multi, nc, status,
      u_from, u_tos, dept_tos, title_tos, u_single_tos, dept_buddy, title_buddy, u_single_buddy,
      face, font, re_face, re_font, stamp, re_stamp, mtime, re_subject, subject, re_msg, msg) values
    (1, 1001, 1000, 1, 2, 3, 4, 5, 6, 'ann', 'bob;cy', 'd1', 't1', 's1', 'db', 'tb', 'sb', 0,
     'font', 7, 'refont', '2013-05-01 10:00:00', '2013-05-01 09:00:00', '2013-05-01 10:20:30',
     'Re: x', 'Hello', 'old', 'World'),
    (2, NULL, NULL, 0, 0, 0, 0, 0, 0, 'o''hara', 'bob', 'd''1', 't''1', 's''1', 'd''b', 't''b',
     's''b', 1, 'f''1', 0, 'r''f', '2013-05-01 11:00:00', NULL, '2013-05-01 11:20:30.250',
     'it''s', '', 'it''s old', 'hello/smile/world'),
    (3, 9007199254740993, -5, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
     NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);)");

  ASSERT_EQ(ImportExtMsg(), 0);

  // Within a row, stamp, re_stamp and mtime draw from the counter in that order. Row 1 gets .001,
  // .002 and .003, and row 2's stamp gets .004. Row 2's NULL re_stamp stays empty and its mtime
  // keeps .250. NULL numbers become "0", NULL texts become empty, and the large mid arrives as
  // that exact decimal.
  EXPECT_EQ(target("select * from ext_msg order by id"),
            (Rows{{"1",
                   "1001",
                   "1000",
                   "1",
                   "2",
                   "3",
                   "4",
                   "5",
                   "6",
                   "ann",
                   "bob;cy",
                   "d1",
                   "t1",
                   "s1",
                   "db",
                   "tb",
                   "sb",
                   "0",
                   "font",
                   "7",
                   "refont",
                   "2013-05-01 10:00:00.001",
                   "2013-05-01 09:00:00.002",
                   "2013-05-01 10:20:30.003",
                   "Re: x",
                   "Hello",
                   "old",
                   "World"},
                  {"2",        "0",
                   "0",        "0",
                   "0",        "0",
                   "0",        "0",
                   "0",        "o'hara",
                   "bob",      "d'1",
                   "t'1",      "s'1",
                   "d'b",      "t'b",
                   "s'b",      "1",
                   "f'1",      "0",
                   "r'f",      "2013-05-01 11:00:00.004",
                   "",         "2013-05-01 11:20:30.250",
                   "it's",     "",
                   "it's old", "hello/smile/world"},
                  {"3",  "9007199254740993",
                   "-5", "0",
                   "0",  "0",
                   "0",  "0",
                   "0",  "",
                   "",   "",
                   "",   "",
                   "",   "",
                   "",   "0",
                   "",   "0",
                   "",   "",
                   "",   "",
                   "",   "",
                   "",   ""}}));
  // The index text is the subject, then " | ", then the message with face codes removed when face
  // is 1. So row 2 gives " | helloworld" and the all-NULL row 3 gives " | ". mid lands in
  // group_id, u_from in msg_uid, and every row takes type 2.
  EXPECT_EQ(target("select * from msg_index order by id"),
            (Rows{{"1", "1", "ann", "1001", "", "2", "ann", "bob;cy", "2013-05-01 10:20:30.003",
                   "Hello | World"},
                  {"2", "2", "o'hara", "0", "", "2", "o'hara", "bob", "2013-05-01 11:20:30.250",
                   " | helloworld"},
                  {"3", "3", "", "9007199254740993", "", "2", "", "", "", " | "}}));
  // Four times were stamped, so the counter that started at 1 now reads 5.
  EXPECT_EQ(MillisecondCounter(), 5);
}

TEST_F(MessagesExtNc, CopiesRowsWithTheirMessageNumbersAndNoIndexRows) {
  // This existing index row must come through the import untouched.
  execTarget("insert into msg_index(id, msg) values(4, 'kept');");
  execSource(R"(insert into ext_msg_nc(id, mid, re_mid, u_tos, status) values
    (1, 1001, 1000, 'bob', 1), (2, NULL, 7, 'o''hara', 0), (3, 1001, 1000, 'bob', 1);)");

  ASSERT_EQ(ImportExtMsgNc(), 0);

  // The target's columns run mid, u_tos, status, re_mid, and the table has no id, so rowid gives
  // insert order. The duplicate third row is kept, and the NULL mid becomes 0.
  EXPECT_EQ(
      target("select * from ext_msg_nc order by rowid"),
      (Rows{
          {"1001", "bob", "1", "1000"}, {"0", "o'hara", "0", "7"}, {"1001", "bob", "1", "1000"}}));
  // No index row was added, and the existing one was neither removed nor renumbered.
  EXPECT_EQ(target("select id, msg from msg_index"), (Rows{{"4", "kept"}}));
}

TEST_F(MessagesExtNc, CopiesIntoAnEmptyIndexAndFailsWithoutOne) {
  execSource("insert into ext_msg_nc(mid, re_mid, u_tos, status) values(1, 2, 'bob', 3);");
  ASSERT_EQ(ImportExtMsgNc(), 0);
  EXPECT_EQ(target("select * from ext_msg_nc"), (Rows{{"1", "bob", "3", "2"}}));

  execTarget("delete from ext_msg_nc; drop table msg_index;");
  // Even though this table writes no index rows, the import returns -1 once msg_index is gone, and
  // ext_msg_nc stays empty.
  EXPECT_EQ(ImportExtMsgNc(), -1);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from ext_msg_nc"), 0);
}

}  // namespace
