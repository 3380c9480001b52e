// Every value kind the copy transforms or hands on arrives exactly, whatever
// the encodings of the old and the new file: message texts with and without
// face codes, quotes, characters beyond the basic plane, empty and NULL
// texts, 64-bit message numbers, thumbnails, in every message table. A text
// that travels in the old file's own bytes must still be whole when the
// insert runs, however often the same field is read meanwhile.
#include <string>
#include <vector>

#include "tests/messages/messages_fixture.h"

namespace {

class ExactValues : public MessagesTest, public ::testing::WithParamInterface<EncodingPair> {
 protected:
  void createDatabases() override {
    CreateDatabases(SchemaSqlIn(OldSchemaSql(), GetParam().oldFile),
                    SchemaSqlIn(NewSchemaSql(), GetParam().newFile));
  }
};

// A message text as the old file holds it (SQL), the row's face flag, the
// text the new row keeps and the text its index row searches.
struct MessageText {
  const char* sql;
  int face;
  const char* kept;
  const char* searched;
};

const MessageText kTexts[] = {
    {"'hello/smile/world'", 1, "hello/smile/world", "helloworld"},
    {"'a/b/c'", 0, "a/b/c", "a/b/c"},
    {"'it''s \"quoted\" and a\\/b/x/c'", 1, "it's \"quoted\" and a\\/b/x/c", "it's \"quoted\" and a/bc"},
    {"'it''s \"quoted\"'", 0, "it's \"quoted\"", "it's \"quoted\""},
    {"'😀 /wave/𝄞 𠀋'", 1, "😀 /wave/𝄞 𠀋", "😀 𝄞 𠀋"},
    {"'🎉𝄞'", 0, "🎉𝄞", "🎉𝄞"},
    {"'你好/14/世界'", 1, "你好/14/世界", "你好世界"},
    {"''", 1, "", ""},
    {"NULL", 1, "", ""},
    {"''", 0, "", ""},
    {"NULL", 0, "", ""},
    // Longer than any small buffer of SQLite's own.
    {"'x' || replace(hex(zeroblob(200)), '00', 'é😀') || '/smile/'", 1,
     nullptr /* made below */, nullptr},
};

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string kLongKept = "x" + Repeated("é😀", 200) + "/smile/";
const std::string kLongSearched = "x" + Repeated("é😀", 200);

std::string Kept(const MessageText& text) { return text.kept != nullptr ? text.kept : kLongKept; }
std::string Searched(const MessageText& text) { return text.searched != nullptr ? text.searched : kLongSearched; }

// One-to-one, group and room messages: each text once as an indexed text
// message, then once more in a kind that is not indexed.
TEST_P(ExactValues, MessageTextsOfEveryChatTable) {
  std::string chat, group, room;
  Rows chatRows, groupRows, roomRows, indexRows;
  for (const char* kind : {"0", "3"}) {
    const bool indexed = std::string(kind) == "0";
    for (const MessageText& text : kTexts) {
      const std::string face = std::to_string(text.face);
      chat += std::string(chat.empty() ? "" : ",") + "(" + kind + ", 0, 'Me', 'bob', '2013-05-01 10:20:30.500', " +
              face + ", " + text.sql + ")";
      group += std::string(group.empty() ? "" : ",") + "('g1', " + kind + ", 'ann', 'Me', '2013-05-01 10:20:30.500', " +
               face + ", " + text.sql + ")";
      room += std::string(room.empty() ? "" : ",") + "('r1', " + kind + ", 0, 'ann', 'Me', '2013-05-01 10:20:30.500', " +
              face + ", " + text.sql + ")";
      const std::string searched = indexed ? Searched(text) : "";
      chatRows.push_back({Kept(text), searched});
      groupRows.push_back({Kept(text), searched});
      roomRows.push_back({Kept(text), searched});
    }
  }
  execSource("insert into chat_msg(type, act, u_from, u_to, mtime, face, msg) values" + chat);
  execSource("insert into group_msg(group_id, type, u_from, u_tos, mtime, face, msg) values" + group);
  execSource("insert into muc_msg(room_id, type, act, u_from, u_tos, mtime, face, msg) values" + room);

  ASSERT_EQ(ImportChatMsg(), 0);
  ASSERT_EQ(ImportGroupMsg(), 0);
  ASSERT_EQ(ImportMucMsg(), 0);

  EXPECT_EQ(target("select msg, msg_text from chat_msg order by id"), chatRows);
  EXPECT_EQ(target("select msg, msg_text from group_msg order by id"), groupRows);
  EXPECT_EQ(target("select msg, msg_text from muc_msg order by id"), roomRows);
  for (const char* groupType : {"SUC", "GROUP", "MUC"}) {
    for (const MessageText& text : kTexts) indexRows.push_back({groupType, Searched(text)});
  }
  EXPECT_EQ(target("select group_type, msg from msg_index order by id"), indexRows);
  // Every text stays text: none became NULL or bytes on the way.
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from chat_msg where typeof(msg) <> 'text' or "
                                      "typeof(msg_text) <> 'text'"),
            0);
}

