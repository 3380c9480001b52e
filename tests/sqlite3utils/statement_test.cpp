// The prepared statement: binding each kind of value, running again, the
// errors of binding and running, a blob's bytes, and finalize.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layer_test_support.h"

namespace {

// This is the same error the recordset reports once its statement is gone.
const ThrownError kNoStatement = Thrown(1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");

class StatementTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    // The columns are used positionally by the five-parameter insert below.
    exec("create table item(id integer primary key, name text, qty integer, price real, data blob)");
  }
};

TEST_F(StatementTest, BindsEachKindAndKeepsBindingsForTheNextRun) {
  Ref<IDBStatement> insert = compile("insert into item values(?, ?, ?, ?, ?)");
  {
    std::u16string name = u"it's \u65e5\u672c";
    EXPECT_EQ(insert->bindText(2, name.c_str()), 0);
    name.assign(u"overwritten after binding");  // the bound text was copied
  }
  EXPECT_EQ(insert->bindInt(1, 1), 0);
  EXPECT_EQ(insert->bindInt64(3, 5000000000LL), 0);
  EXPECT_EQ(insert->bindDouble(4, 2.5), 0);
  EXPECT_EQ(insert->bindNull(5), 0);
  // execUpdate returns the number of rows changed, 1 for each insert.
  EXPECT_EQ(insert->execUpdate(), 1);
  // Only parameter 1 is bound again; the other four keep their values, so row 2 repeats row 1
  // apart from its id.
  EXPECT_EQ(insert->bindInt(1, 2), 0);
  EXPECT_EQ(insert->execUpdate(), 1);
  // The text is read back through SQLite directly, as UTF-8.
  EXPECT_EQ(rows("select id, name, qty, price, data from item order by id"),
            (Rows{{"1", "it's \xe6\x97\xa5\xe6\x9c\xac", "5000000000", "2.5", "NULL"},
                  {"2", "it's \xe6\x97\xa5\xe6\x9c\xac", "5000000000", "2.5", "NULL"}}));
}

TEST_F(StatementTest, RunningTwiceInsertsTwice) {
  exec("create table log(v integer)");
  Ref<IDBStatement> insert = compile("insert into log values(?)");
  insert->bindInt(1, 7);
  EXPECT_EQ(insert->execUpdate(), 1);
  // The second run succeeds without a reset between runs, so execUpdate leaves the statement ready
  // to run again.
  EXPECT_EQ(insert->execUpdate(), 1);
  EXPECT_EQ(rows("select v from log"), (Rows{{"7"}, {"7"}}));
}

TEST_F(StatementTest, BindingOutsideTheParametersThrowsRange) {
  // SQLite numbers parameters from 1. With two parameters, 0 and 3 are the nearest indices on
  // either side of the valid range.
  Ref<IDBStatement> insert = compile("insert into item(id, name) values(?, ?)");
  const unsigned char byte = 1;
  const struct {
    std::function<int(IDBStatement*, int)> bind;
    const char* message;
  } kBindings[] = {
      {[](IDBStatement* s, int i) { return s->bindText(i, u"x"); }, "Error binding string param"},
      {[](IDBStatement* s, int i) { return s->bindInt(i, 1); }, "Error binding int param"},
      {[](IDBStatement* s, int i) { return s->bindInt64(i, 1); }, "Error binding int64 param"},
      {[](IDBStatement* s, int i) { return s->bindDouble(i, 1.0); }, "Error binding double param"},
      {[&](IDBStatement* s, int i) { return s->bindBlob(i, &byte, 1); }, "Error binding blob param"},
      {[](IDBStatement* s, int i) { return s->bindNull(i); }, "Error binding NULL param"},
  };
  for (const auto& binding : kBindings) {
    for (const int index : {0, 3}) {
      // Every bind kind fails with code 25 and a message that names that kind.
      EXPECT_EQ(CatchDBError([&] { binding.bind(insert.get(), index); }),
                Thrown(25, std::string("SQLITE_RANGE[25]: ") + binding.message))
          << index;
    }
  }
}

TEST_F(StatementTest, AConstraintFailureIsThrownAndTheStatementStaysUsable) {
  exec("insert into item(id) values(1)");
  Ref<IDBStatement> insert = compile("insert into item(id) values(?)");
  insert->bindInt(1, 1);
  // The duplicate id 1 is rejected with SQLite's constraint message.
  EXPECT_EQ(CatchDBError([&] { insert->execUpdate(); }),
            Thrown(19, "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: item.id"));
  // Rebinding and running again after the failure works, so the failed run left the statement
  // usable.
  insert->bindInt(1, 2);
  EXPECT_EQ(insert->execUpdate(), 1);
  EXPECT_EQ(rows("select id from item order by id"), (Rows{{"1"}, {"2"}}));
}

