// group_msg and muc_msg: rows in the new column order, room kinds, index rows.
#include <string>

#include "tests/messages/messages_fixture.h"

namespace {

using MessagesGroup = MessagesTest;
using MessagesMuc = MessagesTest;

TEST_F(MessagesGroup, CopiesRowsAndIndexesOnlyTypeZero) {
  // Row 1 is an indexed type-0 text with face codes and quotes. Row 2 is type 1 with face 1. Row 3
  // has face 0 and NULL attachment, validity and state.
  execSource(R"(insert into group_msg(id, group_id, type, u_from, u_tos, mtime, face, font, msg,
      msg_id, attachment_id, msg_invalid, state) values
    (1, 'g''1', 0, 'o''hara', 'ann;bob', '2013-05-01 10:20:30', 1, 'f''1', 'hello/smile/world',
     'm''1', 'at''1', 0, 2),
    (2, 'g2', 1, 'ann', 'bob', '2013-05-01 10:20:31', 1, 'f', 'x/y/z', 'm2', '', 1, 0),
    (3, 'g2', 0, 'bob', 'ann', '2013-05-01 10:20:32.500', 0, 'f', 'it''s a/b/c', 'm3', NULL, NULL,
     NULL);)");

  ASSERT_EQ(ImportGroupMsg(), 0);

  // Expected rows follow the target's order: id, face, state, type, attachment, font, group id,
  // msg_id, two empty columns, sender, recipients, time, message, search text, msg_invalid, then
  // an empty column. Row 3's NULL state and msg_invalid become "0". Row 2 gets no search text
  // despite face 1, because only type 0 is indexed.
  EXPECT_EQ(target("select * from group_msg order by id"),
            (Rows{{"1", "1", "2", "0", "at'1", "f'1", "g'1", "m'1", "", "", "o'hara", "ann;bob",
                   "2013-05-01 10:20:30.001", "hello/smile/world", "helloworld", "0", ""},
                  {"2", "1", "0", "1", "", "f", "g2", "m2", "", "", "ann", "bob",
                   "2013-05-01 10:20:31.002", "x/y/z", "", "1", ""},
                  {"3", "0", "0", "0", "", "f", "g2", "m3", "", "", "bob", "ann",
                   "2013-05-01 10:20:32.500", "it's a/b/c", "it's a/b/c", "0", ""}}));
  // Each index row puts the group id in group_id and the sender in msg_uid, with "GROUP" and 24.
  // Index ids 1 and 2 point at source rows 1 and 3.
  EXPECT_EQ(target("select * from msg_index order by id"),
            (Rows{{"1", "1", "o'hara", "g'1", "GROUP", "24", "o'hara", "ann;bob",
                   "2013-05-01 10:20:30.001", "helloworld"},
                  {"2", "3", "bob", "g2", "GROUP", "24", "bob", "ann", "2013-05-01 10:20:32.500",
                   "it's a/b/c"}}));
}

TEST_F(MessagesMuc, CopiesRowsAndIndexesOnlyKindZero) {
  // Row 2 carries act 2 on type 0, row 3 an act that leaves type 5 alone, and row 4 a time with
  // milliseconds and NULL addition and task id.
  execSource(R"(insert into muc_msg(id, room_id, type, act, u_from, u_tos, mtime, face, font, msg,
      addition, msg_id, ft_taskid, state) values
    (1, 'r''1', 0, 0, 'o''hara', 'ann', '2013-05-01 10:20:30', 1, 'f''1', 'hello/smile/world',
     'ad''1', 'm''1', 't''1', 4),
    (2, 'r2', 0, 2, 'ann', 'bob', '2013-05-01 10:20:31', 0, 'f', 'joined', '', 'm2', '', 0),
    (3, 'r2', 5, 7, 'ann', 'bob', '2013-05-01 10:20:32', 0, 'f', 'five', '', 'm3', '', 0),
    (4, 'r2', 0, 0, 'bob', 'ann', '2013-05-01 10:20:33.250', 0, 'f', 'a/b', NULL, 'm4', NULL, 1);)");

  ASSERT_EQ(ImportMucMsg(), 0);

  // Act 2 turns type 0 into kind 12, so that text gets no search text. Rows 1 to 3 take .001 to
  // .003 from the counter, and row 4 keeps its .250.
  EXPECT_EQ(target("select * from muc_msg order by id"),
            (Rows{{"1", "0", "t'1", "1", "f'1", "o'hara", "ann", "2013-05-01 10:20:30.001", "m'1",
                   "", "", "hello/smile/world", "helloworld", "4", "r'1", "ad'1"},
                  {"2", "12", "", "0", "f", "ann", "bob", "2013-05-01 10:20:31.002", "m2", "", "",
                   "joined", "", "0", "r2", ""},
                  {"3", "5", "", "0", "f", "ann", "bob", "2013-05-01 10:20:32.003", "m3", "", "",
                   "five", "", "0", "r2", ""},
                  {"4", "0", "", "0", "f", "bob", "ann", "2013-05-01 10:20:33.250", "m4", "", "",
                   "a/b", "a/b", "1", "r2", ""}}));
  // Only the kind-0 rows 1 and 4 are indexed, under "MUC" and 1, with the room id in group_id.
  EXPECT_EQ(
      target("select * from msg_index order by id"),
      (Rows{{"1", "1", "o'hara", "r'1", "MUC", "1", "o'hara", "ann", "2013-05-01 10:20:30.001",
             "helloworld"},
            {"2", "4", "bob", "r2", "MUC", "1", "bob", "ann", "2013-05-01 10:20:33.250", "a/b"}}));
}

TEST_F(MessagesMuc, MapsActOntoTheKind) {
  struct Case {
    int type;
    int act;
    int kind;
  };
  // Acts 2, 3, 30 and 40 map to kinds 12, 13, 14 and 15, while 20, 21 and 50 pass through as the
  // kind. Acts 7 and 31 leave the type unchanged. Unlike chat_msg, type 1 here is not indexed,
  // since only kind 0 is.
  const Case cases[] = {{0, 2, 12},  {0, 3, 13},  {0, 20, 20}, {0, 21, 21}, {0, 30, 14},
                        {0, 40, 15}, {0, 50, 50}, {5, 7, 5},   {0, 31, 0},  {1, 0, 1}};
  std::string sql = "insert into muc_msg(type, act, room_id, u_from, msg) values";
  Rows expectedKinds;
  Rows expectedIndexed;
  for (const Case& c : cases) {
    // The pointer difference gives the 1-based position, which is the id the source assigns to
    // id-less rows in insert order.
    const std::string id = std::to_string(&c - cases + 1);
    sql += std::string(&c == cases ? "" : ",") + "(" + std::to_string(c.type) + ", " +
           std::to_string(c.act) + ", 'r', 'ann', 'text')";
    expectedKinds.push_back({id, std::to_string(c.kind)});
    if (c.kind == 0) expectedIndexed.push_back({id});
  }
  execSource(sql);

  ASSERT_EQ(ImportMucMsg(), 0);

  EXPECT_EQ(target("select id, type from muc_msg order by id"), expectedKinds);
  EXPECT_EQ(target("select msg_id from msg_index order by id"), expectedIndexed);
}

}  // namespace
