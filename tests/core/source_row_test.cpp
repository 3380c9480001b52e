// SourceRow finds a column by the text of the name asked for, whatever order
// and however often a handler asks for names from row to row, and hands out
// UTF-16 texts that stay put for the rest of the row.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/old_row_batch.h"
#include "import/source_row.h"

namespace {

// Rows of an in-memory UTF-8 statement taken into one batch.
class Rows {
 public:
  explicit Rows(const char* sql) {
    EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    const int count = sqlite3_column_count(statement);
    batch_.clear(count);
    for (int i = 0; i < count; ++i)
      names_.emplace_back(static_cast<const char16_t*>(sqlite3_column_name16(statement, i)));
    while (sqlite3_step(statement) == SQLITE_ROW) batch_.takeRow(statement, TextEncoding::kUtf8);
    sqlite3_finalize(statement);
  }
  ~Rows() { sqlite3_close(db_); }
  const OldRowBatch& batch() const { return batch_; }
  const std::vector<std::u16string>& names() const { return names_; }

 private:
  sqlite3* db_ = nullptr;
  OldRowBatch batch_;
  std::vector<std::u16string> names_;
};

// Whether a call fails as a read of a name the statement lacks fails.
template <typename Call>
bool FailsAsUnknownName(Call call) {
  try {
    call();
  } catch (IDBException* e) {
    const std::u16string message = e->getErrorMessage();
    e->release();
    return message.find(u"Invalid field name requested") != std::u16string::npos;
  }
  return false;
}

// Column i of row r holds (r + 1) * 100 + i.
constexpr const char* kNumberedRows =
    "with recursive n(r) as (select 0 union all select r + 1 from n where r < 199) "
    "select (r + 1) * 100 + 0 as c0, (r + 1) * 100 + 1 as c1, (r + 1) * 100 + 2 as c2, "
    "(r + 1) * 100 + 3 as c3, (r + 1) * 100 + 4 as c4, (r + 1) * 100 + 5 as c5 from n";

// Each row asks for a different sequence of names, with skips, repeats and
// changes of order, far more sequences than the row learns: every read must
// still give the column of that name.
TEST(SourceRowNames, AnyOrderOfReadsFindsTheColumnOfEachName) {
  const Rows rows(kNumberedRows);
  SourceRow row(rows.names(), TextEncoding::kUtf8);
  std::mt19937 random(7);
  // A few fixed orders most rows repeat, and random ones in between.
  const std::vector<std::vector<int>> usual = {{0, 1, 2, 3, 4, 5}, {5, 0, 0, 3, 1}, {2, 2, 2}};
  for (std::size_t r = 0; r < rows.batch().rows(); ++r) {
    row.moveTo(rows.batch(), r);
    std::vector<int> reads = usual[r % usual.size()];
    if (r % 4 == 3) {
      reads.clear();
      for (int k = static_cast<int>(random() % 12); k > 0; --k) reads.push_back(static_cast<int>(random() % 6));
    }
    for (const int column : reads) {
      // A fresh copy of the name each time: only its text may count.
      const std::u16string name = u"c" + std::u16string(1, static_cast<char16_t>(u'0' + column));
      ASSERT_EQ(row.int64(name.c_str()), static_cast<std::int64_t>((r + 1) * 100 + column))
          << "row " << r << " column " << column;
    }
  }
}

// A name kept in memory the handler reuses for another name: the same
// address with other text is another column.
TEST(SourceRowNames, ReusedNameMemoryIsReadByItsNewText) {
  const Rows rows(kNumberedRows);
  SourceRow row(rows.names(), TextEncoding::kUtf8);
  char16_t name[3] = u"c1";
  for (std::size_t r = 0; r < 3; ++r) {
    row.moveTo(rows.batch(), r);
    const std::int64_t base = static_cast<std::int64_t>((r + 1) * 100);
    name[1] = u'1';
    EXPECT_EQ(row.int64(name), base + 1);
    name[1] = u'4';
    EXPECT_EQ(row.int64(name), base + 4);
  }
  // Longer and shorter names that start alike are other names.
  row.moveTo(rows.batch(), 0);
  EXPECT_TRUE(FailsAsUnknownName([&] { row.int64(u"c10"); }));
  EXPECT_TRUE(FailsAsUnknownName([&] { row.int64(u"c"); }));
  EXPECT_EQ(row.int64(u"c1"), 101);
}

TEST(SourceRowNames, UnknownNamesFailEveryTimeAndDuplicatesReadTheFirstColumn) {
  const Rows rows("select 1 as a, 2 as b, 3 as a");
  SourceRow row(rows.names(), TextEncoding::kUtf8);
  row.moveTo(rows.batch(), 0);
  EXPECT_EQ(row.int64(u"a"), 1);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_TRUE(FailsAsUnknownName([&] { row.int64(u"missing"); }));
    EXPECT_TRUE(FailsAsUnknownName([&] { row.int64(u""); }));
    EXPECT_TRUE(FailsAsUnknownName([&] { row.int64(nullptr); }));
  }
  EXPECT_EQ(row.int64(u"b"), 2);
  EXPECT_EQ(row.int64(u"a"), 1);
}

// A UTF-16 text the worker makes itself (from UTF-8, from an integer) stays
// where it is while other fields and the same field are read again.
TEST(SourceRowTexts, TextsStayPutForTheRestOfTheRow) {
  const Rows rows(
      "select 'h\xC3\xA9llo' as t, -9223372036854775807 - 1 as i, 'b' as u union all "
      "select 'second row, longer than the first', 42, 'c'");
  SourceRow row(rows.names(), TextEncoding::kUtf8);
  const struct {
    std::u16string text, integer;
  } kExpected[] = {{u"h\u00E9llo", u"-9223372036854775808"}, {u"second row, longer than the first", u"42"}};
  for (std::size_t r = 0; r < 2; ++r) {
    row.moveTo(rows.batch(), r);
    const char16_t* text = row.textPtr(u"t");
    const char16_t* integer = row.textPtr(u"i");
    row.textPtr(u"u");
    EXPECT_EQ(row.textPtr(u"t"), text);
    EXPECT_EQ(row.textPtr(u"i"), integer);
    EXPECT_EQ(std::u16string(text), kExpected[r].text);
    EXPECT_EQ(std::u16string(integer), kExpected[r].integer);
    EXPECT_EQ(row.decimal(u"i"), kExpected[r].integer);
  }
}

}  // namespace
