// The old rows travel from a reader thread to the worker in batches of
// values the module owns. Whatever the batches hold, every form a handler
// reads must be what reading the old statement directly gives; a failed
// read, a failed write and an empty table behave as one thread did.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/CSQLite3Query.h"
#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "hostapi/import_terms.h"
#include "import/db_failure.h"
#include "import/fault_point.h"
#include "import/run_progress.h"
#include "import/session.h"
#include "import/table_copy.h"
#include "tests/support/test_db.h"

namespace {

// More rows than the batches in flight hold (4 x 512), of every kind, with
// a run of 1.5 MB texts that ends batches by their size instead.
constexpr int kRows = 5000;
constexpr const char* kOldValues =
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
    "insert into t(id, v) select i, case "
    "  when i between 100 and 104 then substr(replace(hex(zeroblob(750000)), '0', 'y'), 1, 1500000) "
    "  when i % 11 = 0 then NULL "
    "  when i % 11 = 1 then (i - 2500) * 1000003 "
    "  when i % 11 = 2 then i / 7.0 "
    "  when i % 11 = 3 then 'row ' || i "
    "  when i % 11 = 4 then char(20320, 65 + i % 50, 128512) "
    "  when i % 11 = 5 then zeroblob(i % 3) "
    "  when i % 11 = 6 then cast('b' || i as blob) "
    "  when i % 11 = 7 then substr('12abc 1e3    42 -7.5 ', 1 + i % 16, 5) "
    "  when i % 11 = 8 then cast(x'61ff62' as text) "
    "  when i % 11 = 9 then cast(x'6100620063' as text) "
    "  else '' end from n;";

constexpr const char* kNewTable =
    "create table t(id INTEGER PRIMARY KEY, fast, as_text, as_int, as_bytes);";

// Every form of the old field v: handed on as it is (when it may be), as
// UTF-16 text, as an integer and as bytes, in that order within each row.
int CopyEveryForm() {
  static const TableCopySpec spec{u"select * from t",
                                  u"insert into t(id, fast, as_text, as_int, as_bytes) values(?, ?, ?, ?, ?)"};
  return CopyTable(spec, [](TableCopy& copy) {
    SourceRow& row = copy.row();
    RowInsert& insert = copy.insert();
    insert.int64(row.int64(u"id")).textOf(row, u"v").text(row.textPtr(u"v")).int64(row.int64(u"v"));
    int length = 0;
    bool isNull = false;
    const unsigned char* bytes = row.blob(u"v", length, isNull);
    insert.blob(bytes, length, isNull).run();
  });
}

sqlite3* OpenKeyed(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  const std::string key = ImportPassphrase();
  sqlite3_key(db, key.data(), static_cast<int>(key.size()));
  return db;
}

// The same rows written by reading the old statement directly, one fresh
// statement per form (a read of one form may convert SQLite's copy of the
// value for the next), as the layer's recordset reads them.
void WriteReference(const std::string& oldPath, const std::string& referencePath) {
  sqlite3* old = OpenKeyed(oldPath);
  sqlite3* reference = OpenKeyed(referencePath);
  sqlite3_exec(reference, "begin", nullptr, nullptr, nullptr);
  for (int form = 0; form < 3; ++form) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(old, "select id, v from t order by id", -1, &statement, nullptr), SQLITE_OK);
    const bool eof = sqlite3_step(statement) != SQLITE_ROW;
    auto* rows = new CSQLite3Query(old, statement, eof);  // finalizes the statement
    static const char* const kWrites[] = {
        "insert into t(id, fast, as_text) values(?1, ?2, ?2)",
        "update t set as_int = ?2 where id = ?1",
        "update t set as_bytes = ?2 where id = ?1",
    };
    sqlite3_stmt* write = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reference, kWrites[form], -1, &write, nullptr), SQLITE_OK);
    for (; !rows->isEof(); rows->moveNext()) {
      sqlite3_bind_int64(write, 1, rows->getInt64(0, 0));
      if (form == 0) {
        const char16_t* text = rows->getValue(1);
        sqlite3_bind_text16(write, 2, text != nullptr ? text : u"", -1, SQLITE_TRANSIENT);
      } else if (form == 1) {
        sqlite3_bind_int64(write, 2, rows->getInt64(1, 0));
      } else if (rows->isNull(1)) {
        sqlite3_bind_null(write, 2);
      } else {
        int length = 0;
        const unsigned char* bytes = rows->getBlob(1, length);
        sqlite3_bind_blob(write, 2, bytes != nullptr ? static_cast<const void*>(bytes) : "", length,
                          SQLITE_TRANSIENT);
      }
      ASSERT_EQ(sqlite3_step(write), SQLITE_DONE);
      sqlite3_reset(write);
    }
    sqlite3_finalize(write);
    rows->release();
  }
  sqlite3_exec(reference, "commit", nullptr, nullptr, nullptr);
  sqlite3_close(reference);
  sqlite3_close(old);
}

// Each column's storage class and bytes: equal rows store equal values.
constexpr const char* kStoredValues =
    "select id, typeof(fast), hex(fast), typeof(as_text), hex(as_text), typeof(as_int), as_int, "
    "typeof(as_bytes), hex(as_bytes) from t order by id";

