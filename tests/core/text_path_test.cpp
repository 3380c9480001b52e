// Texts copied unchanged may travel as SQLite holds them instead of through
// a UTF-16 copy of the module's own. Whichever way a text travels, the new
// file must store the very same value and storage class, on UTF-8 and UTF-16
// files and when the two files differ in encoding.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/CSQLite3Query.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "import/column_copy.h"
#include "import/old_row_batch.h"
#include "import/session.h"
#include "import/source_row.h"
#include "import/text_form.h"
#include "tests/support/test_db.h"

namespace {

TEST(LosslessUtf8, AcceptsOnlyTextsThatSurviveTheRoundTrip) {
  const struct {
    const char* name;
    std::string bytes;
    bool lossless;
  } kCases[] = {
      {"ascii", "hello, it's", true},
      {"two, three and four bytes", "\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80", true},
      {"byte order mark", "\xEF\xBB\xBF", true},
      {"U+FFFD itself", "\xEF\xBF\xBD", true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"U+FFFE", "\xEF\xBF\xBE", false},
      {"U+FFFF", "a\xEF\xBF\xBF", false},
      {"zero byte", std::string("a\0b", 3), false},
      {"lone continuation", "a\x80", false},
      {"cut sequence", "\xC3", false},
      {"cut before ascii", "\xE4\xBD" "a", false},
      {"overlong zero", "\xC0\x80", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"five bytes", "\xF8\x88\x80\x80\x80", false},
      {"FF", "\xFF", false},
      {"continuation after a whole sequence", "\xE2\x82\xAC\x80", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsLosslessUtf8(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.lossless)
        << c.name;
  }
}

// Old and new file in the given encodings; the old table t(id, v).
class TextPathTest : public ImportFixture, public ::testing::WithParamInterface<EncodingPair> {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    CreateDatabases(std::string("pragma encoding = '") + EncodingPragmaName(GetParam().oldFile) +
                        "'; create table t(id INTEGER PRIMARY KEY, v);",
                    std::string("pragma encoding = '") + EncodingPragmaName(GetParam().newFile) +
                        "'; create table t(id INTEGER PRIMARY KEY, fast, plain, fast_int INTEGER, "
                        "plain_int INTEGER, fast_text TEXT, plain_text TEXT);");
  }
  bool oldIsUtf8() const { return GetParam().oldFile == HistoryEncoding::kUtf8; }

  // Inserts values into the old t: each SQL expression with one bound blob.
  void insertOld(const std::vector<std::pair<std::string, std::string>>& values) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(sourcePath().c_str(), &db), SQLITE_OK);
    const std::string key = ImportPassphrase();
    sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    for (const auto& [expression, bytes] : values) {
      sqlite3_stmt* insert = nullptr;
      const std::string sql = "insert into t(v) values(" + expression + ")";
      ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr), SQLITE_OK) << sql;
      if (sqlite3_bind_parameter_count(insert) == 1)
        sqlite3_bind_blob(insert, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sql;
      sqlite3_finalize(insert);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
};

// The text as the module reads and binds it when it does not hand the field on.
void BindThroughUtf16(SourceRow& row, RowInsert& insert) { insert.text(row.textPtr(u"v")); }

int CopyBothWays() {
  // Each value goes once each way into columns without affinity, with
  // integer affinity and with text affinity. The fast way comes first in
  // every pair: a field read as UTF-16 before is never handed on.
  static constexpr ColumnValue kValues[] = {Int64Of(u"id"),          TextOf(u"v"), Derived(BindThroughUtf16),
                                            TextOf(u"v"),            Derived(BindThroughUtf16),
                                            TextOf(u"v"),            Derived(BindThroughUtf16)};
  static const PlainTable kTable{{u"select id, v from t",
                                  u"insert into t(id, fast, plain, fast_int, plain_int, fast_text, plain_text) "
                                  u"values(?, ?, ?, ?, ?, ?, ?)"},
                                 Columns(kValues)};
  return CopyPlainTable(kTable);
}

