// Every text must read and store through the layer exactly as SQLite's own
// conversion makes it: compared here over a seeded random mix of well-formed
// and broken texts, in a UTF-8 and a UTF-16 database.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "Common/Extend/SQLite3Utils/IDBStatement.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "tests/support/test_db.h"  // TempDir

namespace {

constexpr int kTextsPerRun = 4000;

// Pieces that random texts are made of: the common cases and every kind of
// malformed sequence SQLite reads leniently.
const std::vector<std::string> kUtf8Pieces = {
    "a",        "hello ",   "it's",       "\xC3\xA9",         "\xE4\xBD\xA0\xE5\xA5\xBD",
    "\xF0\x9F\x98\x80",     "\xEF\xBB\xBF" /* BOM */,        "\xEF\xBF\xBE" /* U+FFFE */,
    "\xEF\xBF\xBF",         "\xEF\xBF\xBD", "\x80" /* lone continuation */, "\xC3" /* cut */,
    "\xC0\x80" /* overlong NUL */,          "\xE0\x80\xAF" /* overlong */,
    "\xED\xA0\x80" /* surrogate */,         "\xF4\x90\x80\x80" /* beyond U+10FFFF */,
    "\xF8\x88\x80\x80\x80", "\xFF",         std::string(1, '\0'), "\xC2\x80",
    "\xF0\x90\x80",         "\xE2\x82\xAC\x80\x80",
};

const std::vector<std::u16string> kUtf16Pieces = {
    u"a",      u"hello ", u"it's",       u"\u00E9",    u"\u4F60\u597D", u"\U0001F600",
    u"\uFEFF", u"\uFFFE", u"\uFFFF",     u"\uFFFD",    u"\u0080",       u"\u07FF",
    u"\u0800", std::u16string(1, char16_t(0xD800)) /* lone high */,
    std::u16string(1, char16_t(0xDC00)) /* lone low */,
    std::u16string{char16_t(0xDC00), char16_t(0xD800)} /* reversed pair */,
    std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)} /* U+10FFFF */,
};

template <typename Text>
Text RandomText(std::mt19937& random, const std::vector<Text>& pieces) {
  Text text;
  const int count = static_cast<int>(random() % 12);
  for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
  return text;
}

std::u16string Utf16Of(const void* text) {
  return text != nullptr ? std::u16string(static_cast<const char16_t*>(text)) : u"<null>";
}

class TextTransfer : public ::testing::Test {
 protected:
  void open(const char16_t* encoding) {
    db_ = static_cast<CSQLite3DB*>(CreateDBConnection());
    db_->open(Utf8ToUtf16(dir_.file("texts.db")).c_str());
    db_->execUpdate((std::u16string(u"pragma encoding = '") + encoding + u"'").c_str());
    db_->execUpdate(u"create table t(id INTEGER PRIMARY KEY, layer TEXT, own TEXT, n INTEGER)");
  }
  void TearDown() override {
    if (db_ != nullptr) db_->release();
  }
  // Binds random texts through the layer and through SQLite's own call;
  // the number of rows whose stored values differ.
  int bindingDifferences();

  TempDir dir_;
  CSQLite3DB* db_ = nullptr;
};