// What the fault hook does at the reader's batches of t.
std::atomic<int> batchesRead{0};
std::atomic<int> failAtBatch{0};
void FailTheReadAtTheArmedBatch(ImportFaultPoint point, const char16_t* table) {
  if (point != ImportFaultPoint::kOldRowsRead || table == nullptr || std::u16string(table) != u"t") return;
  if (++batchesRead == failAtBatch) ThrowDBError(SQLITE_IOERR, u"the disk went away");
}

class ReaderCopyTest : public ImportFixture, public ::testing::WithParamInterface<EncodingPair> {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    CreateDatabases(std::string("pragma encoding = '") + EncodingPragmaName(GetParam().oldFile) +
                        "'; create table t(id INTEGER PRIMARY KEY, v);",
                    newSchema());
    batchesRead = 0;
    failAtBatch = 0;
    ImportFaultHookForTests = FailTheReadAtTheArmedBatch;
  }
  void TearDown() override {
    ImportFaultHookForTests = nullptr;
    CurrentImportTable = nullptr;
    ImportFixture::TearDown();
  }
  std::string newSchema() const {
    return std::string("pragma encoding = '") + EncodingPragmaName(GetParam().newFile) + "'; " + kNewTable;
  }
  long long newRows() { return QueryNumber(targetPath(), "select count(*) from t"); }
  long long records() { return QueryNumber(targetPath(), "select count(*) from sqlite_master where name = 'import_record'"); }
};

TEST_P(ReaderCopyTest, TableLargerThanTheQueueArrivesExactlyAsReadDirectly) {
  execSource(kOldValues);
  CurrentImportTable = u"t";
  ASSERT_EQ(CopyEveryForm(), 0);
  EXPECT_GT(batchesRead, 2 * 4);  // the queue filled up more than once
  const std::string reference = dir_.file("reference.db");
  ExecSql(reference, newSchema());
  WriteReference(sourcePath(), reference);
  const std::vector<Row> expected = QueryRows(reference, kStoredValues);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kRows));
  const std::vector<Row> copied = target(kStoredValues);
  ASSERT_EQ(copied.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(copied[i], expected[i]) << "row " << i + 1;
  EXPECT_EQ(target("select table_name, rows from import_record"), (std::vector<Row>{{"t", "5000"}}));
}

TEST_P(ReaderCopyTest, EmptyTableCommitsItsRecordAndNoRow) {
  CurrentImportTable = u"t";
  ASSERT_EQ(CopyEveryForm(), 0);
  EXPECT_EQ(newRows(), 0);
  EXPECT_EQ(target("select table_name, rows from import_record"), (std::vector<Row>{{"t", "0"}}));
}

// A failure in the middle of the table, on either side of the queue, fails
// the whole table: nothing of it stays, no record, and the reason is the
// database's. The next copy then runs as usual.
TEST_P(ReaderCopyTest, FailureMidTableRollsTheTableBack) {
  const struct {
    const char* name;
    int failAtBatch;       // the reader's batch whose read fails (0: none)
    const char* newSql;    // run on the new file before the copy
    int code;              // the reason's code
    const char16_t* says;  // a part of its message
  } kCases[] = {
      {"read fails at the third batch", 3, "", SQLITE_IOERR, u"the disk went away"},
      {"read fails at the first batch", 1, "", SQLITE_IOERR, u"the disk went away"},
      {"write fails while the reader waits on a full queue", 0,
       "create trigger fail_late before insert on t when new.id = 4000 "
       "begin select abs(-9223372036854775807 - 1); end;",
       SQLITE_ERROR, u"integer overflow"},
  };
  execSource(kOldValues);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    execTarget(c.newSql);
    batchesRead = 0;
    failAtBatch = c.failAtBatch;
    CurrentImportTable = u"t";
    EXPECT_EQ(CopyEveryForm(), -1);
    EXPECT_EQ(LastDbFailure().code, c.code);
    EXPECT_NE(LastDbFailure().message.find(c.says), std::u16string::npos);
    EXPECT_EQ(newRows(), 0);
    EXPECT_EQ(records(), 0);
    execTarget("drop trigger if exists fail_late;");
  }
  failAtBatch = 0;
  EXPECT_EQ(CopyEveryForm(), 0);
  EXPECT_EQ(newRows(), kRows);
}

// A damaged page late in the old table: the read fails after rows were
// written, and the table is rolled back.
TEST_P(ReaderCopyTest, DamagedOldTableFailsTheTable) {
  execSource(kOldValues);
  const long long pageSize = QueryNumber(sourcePath(), "pragma page_size");
  const long long pages = QueryNumber(sourcePath(), "pragma page_count");
  std::FILE* file = std::fopen(sourcePath().c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fseek(file, static_cast<long>(pageSize * (pages - 3) + 200), SEEK_SET), 0);
  const std::string garbage(64, '\x55');
  std::fwrite(garbage.data(), 1, garbage.size(), file);
  std::fclose(file);
  CurrentImportTable = u"t";
  EXPECT_EQ(CopyEveryForm(), -1);
  EXPECT_GT(batchesRead, 1);  // rows were handed on before the damage was met
  EXPECT_NE(LastDbFailure().code, 0);
  EXPECT_EQ(newRows(), 0);
  EXPECT_EQ(records(), 0);
}

INSTANTIATE_TEST_SUITE_P(Encodings, ReaderCopyTest, ::testing::ValuesIn(kEncodingPairs), EncodingPairName);

}  // namespace
