// chat_msg: kinds, direction against the signed-in user, index rows.
#include <string>
#include <vector>

#include "tests/messages/messages_fixture.h"

namespace {

using MessagesChat = MessagesTest;

const char* kChatColumns =
    "insert into chat_msg(id, type, act, u_from, u_to, mtime, face, font, msg, addition, msg_id, "
    "ft_taskid, state) values";

// The five rows cover a sent text with face codes, a received row whose time already has
// milliseconds, a kind that is not indexed, quotes with a NULL time, and a row where neither party
// is the user, with NULL in the trailing columns.
TEST_F(MessagesChat, CopiesRowsAndWritesIndexRowsForTextMessages) {
  execSource(std::string(kChatColumns) + R"(
    (1, 0, 0, 'me', 'bob', '2013-05-01 10:20:30', 1, 'song', 'hello/smile/world', 'add1', 'm1', 't1', 3),
    (2, 1, 0, 'bob', 'ME', '2013-05-01 10:20:31.250', 0, 'song', 'a/b/c', 'add2', 'm2', 't2', 0),
    (3, 3, 0, 'me', 'bob', '2013-05-01 10:20:32', 1, 'song', 'x/y/z', 'add3', 'm3', 't3', 0),
    (4, 0, 0, 'Me', 'o''neil', NULL, 0, 'it''s', 'it''s ok', 'it''s', 'm''4', 't''4', 1),
    (5, 1, 0, 'ann', 'bob', '2013-05-01 10:20:33', 0, '', 'hi', NULL, NULL, NULL, NULL);)");

  ASSERT_EQ(ImportChatMsg(), 0);

  // Times without a fraction take the next millisecond counter value in row order. Rows 1, 3 and 5
  // get .001, .002 and .003, even though row 3 is not indexed. Row 2 keeps its .250, and row 4's
  // NULL time stays empty without using a value. With face 1, "hello/smile/world" is searched as
  // "helloworld", while face 0 keeps "a/b/c" as it is. Type 3 becomes kind 10 and gets no search
  // text.
  EXPECT_EQ(target("select * from chat_msg order by id"),
            (Rows{{"1", "0", "t1", "1", "song", "bob", "2013-05-01 10:20:30.001",
                   "hello/smile/world", "helloworld", "m1", "m1", "", "", "3", "add1"},
                  {"2", "1", "t2", "0", "song", "bob", "2013-05-01 10:20:31.250", "a/b/c", "a/b/c",
                   "m2", "m2", "", "", "0", "add2"},
                  {"3", "10", "t3", "1", "song", "bob", "2013-05-01 10:20:32.002", "x/y/z", "",
                   "m3", "m3", "", "", "0", "add3"},
                  {"4", "0", "t'4", "0", "it's", "o'neil", "", "it's ok", "it's ok", "m'4", "m'4",
                   "", "", "1", "it's"},
                  {"5", "1", "", "0", "", "", "2013-05-01 10:20:33.003", "hi", "hi", "", "", "", "",
                   "0", ""}}));
  // Index ids run 1 to 4, while the second column keeps source ids 1, 2, 4 and 5 and skips the
  // type-3 row. The user appears as "Me", the signed-in id's own spelling, whether the row wrote
  // "me" or "ME".
  EXPECT_EQ(
      target("select * from msg_index order by id"),
      (Rows{{"1", "1", "bob", "bob", "SUC", "0", "Me", "bob", "2013-05-01 10:20:30.001",
             "helloworld"},
            {"2", "2", "bob", "bob", "SUC", "0", "bob", "Me", "2013-05-01 10:20:31.250", "a/b/c"},
            {"3", "4", "o'neil", "o'neil", "SUC", "0", "Me", "o'neil", "", "it's ok"},
            {"4", "5", "", "", "SUC", "0", "", "Me", "2013-05-01 10:20:33.003", "hi"}}));
}

TEST_F(MessagesChat, MapsTypeAndActOntoTheKind) {
  struct Case {
    int type;
    int act;
    int kind;
    bool indexed;
  };
  // With act 0 the type becomes the kind, except that types 2, 3 and 4 become 1, 10 and 11. Acts
  // 20, 21, 30, 31, 40, 41 and 50 replace the kind outright. Acts 2 and 99 are ignored, so {0, 99}
  // stays kind 0 and is indexed.
  const Case cases[] = {
      {0, 0, 0, true},    {1, 0, 1, true},    {2, 0, 1, true},    {3, 0, 10, false},
      {4, 0, 11, false},  {7, 0, 7, false},   {-1, 0, -1, false}, {0, 20, 20, false},
      {1, 21, 21, false}, {3, 30, 30, false}, {0, 31, 31, false}, {4, 40, 40, false},
      {0, 41, 41, false}, {2, 50, 50, false}, {1, 2, 1, true},    {0, 99, 0, true},
  };
  std::string sql = "insert into chat_msg(type, act, u_from, u_to, mtime, msg) values";
  Rows expectedKinds;
  Rows expectedIndexed;
  int id = 0;
  // Rows are inserted without ids, so each row's id is its 1-based position in this list.
  for (const Case& c : cases) {
    ++id;
    sql += std::string(id == 1 ? "" : ",") + "(" + std::to_string(c.type) + ", " +
           std::to_string(c.act) + ", 'me', 'bob', '2013-05-01 10:20:30.500', 'text')";
    expectedKinds.push_back({std::to_string(id), std::to_string(c.kind)});
    if (c.indexed) expectedIndexed.push_back({std::to_string(id), "text"});
  }
  execSource(sql);

  ASSERT_EQ(ImportChatMsg(), 0);

  EXPECT_EQ(target("select id, type from chat_msg order by id"), expectedKinds);
  // Only kinds 0 and 1 are indexed, under consecutive index ids.
  EXPECT_EQ(target("select msg_id, msg from msg_index order by id"), expectedIndexed);
  // A max(id) equal to the count shows that index ids run from 1 with no gaps, even where rows
  // that are not indexed sit between indexed ones.
  EXPECT_EQ(QueryNumber(targetPath(), "select max(id) from msg_index"),
            static_cast<long long>(expectedIndexed.size()));
  // Rows that are not indexed keep an empty msg_text, so the non-empty texts number exactly the
  // indexed rows.
  EXPECT_EQ(target("select count(*) from chat_msg where msg_text <> ''"),
            (Rows{{std::to_string(expectedIndexed.size())}}));
}

TEST_F(MessagesChat, TellsDirectionAgainstTheSignedInUser) {
  struct Case {
    int type;
    const char* from;
    const char* to;
    // Expected: the other party, then the index row's sender and recipient.
    const char* peer;
    const char* sender;
    const char* recipient;
  };
  // Sender and recipient follow the type alone: type 0 makes the user the sender even when u_to is
  // the user, and types 1 and 2 make the user the recipient. The peer is whichever party is not
  // the user, compared without letter case, and is empty when neither party is the user.
  const Case cases[] = {
      {0, "me", "bob", "bob", "Me", "bob"},  // sent, the user spelled otherwise
      {0, "bob", "mE", "bob", "Me", "bob"},  // a sent row keeps the user as sender
      {1, "bob", "ME", "bob", "bob", "Me"},
      {2, "Me", "bob", "bob", "bob", "Me"},  // a received row keeps the user as recipient
      {0, "ann", "bob", "", "Me", ""},       // neither party is the user
      {1, "ann", "bob", "", "", "Me"},
      {1, "", "", "", "", "Me"},
  };
  std::string sql = "insert into chat_msg(type, act, u_from, u_to, mtime, msg) values";
  Rows expectedPeers;
  Rows expectedIndex;
  for (const Case& c : cases) {
    // The test is true only for the first element, so commas fall between the value tuples.
    sql += std::string(&c == cases ? "" : ",") + "(" + std::to_string(c.type) + ", 0, '" + c.from +
           "', '" + c.to + "', '2013-05-01 10:20:30.500', 'text')";
    expectedPeers.push_back({c.peer});
    expectedIndex.push_back({c.peer, c.peer, c.sender, c.recipient});
  }
  execSource(sql);

  ASSERT_EQ(ImportChatMsg(), 0);

  EXPECT_EQ(target("select u_peer from chat_msg order by id"), expectedPeers);
  EXPECT_EQ(target("select msg_uid, group_id, u_from, u_tos from msg_index order by id"),
            expectedIndex);
}

TEST_F(MessagesChat, ComparesUserIdsWithoutLetterCaseBeyondAscii) {
  // The signed-in id is in upper case with non-ASCII letters. The first row spells it in lower
  // case and must match, while the ASCII look-alike in the second row must not.
  fake_host::SetCurrentUserId(u"\u00D6LAF.\u0418\u0412\u0410\u041D");  // ÖLAF.ИВАН
  execSource(
      "insert into chat_msg(type, u_from, u_to, msg) values"
      "(0, '\xC3\xB6laf.\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD', 'bob', 'x'),"  // ölaf.иван
      "(0, 'olaf.ivan', 'bob', 'y');");

  ASSERT_EQ(ImportChatMsg(), 0);

  // The matched row gets bob as peer and recipient. The unmatched row gets an empty peer and
  // recipient, yet still names the user as sender because type 0 is a sent row.
  EXPECT_EQ(target("select msg_uid, u_from, u_tos from msg_index order by id"),
            (Rows{{"bob", "\xC3\x96LAF.\xD0\x98\xD0\x92\xD0\x90\xD0\x9D", "bob"},
                  {"", "\xC3\x96LAF.\xD0\x98\xD0\x92\xD0\x90\xD0\x9D", ""}}));
}

TEST_F(MessagesChat, SkipsARowTheTargetRefusesAndItsIndexRow) {
  // This unique index makes the target refuse the second row carrying 'm1'.
  execTarget("create unique index chat_msg_once on chat_msg(msg_id);");
  execSource(
      "insert into chat_msg(type, u_from, u_to, msg, msg_id) values"
      "(0, 'me', 'bob', 'first', 'm1'), (0, 'me', 'bob', 'again', 'm1'),"
      "(1, 'bob', 'me', 'third', 'm3');");

  ASSERT_EQ(ImportChatMsg(), 0);

  // The refused row is dropped and the import still returns 0. Row 3 keeps source id 3, and its
  // index row takes index id 2, so index ids stay consecutive.
  EXPECT_EQ(target("select id, msg from chat_msg order by id"),
            (Rows{{"1", "first"}, {"3", "third"}}));
  EXPECT_EQ(target("select id, msg_id, msg from msg_index order by id"),
            (Rows{{"1", "1", "first"}, {"2", "3", "third"}}));
}

TEST_F(MessagesChat, FailsWithoutTheSignedInUser) {
  CurrentUser = nullptr;
  execSource("insert into chat_msg(type, u_from, u_to, msg) values(0, 'me', 'bob', 'x');");

  // With no signed-in user the import returns -1, and neither target table holds a row afterwards.
  EXPECT_EQ(ImportChatMsg(), -1);

  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), 0);
}

TEST_F(MessagesChat, AnEmptyTableCommitsNothing) {
  EXPECT_EQ(ImportChatMsg(), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg"), 0);
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from msg_index"), 0);
}

}  // namespace