TEST_F(StatementTest, AStatementThatYieldsARowThrowsWhatResetGives) {
  Ref<IDBStatement> select = compile("select 1");
  // A statement that yields a row is not treated as an update; the thrown error carries code 0 and
  // SQLite's text for it.
  EXPECT_EQ(CatchDBError([&] { select->execUpdate(); }), Thrown(0, "SQLITE_OK[0]: not an error"));
}

// A blob written through bindBlob reads back byte for byte, whatever the
// text encoding of the file; a text read as a blob gives its bytes as stored.
TEST(StatementBlob, KeepsItsExactBytesInEachEncoding) {
  std::vector<unsigned char> bytes = {0x00, 0x41};
  // Bytes 0x80 to 0xFF cannot stand alone as UTF-8, so any text conversion of the blob would
  // change them. The total is 2 + 128 + 1 = 131 bytes.
  for (int b = 0x80; b <= 0xFF; ++b) bytes.push_back(static_cast<unsigned char>(b));
  bytes.push_back(0x00);  // an odd count, ending in a zero byte
  const unsigned char none = 0;
  ScratchDir dir;
  const struct {
    const char* file;
    const char16_t* pragma;
    std::vector<unsigned char> storedText;  // u"a\u00e9" in the file's encoding
  } kEncodings[] = {
      {"utf8.db", u"pragma encoding = 'UTF-8'", {0x61, 0xC3, 0xA9}},
      {"utf16le.db", u"pragma encoding = 'UTF-16le'", {0x61, 0x00, 0xE9, 0x00}},
      {"utf16be.db", u"pragma encoding = 'UTF-16be'", {0x00, 0x61, 0x00, 0xE9}},
  };
  for (const auto& encoding : kEncodings) {
    SCOPED_TRACE(encoding.file);
    CSQLite3DB* db = OpenConnection(dir.file(encoding.file));
    db->execUpdate(encoding.pragma);
    db->execUpdate(u"create table item(id integer, data blob)");
    IDBStatement* insert = nullptr;
    db->compileStatement(u"insert into item values(?, ?)", &insert);
    insert->bindInt(1, 1);
    insert->bindBlob(2, bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(insert->execUpdate(), 1);
    insert->bindInt(1, 2);
    insert->bindBlob(2, &none, 0);  // an empty blob, not NULL
    EXPECT_EQ(insert->execUpdate(), 1);
    insert->bindInt(1, 3);
    // A text value goes into the blob column. Read back as a blob, it yields the bytes stored in
    // the file's encoding: 3 in UTF-8, 4 in either UTF-16 order.
    insert->bindText(2, u"a\u00e9");
    EXPECT_EQ(insert->execUpdate(), 1);
    // The statement is released before the query and the close that follow.
    insert->release();

    IDBRecordset* recordset = nullptr;
    db->execQuery(u"select data from item order by id", &recordset);
    int length = -1;
    const unsigned char* read = recordset->getBlob(u"data", length);
    // std::max guards the vector's range in case length is left negative.
    EXPECT_EQ(std::vector<unsigned char>(read, read + std::max(length, 0)), bytes);
    recordset->moveNext();
    recordset->getBlob(u"data", length);
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(recordset->isNull(u"data"));
    recordset->moveNext();
    read = recordset->getBlob(u"data", length);
    EXPECT_EQ(std::vector<unsigned char>(read, read + std::max(length, 0)), encoding.storedText);
    recordset->release();
    CloseAndRelease(db);
  }
}

TEST_F(StatementTest, AfterFinalizeEveryUseThrows) {
  Ref<IDBStatement> insert = compile("insert into item(id) values(?)");
  // reset and finalize both return 0 on a live statement.
  EXPECT_EQ(insert->reset(), 0);
  EXPECT_EQ(insert->finalize(), 0);
  const unsigned char byte = 1;
  const std::function<void()> calls[] = {
      [&] { insert->execUpdate(); },         [&] { insert->bindText(1, u"x"); },
      [&] { insert->bindInt(1, 1); },        [&] { insert->bindInt64(1, 1); },
      [&] { insert->bindDouble(1, 1.0); },   [&] { insert->bindBlob(1, &byte, 1); },
      [&] { insert->bindNull(1); },
  };
  for (const auto& call : calls) EXPECT_EQ(CatchDBError(call), kNoStatement);
  EXPECT_EQ(insert->finalize(), 0);  // a second finalize does nothing
  // Unlike the bind calls, reset after finalize returns 0 instead of throwing.
  EXPECT_EQ(insert->reset(), 0);
}

}  // namespace