// Raw bytes stored as text, as a UTF-8 file may hold them (a UTF-16 file is
// read by SQLite alone).
TEST_F(TextTransfer, ReadingAUtf8FileGivesSQLitesOwnUtf16) {
  open(u"UTF-8");
  std::mt19937 random(7);
  sqlite3_stmt* insert = db_->compile(u"insert into t(id, own) values(?, cast(? as text))");
  db_->transaction(0);
  for (int id = 1; id <= kTextsPerRun; ++id) {
    const std::string bytes = RandomText(random, kUtf8Pieces);
    sqlite3_bind_int(insert, 1, id);
    sqlite3_bind_blob(insert, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  db_->transaction(1);
  sqlite3_finalize(insert);

  IDBRecordset* rows = nullptr;
  db_->execQuery(u"select own, id from t order by id", &rows);
  sqlite3_stmt* own = db_->compile(u"select own from t order by id");
  int checked = 0;
  for (; !rows->isEof(); rows->moveNext(), ++checked) {
    ASSERT_EQ(sqlite3_step(own), SQLITE_ROW);
    const std::u16string layer = Utf16Of(rows->getValue(0));
    // Read twice: the second read must not disturb the first one's text.
    const char16_t* again = rows->getString(0, u"<null>");
    EXPECT_EQ(layer, Utf16Of(sqlite3_column_text16(own, 0))) << "row " << rows->getInt(1, 0);
    EXPECT_EQ(layer, Utf16Of(again));
  }
  sqlite3_finalize(own);
  rows->release();
  EXPECT_EQ(checked, kTextsPerRun);
}

int TextTransfer::bindingDifferences() {
  std::mt19937 random(11);
  IDBStatement* layer = nullptr;
  db_->compileStatement(u"insert into t(id, layer, n) values(?, ?, ?)", &layer);
  sqlite3_stmt* own = db_->compile(u"update t set own = ? where id = ?");
  db_->transaction(0);
  for (int id = 1; id <= kTextsPerRun; ++id) {
    const std::u16string text = RandomText(random, kUtf16Pieces);
    layer->bindInt(1, id);
    layer->bindText(2, text.c_str());
    // A text that looks like a number meets the column's integer affinity.
    layer->bindText(3, (id % 7 == 0 ? u"42" : text.c_str()));
    layer->execUpdate();
    sqlite3_bind_text16(own, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(own, 2, id);
    EXPECT_EQ(sqlite3_step(own), SQLITE_DONE);
    sqlite3_reset(own);
  }
  db_->transaction(1);
  sqlite3_finalize(own);
  layer->release();
  EXPECT_EQ(db_->queryScalar(u"select count(*) from t where typeof(n) = 'integer'"), kTextsPerRun / 7);
  return db_->queryScalar(
      u"select count(*) from t where typeof(layer) <> typeof(own) or hex(layer) <> hex(own)");
}

TEST_F(TextTransfer, BindingToAUtf8FileStoresSQLitesOwnBytes) {
  open(u"UTF-8");
  EXPECT_EQ(bindingDifferences(), 0);
}

TEST_F(TextTransfer, BindingToAUtf16FileStoresSQLitesOwnBytes) {
  open(u"UTF-16le");
  EXPECT_EQ(bindingDifferences(), 0);
}

// A file the layer creates takes the UTF-16 encoding (sqlite3_open16's), and
// a file with content keeps its own.
TEST(OpenedFileEncoding, NewFileTakesUtf16AndAFileWithContentKeepsItsOwn) {
  TempDir dir;
  const std::string made = dir.file("made by the layer.db");
  const std::string utf8 = dir.file("utf8.db");
  ExecSqlWithKey(utf8, "", "create table t(x)");
  const struct {
    std::string path;
    const char16_t* expected;
  } kFiles[] = {{made, u"UTF-16le"}, {utf8, u"UTF-8"}};
  for (const auto& file : kFiles) {
    auto* db = static_cast<CSQLite3DB*>(CreateDBConnection());
    db->open(Utf8ToUtf16(file.path).c_str());
    db->execUpdate(u"create table if not exists u(y)");
    IDBRecordset* rows = nullptr;
    db->execQuery(u"pragma encoding", &rows);
    EXPECT_EQ(std::u16string(rows->getValue(0)), file.expected) << file.path;
    rows->release();
    db->release();
  }
}

// In a UTF-16 file a value can have an odd number of bytes (bytes, or a text
// cast from them). SQLite's UTF-16 form of it has no whole zero unit at its
// end; the layer gives its whole units, the last byte as one unit more, and
// a terminator, and never reads past the value.
TEST_F(TextTransfer, OddByteCountInAUtf16FileEndsAfterItsLastByte) {
  open(u"UTF-16le");
  db_->execUpdate(u"insert into t(id, own) values(1, x'4100420043'), (2, cast(x'41004200' || x'43' as text)), "
                  u"(3, x'41')");
  IDBRecordset* rows = nullptr;
  db_->execQuery(u"select own from t order by id", &rows);
  for (const char16_t* expected : {u"ABC", u"ABC", u"A"}) {
    ASSERT_FALSE(rows->isEof());
    EXPECT_EQ(std::u16string(rows->getValue(0)), expected);
    EXPECT_EQ(std::u16string(rows->getString(0, u"")), expected);
    rows->moveNext();
  }
  rows->release();
}

}  // namespace