std::string Utf16Bytes(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Random texts from well-formed and broken pieces, as raw bytes of the old
// file's encoding, and values of every other kind.
std::vector<std::pair<std::string, std::string>> MixedValues(bool utf8) {
  const std::vector<std::string> utf8Pieces = {
      "a", "hello ", "42", "\xC3\xA9", "\xE4\xBD\xA0\xE5\xA5\xBD", "\xF0\x9F\x98\x80", "\xEF\xBF\xBE",
      "\x80", "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", std::string(1, '\0')};
  const std::vector<std::u16string> utf16Pieces = {
      u"a", u"hello ", u"42", u"\u00E9", u"\u4F60\u597D", u"\U0001F600", u"\uFFFE", u"\uFFFF",
      std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)), std::u16string(1, u'\0')};
  std::mt19937 random(20240501);
  std::vector<std::pair<std::string, std::string>> values = {
      {"NULL", ""}, {"42", ""}, {"-7.5", ""}, {"x'00ff41'", ""}, {"''", ""}, {"'12'", ""}, {"' 12 '", ""}};
  for (int i = 0; i < 1500; ++i) {
    std::string bytes;
    const int count = static_cast<int>(random() % 6);
    for (int k = 0; k < count; ++k) {
      bytes += utf8 ? utf8Pieces[random() % utf8Pieces.size()]
                    : Utf16Bytes(utf16Pieces[random() % utf16Pieces.size()]);
    }
    if (!utf8 && random() % 10 == 0) bytes += 'Z';  // an odd byte count
    values.emplace_back("cast(? as text)", bytes);
  }
  return values;
}

TEST_P(TextPathTest, EveryValueIsStoredAsTheUtf16WayStoresIt) {
  insertOld(MixedValues(oldIsUtf8()));
  ASSERT_EQ(CopyBothWays(), 0);
  CloseTargetDb();
  EXPECT_EQ(QueryNumber(targetPath(), "select count(*) from t"), 1507);
  EXPECT_EQ(target("select id, typeof(fast), hex(fast), typeof(plain), hex(plain) from t "
                   "where typeof(fast) <> typeof(plain) or hex(fast) <> hex(plain) "
                   "or typeof(fast_int) <> typeof(plain_int) or hex(fast_int) <> hex(plain_int) "
                   "or typeof(fast_text) <> typeof(plain_text) or hex(fast_text) <> hex(plain_text)"),
            std::vector<Row>{});
  // The mix holds numbers in text form: integer affinity made them integers.
  EXPECT_GT(QueryNumber(targetPath(), "select count(*) from t where typeof(fast_int) = 'integer'"), 8);
}

// Which fields may be handed on as SQLite holds them.
TEST_P(TextPathTest, OnlyTextsThatConvertWithoutLossAreHandedOn) {
  const bool utf8 = oldIsUtf8();
  const struct {
    const char* name;
    std::string expression;
    std::string bytes;
    bool handedOn;
  } kCases[] = {
      {"ascii text", "'hello'", "", true},
      {"text beyond ascii", "cast(? as text)", utf8 ? "\xE4\xBD\xA0" : Utf16Bytes(u"\u4F60"), true},
      {"empty text", "''", "", false},
      {"NULL", "NULL", "", false},
      {"integer", "42", "", false},
      {"real", "1.5", "", false},
      {"bytes", "x'4142'", "", false},
      {"text with a zero character", "cast(? as text)", utf8 ? std::string("a\0b", 3) : Utf16Bytes(std::u16string(u"a\0b", 3)), false},
      {utf8 ? "malformed UTF-8" : "odd byte count", "cast(? as text)", utf8 ? "a\x80" : "a\0b", false},
      {utf8 ? "U+FFFE" : "lone surrogate", "cast(? as text)", utf8 ? "\xEF\xBF\xBE" : Utf16Bytes(std::u16string(1, char16_t(0xD800))), !utf8},
  };
  std::vector<std::pair<std::string, std::string>> values;
  for (const auto& c : kCases) values.emplace_back(c.expression, c.bytes);
  insertOld(values);

  ASSERT_EQ(OpenSourceDb(), 1);
  auto* source = static_cast<CSQLite3DB*>(SourceDb);
  const TextEncoding encoding = DatabaseTextEncoding(source->handle());
  sqlite3_stmt* statement = source->compile(u"select v, v as w from t order by id");
  OldRowBatch batch;
  batch.clear(2);
  while (sqlite3_step(statement) == SQLITE_ROW) batch.takeRow(statement, encoding);
  sqlite3_finalize(statement);
  ASSERT_EQ(batch.rows(), std::size(kCases));
  SourceRow row({u"v", u"w"}, encoding);
  for (std::size_t i = 0; i < batch.rows(); ++i) {
    const auto& c = kCases[i];
    row.moveTo(batch, i);
    EXPECT_EQ(static_cast<bool>(row.unchangedText(u"v")), c.handedOn) << c.name;
    // Read as UTF-16 first in this row, a field is not handed on: its text
    // is at hand anyway.
    row.textPtr(u"w");
    EXPECT_FALSE(row.unchangedText(u"w")) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, TextPathTest, ::testing::ValuesIn(kEncodingPairs), EncodingPairName);

}  // namespace