// Extended, SMS and system messages: 64-bit message numbers as decimal
// texts, and texts searched with their subject or title.
TEST_P(ExactValues, NumbersAndTextsOfTheOtherMessageTables) {
  execSource(R"(insert into ext_msg(mid, re_mid, u_from, u_tos, face, mtime, subject, re_msg, msg) values
    (9223372036854775807, -9223372036854775808, 'ann', 'Me', 1, '2013-05-01 10:20:30.500', 'sub''ject 😀',
     'it''s', 'hi/smile/ 𠀋'),
    (9007199254740993, 0, 'ann', 'Me', 0, '2013-05-01 10:20:30.500', '', NULL, NULL),
    (NULL, NULL, '', '', 1, '2013-05-01 10:20:30.500', NULL, '', ''))");
  execSource(R"(insert into sms_msg(mid, u_from, u_tos, mtime, strval, msg) values
    (-1, 'ann', 'Me', '2013-05-01 10:20:30.500', '𝄞', 'it''s 😀/smile/'),
    (4294967296, 'ann', 'Me', '2013-05-01 10:20:30.500', NULL, ''))");
  execSource(R"(insert into system_msg(type, title, mtime, msg) values
    ('7', 'ti''tle 你好', '2013-05-01 10:20:30.500', '🎉 /x/'),
    (NULL, NULL, '2013-05-01 10:20:30.500', NULL))");

  ASSERT_EQ(ImportExtMsg(), 0);
  ASSERT_EQ(ImportSmsMsg(), 0);
  ASSERT_EQ(ImportSystemMsg(), 0);

  EXPECT_EQ(target("select mid, re_mid, subject, re_msg, msg from ext_msg order by id"),
            (Rows{{"9223372036854775807", "-9223372036854775808", "sub'ject 😀", "it's", "hi/smile/ 𠀋"},
                  {"9007199254740993", "0", "", "", ""},
                  {"0", "0", "", "", ""}}));
  EXPECT_EQ(target("select mid, strval, msg from sms_msg order by id"),
            (Rows{{"-1", "𝄞", "it's 😀/smile/"}, {"4294967296", "", ""}}));
  EXPECT_EQ(target("select type, title, msg from system_msg order by id"),
            (Rows{{"7", "ti'tle 你好", "🎉 /x/"}, {"", "", ""}}));
  EXPECT_EQ(target("select type, group_id, msg from msg_index order by id"),
            (Rows{{"2", "9223372036854775807", "sub'ject 😀 | hi 𠀋"},
                  {"2", "9007199254740993", " | "},
                  {"2", "0", " | "},
                  {"10", "-1", "it's 😀/smile/"},
                  {"10", "4294967296", ""},
                  {"21", "1", "ti'tle 你好 | 🎉 /x/ "},
                  {"21", "2", " |  "}}));
}

// Thumbnails travel as the very bytes, an empty one stays empty and a
// missing one stays NULL; the file names beside them as texts.
TEST_P(ExactValues, ThumbnailsAndFileNames) {
  execSource(R"(insert into ft_rec(task_id, filename, img_abbr_len, img_abbr_data) values
    ('t1', 'pic 😀.png', 11, x'0089504e470d0a1a0a00ff'),
    ('t2', 'it''s.jpg', 0, x''),
    ('t3', '', 0, NULL),
    ('t4', NULL, 300, zeroblob(300)))");

  ASSERT_EQ(ImportFtRec(), 0);

  EXPECT_EQ(target("select task_id, filename, img_abbr_len, img_abbr_data, typeof(img_abbr_data) from ft_rec "
                   "order by id"),
            (Rows{{"t1", "pic 😀.png", "11", "x'0089504E470D0A1A0A00FF'", "blob"},
                  {"t2", "it's.jpg", "0", "x''", "blob"},
                  {"t3", "", "0", "NULL", "null"},
                  {"t4", "", "300", "x'" + std::string(600, '0') + "'", "blob"}}));
}

INSTANTIATE_TEST_SUITE_P(Encodings, ExactValues, ::testing::ValuesIn(kEncodingPairs), EncodingPairName);

}  // namespace
