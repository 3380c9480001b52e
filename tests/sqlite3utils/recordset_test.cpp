// The recordset: walking rows, column metadata, typed getters and their NULL
// defaults, name and index checks, a failed step, and finalize.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layer_test_support.h"

namespace {

// All three are the layer's own errors, code 1000, and each differs from the others only in its
// message.
const ThrownError kBadName = Thrown(1000, "CPPSQLITE_ERROR[1000]: Invalid field name requested");
const ThrownError kBadIndex = Thrown(1000, "CPPSQLITE_ERROR[1000]: Invalid field index requested");
const ThrownError kNoStatement = Thrown(1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");

// Three rows: ordinary values, all NULL, and a number beyond 32 bits.
class RecordsetTest : public ConnectionTest {
 protected:
  // The base SetUp must run first, because the inserts below need an open db_.
  void SetUp() override {
    ConnectionTest::SetUp();
    exec("create table item(id integer primary key, name text, price real, qty integer, "
         "note text, data blob)");
    // The note "12abc" lets the tests see SQLite read a leading number; the blob holds two bytes,
    // 00 and FF.
    exec("insert into item values(1, 'pen', 1.5, 12, '12abc', x'00ff')");
    // The doubled quote is SQL escaping, so the stored name is ink's. The other four columns are
    // NULL.
    exec("insert into item values(2, 'ink''s', null, null, null, null)");
    // 5000000000 does not fit in 32 bits, and x'' stores an empty blob rather than NULL.
    exec("insert into item values(3, 'big', 2.25, 5000000000, 'x', x'')");
  }

  // The recordset of one row of item.
  Ref<IDBRecordset> row(int id) { return query("select * from item where id = " + std::to_string(id)); }
};

// A null pointer maps to "(null)", so a NULL field can be compared as an ordinary string.
std::string Text(const char16_t* value) { return value ? Utf16ToUtf8(value) : "(null)"; }

TEST_F(RecordsetTest, WalksEveryRowInOrder) {
  Ref<IDBRecordset> recordset = query("select id, name, price, qty, note from item order by id");
  Rows seen;
  // The recordset starts on its first row. isEof is checked before each read, and moveNext
  // advances after the row is read.
  for (; !recordset->isEof(); recordset->moveNext()) {
    std::vector<std::string>& fields = seen.emplace_back();
    for (const char16_t* name : {u"id", u"name", u"price", u"qty", u"note"})
      fields.push_back(Text(recordset->getValue(name)));
  }
  EXPECT_EQ(seen, (Rows{{"1", "pen", "1.5", "12", "12abc"},
                        {"2", "ink's", "(null)", "(null)", "(null)"},
                        {"3", "big", "2.25", "5000000000", "x"}}));
  EXPECT_TRUE(recordset->isEof());
}

TEST_F(RecordsetTest, DescribesItsColumns) {
  Ref<IDBRecordset> recordset = query("select id, name, price, data, qty + 1 as more from item where id = 1");
  ASSERT_EQ(recordset->getFieldCount(), 5);
  // The type codes are SQLite's fundamental types: 1 integer, 2 real, 3 text, 4 blob (5, NULL,
  // appears later). They describe the value in the current row, not the declared type.
  const struct {
    const char* name;
    const char* declType;
    int type;
  } kColumns[] = {
      {"id", "integer", 1}, {"name", "text", 3}, {"price", "real", 2},
      {"data", "blob", 4},  {"more", "(null)", 1},
  };
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Text(recordset->getFieldName(i)), kColumns[i].name);
    EXPECT_EQ(Text(recordset->getFieldDeclType(i)), kColumns[i].declType);
    EXPECT_EQ(recordset->getFieldType(i), kColumns[i].type);
    // getFieldIndex must undo getFieldName; "more" is an expression with no declared type, so its
    // declType is null.
    EXPECT_EQ(recordset->getFieldIndex(U16(kColumns[i].name).c_str()), i);
  }
}

TEST_F(RecordsetTest, TypedGettersReadValues) {
  Ref<IDBRecordset> recordset = row(1);
  EXPECT_EQ(recordset->getInt(u"qty", 7), 12);
  // A text column read through getInt goes through SQLite's conversion rather than returning the
  // default.
  EXPECT_EQ(recordset->getInt(u"note", 0), 12);  // SQLite reads the leading number of "12abc"
  EXPECT_EQ(recordset->getInt64(u"qty", -5), 12);
  EXPECT_EQ(recordset->getDouble(u"price", -1.0), 1.5);
  EXPECT_EQ(Text(recordset->getString(u"name", u"default")), "pen");
  EXPECT_FALSE(recordset->isNull(u"note"));
  // The temporary Ref returned by row(3) is released at the end of this full expression.
  EXPECT_EQ(row(3)->getInt64(u"qty", 0), 5000000000LL);
}

TEST_F(RecordsetTest, NullFieldsGiveTheDefaults) {
  Ref<IDBRecordset> recordset = row(2);
  const char16_t* const fallback = u"fallback";
  EXPECT_EQ(recordset->getInt(u"qty", 7), 7);
  EXPECT_EQ(recordset->getInt64(u"qty", -5), std::int64_t{-5});
  // The default passes through unchanged even at the bottom of the 32-bit range.
  EXPECT_EQ(recordset->getInt64(u"qty", INT32_MIN), std::int64_t{INT32_MIN});
  EXPECT_EQ(recordset->getDouble(u"price", -2.5), -2.5);
  // Pointers are compared, so a NULL field must return the very fallback pointer passed in, not a
  // copy of it.
  EXPECT_EQ(recordset->getString(u"note", fallback), fallback);
  EXPECT_EQ(recordset->getValue(u"note"), nullptr);
  EXPECT_TRUE(recordset->isNull(u"note"));
  // Type 5 is SQLite's NULL type, reported for the NULL blob in row 2.
  EXPECT_EQ(recordset->getFieldType(recordset->getFieldIndex(u"data")), 5);
}

