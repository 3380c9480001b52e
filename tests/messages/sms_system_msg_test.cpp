// sms_msg and system_msg: time columns normalised in their own order, index
// rows of every row.
#include "tests/messages/messages_fixture.h"

namespace {

using MessagesSms = MessagesTest;
using MessagesSystem = MessagesTest;

// Row 1 fills every column. Row 2 has NULL mid and stamp and a doubled quote in each text, which
// SQLite stores as a single quote.
TEST_F(MessagesSms, CopiesRowsAndIndexesEveryRow) {
  execSource(R"(insert into sms_msg(id, mid, type, status, u_operator, u_from, mobile_from,
      mobile_tos, u_tos, dept_tos, title_tos, u_single_tos, dept_buddy, title_buddy,
      u_single_buddy, stamp, mtime, rtime, strval, msg) values
    (1, 501, 1, 2, 'op', 'ann', '139', '138', 'bob', 'd', 't', 's', 'db', 'tb', 'sb',
     '2013-05-01 10:00:00', '2013-05-01 10:20:30', '2013-05-01 10:30:00', 'sv', 'hi there'),
    (2, NULL, 0, 0, 'o''p', 'o''hara', '1''3', '1''4', 'b''ob', 'd''', 't''', 's''', 'd''b',
     't''b', 's''b', NULL, '2013-05-01 11:00:00.750', '2013-05-01 11:00:01', 'it''s',
     'a/b/c it''s');)");

  ASSERT_EQ(ImportSmsMsg(), 0);

  // Times without a fraction of a second gain one in the order stamp, mtime, rtime, counting up
  // across rows. Row 1 gets .001, .002 and .003, and row 2's rtime gets .004, while its mtime
  // keeps the .750 it had and its NULL stamp becomes "". The NULL mid comes out as "0".
  EXPECT_EQ(target("select * from sms_msg order by id"), (Rows{{"1",
                                                                "501",
                                                                "1",
                                                                "2",
                                                                "op",
                                                                "ann",
                                                                "139",
                                                                "138",
                                                                "bob",
                                                                "d",
                                                                "t",
                                                                "s",
                                                                "db",
                                                                "tb",
                                                                "sb",
                                                                "2013-05-01 10:00:00.001",
                                                                "2013-05-01 10:20:30.002",
                                                                "2013-05-01 10:30:00.003",
                                                                "sv",
                                                                "hi there"},
                                                               {"2",
                                                                "0",
                                                                "0",
                                                                "0",
                                                                "o'p",
                                                                "o'hara",
                                                                "1'3",
                                                                "1'4",
                                                                "b'ob",
                                                                "d'",
                                                                "t'",
                                                                "s'",
                                                                "d'b",
                                                                "t'b",
                                                                "s'b",
                                                                "",
                                                                "2013-05-01 11:00:00.750",
                                                                "2013-05-01 11:00:01.004",
                                                                "it's",
                                                                "a/b/c it's"}}));
  // Each index row points at its sms row by msg_id, carries u_from as msg_uid and mid as group_id
  // (0 for the NULL one), and takes the normalised mtime.
  EXPECT_EQ(
      target("select * from msg_index order by id"),
      (Rows{{"1", "1", "ann", "501", "", "10", "ann", "bob", "2013-05-01 10:20:30.002", "hi there"},
            {"2", "2", "o'hara", "0", "", "10", "o'hara", "b'ob", "2013-05-01 11:00:00.750",
             "a/b/c it's"}}));
}

// The target already holds system_msg id 5 and index id 9, so the copies take ids 6 and 7, and
// their index rows take 10 and 11.
TEST_F(MessagesSystem, CopiesRowsAndFilesEachUnderItsOwnId) {
  execTarget("insert into system_msg(id) values(5); insert into msg_index(id) values(9);");
  // In this table rtime comes before mtime. Row 2 leaves status, rtime and strurl NULL; they come
  // out as "0", "" and "", and its mtime keeps .125.
  execSource(R"(insert into system_msg(id, type, title, status, rtime, mtime, strurl, msg) values
    (1, 'notice', 'Notice', 1, '2013-05-01 10:30:00', '2013-05-01 10:20:30', 'http://x/?a=''b''',
     'Text'),
    (2, 3, 'it''s', NULL, NULL, '2013-05-01 11:00:00.125', NULL, 'a/b/c');)");

  ASSERT_EQ(ImportSystemMsg(), 0);

  // mtime is normalised before rtime, though rtime comes first in the row.
  EXPECT_EQ(target("select * from system_msg where id > 5 order by id"),
            (Rows{{"6", "notice", "Notice", "1", "2013-05-01 10:30:00.002",
                   "2013-05-01 10:20:30.001", "http://x/?a='b'", "Text"},
                  {"7", "3", "it's", "0", "", "2013-05-01 11:00:00.125", "", "a/b/c"}}));
  // type is stored as text whether the source held 'notice' or the integer 3.
  EXPECT_EQ(target("select typeof(type) from system_msg where id > 5 order by id"),
            (Rows{{"text"}, {"text"}}));
  // Index rows take the new ids 6 and 7 as both msg_id and group_id, and leave msg_uid, u_from and
  // u_tos empty. They join title and msg as "title | msg ", with a trailing space.
  EXPECT_EQ(
      target("select * from msg_index where id > 9 order by id"),
      (Rows{{"10", "6", "", "6", "", "21", "", "", "2013-05-01 10:20:30.001", "Notice | Text "},
            {"11", "7", "", "7", "", "21", "", "", "2013-05-01 11:00:00.125", "it's | a/b/c "}}));
}

}  // namespace