TEST_F(RecordsetTest, ReadsTheExactBytesOfABlob) {
  Ref<IDBRecordset> recordset = row(1);
  int length = -1;
  // length is an output parameter; it starts at -1 so the test can tell that it was written.
  const unsigned char* bytes = recordset->getBlob(u"data", length);
  ASSERT_EQ(length, 2);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0xFF);
  // Assigning the new Ref releases the row-1 recordset, and bytes is not read after this point.
  recordset = row(3);
  recordset->getBlob(u"data", length);
  EXPECT_EQ(length, 0);
  // An empty blob still reports type 4, the blob type, not NULL.
  EXPECT_EQ(recordset->getFieldType(recordset->getFieldIndex(u"data")), 4);
}

TEST_F(RecordsetTest, NamesMustMatchExactly) {
  Ref<IDBRecordset> recordset = row(1);
  int length = 0;
  // Each name fails in a different way: wrong case, null, missing, one letter short, a trailing
  // space, or empty. Every one must throw kBadName.
  const std::function<void(IDBRecordset*)> byName[] = {
      [](IDBRecordset* r) { r->getFieldIndex(u"ID"); },
      [](IDBRecordset* r) { r->getFieldIndex(nullptr); },
      [](IDBRecordset* r) { r->getValue(u"Name"); },
      [](IDBRecordset* r) { r->getInt(u"ID", 7); },
      [](IDBRecordset* r) { r->getInt64(u"QTY", -5); },
      [](IDBRecordset* r) { r->getDouble(u"pricE", 0.0); },
      [](IDBRecordset* r) { r->getDateTime(u"stamp", 0); },
      [](IDBRecordset* r) { r->getString(u"nam", u""); },
      [&](IDBRecordset* r) { r->getBlob(u"data ", length); },
      [](IDBRecordset* r) { r->isNull(u""); },
  };
  for (const auto& call : byName) EXPECT_EQ(CatchDBError([&] { call(recordset.get()); }), kBadName);
}

TEST_F(RecordsetTest, IndexesMustBeInRange) {
  Ref<IDBRecordset> recordset = row(1);
  int length = 0;
  const int count = recordset->getFieldCount();
  // -1 and count lie just outside the valid range 0 to count-1. For this six-column row, that is
  // -1 and 6.
  for (const int index : {-1, count}) {
    const std::function<void()> calls[] = {
        [&] { recordset->getFieldName(index); },  [&] { recordset->getFieldDeclType(index); },
        [&] { recordset->getFieldType(index); },  [&] { recordset->getValue(index); },
        [&] { recordset->getInt(index, 0); },     [&] { recordset->getInt64(index, 0); },
        [&] { recordset->getDouble(index, 0); },  [&] { recordset->getDateTime(index, 0); },
        [&] { recordset->getString(index, u""); }, [&] { recordset->getBlob(index, length); },
        [&] { recordset->isNull(index); },
    };
    for (const auto& call : calls) EXPECT_EQ(CatchDBError(call), kBadIndex) << index;
  }
}

TEST_F(RecordsetTest, DuplicateNamesReadTheFirstColumn) {
  // With the name a repeated, a lookup must return the first column (value 1); b stays at index 2.
  Ref<IDBRecordset> recordset = query("select 1 as a, 2 as a, 3 as b");
  EXPECT_EQ(recordset->getInt(u"a", 0), 1);
  EXPECT_EQ(recordset->getFieldIndex(u"b"), 2);
}

TEST_F(RecordsetTest, AFailedStepEndsTheRecordset) {
  // abs of the smallest 64-bit integer overflows. That happens only on the second row, so the
  // first row reads normally.
  Ref<IDBRecordset> recordset =
      query("select abs(x) from (select 1 as x union all select -9223372036854775808)");
  EXPECT_EQ(recordset->getInt(0, 0), 1);
  EXPECT_EQ(CatchDBError([&] { recordset->moveNext(); }),
            Thrown(1, "SQLITE_ERROR[1]: integer overflow"));
  // After the failed step the recordset no longer holds a statement, so even isEof throws.
  EXPECT_EQ(CatchDBError([&] { recordset->isEof(); }), kNoStatement);
  EXPECT_EQ(CatchDBError([&] { recordset->finalize(); }), ThrownError{});
}

TEST_F(RecordsetTest, AfterFinalizeEveryReadThrows) {
  Ref<IDBRecordset> recordset = row(1);
  recordset->finalize();
  int length = 0;
  const std::function<void()> calls[] = {
      [&] { recordset->getFieldCount(); },      [&] { recordset->getFieldIndex(u"id"); },
      [&] { recordset->getFieldName(0); },      [&] { recordset->getFieldDeclType(0); },
      [&] { recordset->getFieldType(0); },      [&] { recordset->getValue(0); },
      [&] { recordset->getInt(u"id", 0); },     [&] { recordset->getInt64(0, 0); },
      [&] { recordset->getDouble(0, 0); },      [&] { recordset->getDateTime(0, 0); },
      [&] { recordset->getString(0, u""); },    [&] { recordset->getBlob(0, length); },
      [&] { recordset->isNull(0); },            [&] { recordset->isEof(); },
      [&] { recordset->moveNext(); },
  };
  for (const auto& call : calls) EXPECT_EQ(CatchDBError(call), kNoStatement);
  EXPECT_EQ(CatchDBError([&] { recordset->finalize(); }), ThrownError{});
  // The statement is gone, so the connection closes.
  EXPECT_EQ(CatchDBError([&] { db_->close(); }), ThrownError{});
}

}  // namespace
