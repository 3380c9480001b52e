// The connection: transactions and their nesting, commit on close, results
// and errors of execUpdate, execQuery, compileStatement, queryScalar,
// hasTable, and a keyed (encrypted) file.
#include <climits>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layer_test_support.h"

namespace {

// Every call on a connection without a handle throws this layer error, code 1000, rather than an
// SQLite code.
const ThrownError kNotOpen = Thrown(1000, "CPPSQLITE_ERROR[1000]: Database not open");
const ThrownError kInvalidParameter = Thrown(1000, "CPPSQLITE_ERROR[1000]: Invalid parameter");

TEST(ConnectionLifetime, EveryObjectOfTheLayerStartsWithOneReference) {
  ScratchDir dir;
  CSQLite3DB* db = OpenConnection(dir.file("count.db"));
  IDBRecordset* recordset = nullptr;
  db->execQuery(u"select 1", &recordset);
  IDBStatement* statement = nullptr;
  db->compileStatement(u"select 1", &statement);
  for (IBase* object : {static_cast<IBase*>(recordset), static_cast<IBase*>(statement)}) {
    // addRef and release return the count after the change. An object that starts with one
    // reference answers 2 to addRef and 0 to its final release, which frees it.
    EXPECT_EQ(object->addRef(), 2);
    EXPECT_EQ(object->release(), 1);
    EXPECT_EQ(object->release(), 0);
  }
  EXPECT_EQ(db->addRef(), 2);
  EXPECT_EQ(db->release(), 1);
  CloseAndRelease(db);
}

TEST(ConnectionLifetime, AnUnopenedConnectionRefusesWork) {
  IDBConnection* connection = CreateDBConnection();
  ASSERT_NE(connection, nullptr);
  auto* db = static_cast<CSQLite3DB*>(connection);
  IDBRecordset* recordset = nullptr;
  IDBStatement* statement = nullptr;
  // Each entry is one public call, and the loop expects every one to throw kNotOpen, even the
  // unknown action 7, which is refused before its action is looked at.
  const std::function<void()> calls[] = {
      [&] { db->execUpdate(u"create table t(v)"); },
      [&] { db->transaction(0); },
      [&] { db->transaction(7); },
      [&] { db->execQuery(u"select 1", &recordset); },
      [&] { db->compileStatement(u"select 1", &statement); },
      [&] { db->hasTable(u"t"); },
      [&] { db->queryScalar(u"select 1"); },
  };
  for (const auto& call : calls) EXPECT_EQ(CatchDBError(call), kNotOpen);
  // A refused execQuery or compileStatement leaves the out-pointer at null.
  EXPECT_EQ(recordset, nullptr);
  EXPECT_EQ(statement, nullptr);
  // Closing a connection that was never opened does nothing, and with no transaction open
  // commitPending has nothing to report.
  EXPECT_EQ(CatchDBError([&] { db->close(); }), ThrownError{});
  EXPECT_EQ(db->commitPending(), 0);
  // This drops the only reference, so 0 means the object is gone.
  EXPECT_EQ(db->release(), 0);
}

TEST(ConnectionLifetime, OpenFailureIsThrownAndCloseEndsTheHandle) {
  ScratchDir dir;
  auto* db = static_cast<CSQLite3DB*>(CreateDBConnection());
  const std::u16string path = U16(dir.file("missing/dir/x.db"));
  // The directory does not exist, so SQLite cannot create the file; the thrown error keeps
  // SQLite's code 14 and its message.
  EXPECT_EQ(CatchDBError([&] { db->open(path.c_str()); }),
            Thrown(14, "SQLITE_CANTOPEN[14]: unable to open database file"));
  EXPECT_EQ(CatchDBError([&] { db->close(); }), ThrownError{});
  EXPECT_EQ(db->handle(), nullptr);
  db->release();
}

// One call of transaction() and the state it must leave.
struct TransactionStep {
  // 0 begins, 1 commits, 2 rolls back; any other value is refused with -1.
  int action;
  int result;
  int depth;
  // Whether SQLite itself is inside a transaction, read as autocommit being off.
  bool sqliteTransactionOpen;
};

struct TransactionScenario {
  const char* name;
  std::vector<TransactionStep> steps;
};

// The scenarios run one after another on one connection, so each must end at depth 0 with no
// SQLite transaction open for the next.
const TransactionScenario kScenarios[] = {
    {"nested commits: only the outermost reaches SQLite",
     {{0, 0, 1, true}, {0, 0, 2, true}, {1, 0, 1, true}, {1, 0, 0, false}}},
    {"nested rollbacks: only the outermost reaches SQLite",
     {{0, 0, 1, true}, {0, 0, 2, true}, {2, 0, 1, true}, {2, 0, 0, false}}},
    {"commit and rollback at depth 0 run nothing",
     {{1, 0, 0, false}, {2, 0, 0, false}, {0, 0, 1, true}, {1, 0, 0, false}, {1, 0, 0, false}}},
    {"an unknown action fails and changes nothing",
     {{3, -1, 0, false}, {-1, -1, 0, false}, {0, 0, 1, true}, {7, -1, 1, true}, {1, 0, 0, false}}},
};

TEST_F(ConnectionTest, TransactionNesting) {
  for (const TransactionScenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    int stepNumber = 0;
    for (const TransactionStep& step : scenario.steps) {
      SCOPED_TRACE(++stepNumber);
      EXPECT_EQ(db_->transaction(step.action), step.result);
      EXPECT_EQ(db_->transactionDepth(), step.depth);
      // Only the step from 0 to 1 and from 1 to 0 issues BEGIN, COMMIT or ROLLBACK to SQLite, so
      // depth and SQLite's state are checked together.
      EXPECT_EQ(!autocommit(), step.sqliteTransactionOpen);
    }
  }
}

TEST_F(ConnectionTest, InnerRollbackUndoesNothingByItself) {
  exec("create table t(v integer)");
  ASSERT_EQ(db_->transaction(0), 0);
  exec("insert into t values(1)");
  ASSERT_EQ(db_->transaction(0), 0);
  exec("insert into t values(2)");
  // Rolling back at depth 2 only lowers the depth to 1. Both inserts stay visible and the outer
  // commit keeps them.
  EXPECT_EQ(db_->transaction(2), 0);
  EXPECT_EQ(rows("select v from t order by v"), (Rows{{"1"}, {"2"}}));
  EXPECT_EQ(db_->transaction(1), 0);
  // Reopening shows that the rows reached the file, not only this connection's view.
  reopen();
  EXPECT_EQ(rows("select v from t order by v"), (Rows{{"1"}, {"2"}}));
}

TEST_F(ConnectionTest, OuterRollbackUndoesTheRows) {
  exec("create table t(v integer)");
  ASSERT_EQ(db_->transaction(0), 0);
  exec("insert into t values(1)");
  // At depth 1 the rollback reaches SQLite and the insert is undone.
  EXPECT_EQ(db_->transaction(2), 0);
  EXPECT_EQ(rows("select count(*) from t"), (Rows{{"0"}}));
}

TEST_F(ConnectionTest, TransactionRefusedBySQLiteReturnsMinusOne) {
  exec("begin transaction");  // SQLite is in a transaction the depth knows nothing of
  // The connection's own BEGIN fails inside SQLite's open transaction. transaction() reports -1
  // and leaves the depth at 0 instead of counting a level it did not open.
  EXPECT_EQ(db_->transaction(0), -1);
  EXPECT_EQ(db_->transactionDepth(), 0);
  // Ends the hand-begun transaction so the fixture's connection is back in autocommit.
  exec("commit");
}

// A conflict resolved by ROLLBACK ends SQLite's transaction under the
// connection's feet: a commit then fails, a rollback has nothing left to do,
// and the next begin reaches SQLite again.
TEST_F(ConnectionTest, ATransactionEndedBySQLiteIsForgotten) {
  // A duplicate makes SQLite roll back the whole transaction by itself. That turns autocommit back
  // on while the connection still counts depth 1.
  exec("create table t(v integer unique on conflict rollback)");
  const struct {
    const char* name;
    std::function<void()> end;
  } kEnds[] = {
      {"commit", [&] { EXPECT_EQ(db_->transaction(1), -1); }},
      {"rollback", [&] { EXPECT_EQ(db_->transaction(2), 0); }},
      {"pending commit", [&] { EXPECT_EQ(db_->commitPending(), 4); }},  // SQLITE_ABORT
  };
  // Each way of ending must bring the depth back to 0. commit fails with -1, rollback succeeds
  // with nothing to undo, and commitPending reports SQLITE_ABORT.
  for (const auto& end : kEnds) {
    SCOPED_TRACE(end.name);
    ASSERT_EQ(db_->transaction(0), 0);
    exec("insert into t values(1)");
    // 19 is SQLITE_CONSTRAINT, returned rather than thrown.
    EXPECT_EQ(db_->execUpdate(u"insert into t values(1)"), 19);
    EXPECT_TRUE(autocommit());
    end.end();
    EXPECT_EQ(db_->transactionDepth(), 0);
    // A rollback at depth 0 runs nothing and returns 0, so the next round starts clean.
    EXPECT_EQ(db_->transaction(2), 0);
  }
  // After the forgotten transactions, a begin must issue BEGIN again; autocommit being off proves
  // that it did.
  ASSERT_EQ(db_->transaction(0), 0);
  EXPECT_FALSE(autocommit());
  exec("insert into t values(2)");
  EXPECT_EQ(db_->transaction(1), 0);
  // SQLite rolled back every row inserted before a conflict, so only this commit's row remains.
  EXPECT_EQ(rows("select v from t"), (Rows{{"2"}}));
}

TEST_F(ConnectionTest, CloseCommitsAnOpenTransaction) {
  exec("create table t(depth integer)");
  // Depths 1 and 2 both show that close commits however many levels are open.
  for (int depth = 1; depth <= 2; ++depth) {
    for (int i = 0; i < depth; ++i) ASSERT_EQ(db_->transaction(0), 0);
    exec("insert into t values(" + std::to_string(depth) + ")");
    db_->close();
    // Close resets the depth, so the reopened connection starts at 0.
    EXPECT_EQ(db_->transactionDepth(), 0);
    reopen();
  }
  EXPECT_EQ(rows("select depth from t order by depth"), (Rows{{"1"}, {"2"}}));
}

// A commit that SQLite refuses at close (a reader holds the file) loses the
// transaction with the handle; the next open must start from depth 0 again.
TEST_F(ConnectionTest, CloseForgetsATransactionWhoseCommitFailed) {
  exec("create table t(v integer)");
  CloseAndRelease(db_);
  db_ = static_cast<CSQLite3DB*>(CreateDBConnection());
  // With no busy wait, the commit fails at once while the reader holds its lock.
  db_->setBusyTimeout(0);
  const std::u16string path = U16(path_);
  db_->open(path.c_str());
  CSQLite3DB* reader = OpenConnection(path_);
  // Inserted in autocommit, so this row is committed before the reader starts.
  exec("insert into t values(1)");
  reader->execUpdate(u"begin transaction");
  // A read inside the reader's open transaction keeps its shared lock until that transaction
  // commits, which blocks the writer's commit.
  EXPECT_EQ(reader->queryScalar(u"select count(*) from t"), 1);  // holds a shared lock

  ASSERT_EQ(db_->transaction(0), 0);
  exec("insert into t values(2)");
  // 5 is SQLITE_BUSY, and a failed commitPending keeps the depth at 1.
  EXPECT_EQ(db_->commitPending(), 5);
  EXPECT_EQ(db_->transactionDepth(), 1);
  // close still succeeds and discards the uncommitted insert along with the handle.
  EXPECT_EQ(CatchDBError([&] { db_->close(); }), ThrownError{});
  EXPECT_EQ(db_->transactionDepth(), 0);
  reader->execUpdate(u"commit");
  CloseAndRelease(reader);

  db_->open(path.c_str());
  // Row 2 was lost with the failed commit; row 1 had been committed before.
  EXPECT_EQ(rows("select v from t"), (Rows{{"1"}}));
  // A begin after the reopen must reach SQLite, which shows that no depth survived from the old
  // handle.
  EXPECT_EQ(db_->transaction(0), 0);
  EXPECT_FALSE(autocommit());
  EXPECT_EQ(db_->transaction(1), 0);
}

TEST_F(ConnectionTest, CloseWithALiveRecordsetIsRefusedUntilItIsReleased) {
  // The live recordset keeps an unfinalized statement on the handle.
  Ref<IDBRecordset> recordset = query("select 1");
  EXPECT_EQ(CatchDBError([&] { db_->close(); }),
            Thrown(5, "SQLITE_BUSY[5]: unable to close due to unfinalized statements or "
                      "unfinished backups"));
  // A refused close keeps the handle open and usable.
  EXPECT_NE(db_->handle(), nullptr);
  // Releasing the recordset finalizes its statement, so the second close succeeds.
  recordset.reset();
  EXPECT_EQ(CatchDBError([&] { db_->close(); }), ThrownError{});
  EXPECT_EQ(db_->handle(), nullptr);
}

TEST_F(ConnectionTest, ExecUpdateReturnsSpecificFailuresAndThrowsErrors) {
  exec("create table t(id integer primary key, v text not null)");
  exec("insert into t values(1, 'a')");
  // 19 (SQLITE_CONSTRAINT) comes back as a return value, both for the duplicate key here and for
  // the NOT NULL column below, while other errors are thrown.
  EXPECT_EQ(db_->execUpdate(u"insert into t values(1, 'b')"), 19);
  EXPECT_EQ(db_->execUpdate(u"insert into t values(2, null)"), 19);
  // A query given to execUpdate is stepped once and returns 0 without its rows being read.
  EXPECT_EQ(db_->execUpdate(u"select * from t"), 0);  // stepped once, rows not read
  EXPECT_EQ(rows("select id, v from t"), (Rows{{"1", "a"}}));

  // Errors found while compiling are thrown with SQLite's code and message.
  EXPECT_EQ(CatchDBError([&] { db_->execUpdate(u"selec 1"); }),
            Thrown(1, "SQLITE_ERROR[1]: near \"selec\": syntax error"));
  EXPECT_EQ(CatchDBError([&] { db_->execUpdate(u"insert into nothere values(1)"); }),
            Thrown(1, "SQLITE_ERROR[1]: no such table: nothere"));
  // An error that only the step finds.
  EXPECT_EQ(CatchDBError([&] { db_->execUpdate(u"select abs(-9223372036854775808)"); }),
            Thrown(1, "SQLITE_ERROR[1]: integer overflow"));
}

TEST_F(ConnectionTest, ExecUpdateReturnsBusyWhenAnotherConnectionWrites) {
  exec("create table t(v)");
  auto* other = static_cast<CSQLite3DB*>(CreateDBConnection());
  // A zero timeout makes the second writer fail at once instead of waiting for the lock.
  other->setBusyTimeout(0);
  const std::u16string path = U16(path_);
  other->open(path.c_str());
  ASSERT_EQ(db_->transaction(0), 0);
  exec("insert into t values(1)");
  // While db_ holds a write transaction, the other connection's insert returns 5 (SQLITE_BUSY)
  // instead of throwing, and its row is never written.
  EXPECT_EQ(other->execUpdate(u"insert into t values(2)"), 5);
  EXPECT_EQ(db_->transaction(1), 0);
  CloseAndRelease(other);
  EXPECT_EQ(rows("select v from t"), (Rows{{"1"}}));
}

TEST_F(ConnectionTest, ExecQueryStandsOnTheFirstRowOrAtTheEnd) {
  exec("create table t(v integer)");
  // execQuery steps once, so an empty result is at its end at once, and a first row can be read
  // without moveNext.
  EXPECT_TRUE(query("select v from t")->isEof());
  exec("insert into t values(7)");
  Ref<IDBRecordset> recordset = query("select v from t");
  EXPECT_FALSE(recordset->isEof());
  EXPECT_EQ(recordset->getInt(u"v", 0), 7);
}

TEST_F(ConnectionTest, ExecQueryReleasesTheRecordsetItReplaces) {
  IDBRecordset* recordset = nullptr;
  db_->execQuery(u"select 1", &recordset);
  IDBRecordset* old = recordset;
  // The extra reference lets the test see whether execQuery dropped its own.
  old->addRef();
  db_->execQuery(u"select 2", &recordset);
  // Only the test's reference was left, so execQuery released the recordset it replaced.
  EXPECT_EQ(old->release(), 0);  // execQuery gave up the other reference
  EXPECT_EQ(recordset->getInt(0, 0), 2);

  // A failing query leaves no stale pointer behind.
  EXPECT_EQ(CatchDBError([&] { db_->execQuery(u"selec 1", &recordset); }).code, 1);
  // A failed query still leaves null in the out-pointer.
  EXPECT_EQ(recordset, nullptr);
  // A null out-pointer is rejected with the layer's own error.
  EXPECT_EQ(CatchDBError([&] { db_->execQuery(u"select 1", nullptr); }), kInvalidParameter);
  // An error found only while stepping to the first row is thrown too.
  EXPECT_EQ(CatchDBError([&] { db_->execQuery(u"select abs(-9223372036854775808)", &recordset); }),
            Thrown(1, "SQLITE_ERROR[1]: integer overflow"));
}

TEST_F(ConnectionTest, CompileStatementReleasesTheStatementItReplaces) {
  IDBStatement* statement = nullptr;
  EXPECT_EQ(db_->compileStatement(u"select 1", &statement), statement);
  IDBStatement* old = statement;
  old->addRef();
  IDBStatement* returned = db_->compileStatement(u"select 2", &statement);
  EXPECT_EQ(returned, statement);
  // As with execQuery, the replaced statement loses the connection's reference.
  EXPECT_EQ(old->release(), 0);
  EXPECT_EQ(CatchDBError([&] { db_->compileStatement(u"selec 1", &statement); }),
            Thrown(1, "SQLITE_ERROR[1]: near \"selec\": syntax error"));
  // A failed compile leaves null in place of the old statement.
  EXPECT_EQ(statement, nullptr);
  EXPECT_EQ(CatchDBError([&] { db_->compileStatement(u"select 1", nullptr); }), kInvalidParameter);
}

TEST_F(ConnectionTest, QueryScalarReadsTheFirstFieldAsANumber) {
  const struct {
    const char16_t* sql;
    int expected;
  } kCases[] = {
      {u"select 42", 42},
      {u"select -5", -5},
      {u"select ' 17abc'", 17},
      {u"select 'abc'", 0},
      {u"select null", 0},
      {u"select 3.9", 3},
      {u"select 99999999999", INT_MAX},
      {u"select -99999999999", INT_MIN},
      {u"select 8, 9 union all select 10, 11", 8},
  };
  // Per these cases, the first column of the first row becomes an int: a numeric prefix after
  // leading spaces counts, text without digits and null give 0, 3.9 truncates to 3, and values
  // beyond int clamp to INT_MAX or INT_MIN.
  for (const auto& c : kCases) EXPECT_EQ(db_->queryScalar(c.sql), c.expected);
  // A query that yields no row throws instead of returning a default.
  EXPECT_EQ(CatchDBError([&] { db_->queryScalar(u"select 1 where 0"); }),
            Thrown(1000, "CPPSQLITE_ERROR[1000]: Invalid scalar query"));
}

TEST_F(ConnectionTest, HasTableTakesTheNameAsAValue) {
  const std::string longName(200, 'n');
  exec("create table present(v)");
  exec("create table \"it's\"(v)");
  exec("create table " + longName + "(v)");
  exec("create view seen as select 1");
  const struct {
    std::string name;
    bool expected;
  } kCases[] = {
      {"present", true}, {"absent", false},      {"it's", true},
      {longName, true},  {longName + "x", false}, {"x' or '1'='1", false},
      {"seen", false},   {"", false},
  };
  // Quotes and the text of a condition are matched literally as part of the name. A view, the
  // empty name and a name one letter too long are not tables.
  for (const auto& c : kCases) {
    const std::u16string name = U16(c.name);
    EXPECT_EQ(db_->hasTable(name.c_str()), c.expected) << c.name;
  }
  // A null name answers false instead of throwing.
  EXPECT_FALSE(db_->hasTable(nullptr));
}

// Reads the first bytes of a file.
std::string FileHead(const std::string& path, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  // head starts as count zero bytes, so a shorter or missing file leaves the rest zero and the
  // comparison still runs.
  std::string head(count, '\0');
  in.read(&head[0], static_cast<std::streamsize>(count));
  return head;
}

// Opens path, keys it when key is not empty, and runs work on the connection.
void WithConnection(const std::string& path, const std::string& key,
                    const std::function<void(CSQLite3DB*)>& work) {
  CSQLite3DB* db = OpenConnection(path);
  // An empty key skips sqlite3_key, so the file is opened as plain SQLite.
  if (!key.empty()) sqlite3_key(db->handle(), key.data(), static_cast<int>(key.size()));
  work(db);
  CloseAndRelease(db);
}

TEST(ConnectionKey, AKeyedFileReadsBackOnlyWithItsKey) {
  ScratchDir dir;
  const std::string path = dir.file("keyed.db");
  const std::string key = "0123456789abcdefghijklmn";
  WithConnection(path, key, [](CSQLite3DB* db) {
    EXPECT_EQ(db->execUpdate(u"create table t(v integer)"), 0);
    EXPECT_EQ(db->execUpdate(u"insert into t values(24)"), 0);
  });
  // An encrypted file does not begin with SQLite's 16-byte header text.
  EXPECT_NE(FileHead(path, 16), std::string("SQLite format 3\0", 16));

  const ThrownError kNotADatabase =
      Thrown(26, "UNKNOWN_ERROR[26]: file is encrypted or is not a database");
  // Neither no key nor a wrong key of the same length can read the table; both fail with code 26.
  for (const std::string& wrongKey : {std::string(), std::string("another key of 24 chars!")}) {
    WithConnection(path, wrongKey, [&](CSQLite3DB* db) {
      EXPECT_EQ(CatchDBError([&] { db->queryScalar(u"select v from t"); }), kNotADatabase)
          << "key: " << wrongKey;
    });
  }
  WithConnection(path, key, [](CSQLite3DB* db) {
    EXPECT_EQ(db->queryScalar(u"select v from t"), 24);
  });
}

// Both ways of opening give the same file: one made by the open is UTF-16,
// one made before keeps its encoding, a keyed file reads back with its key.
// Only the shared connection has a lock for ConnectionHold to take.
TEST(ConnectionThreads, BothWaysOfOpeningReadAndMakeTheSameFiles) {
  const struct {
    const char* name;
    const char* before;  // made by Debian's own open before ours (empty: no file)
    std::string key;
    const char* encoding;
  } kCases[] = {
      {"a file the open makes", "", "", "UTF-16le"},
      {"an empty file", "-", "", "UTF-16le"},
      {"a UTF-8 file", "pragma encoding = 'UTF-8'; create table t(v text); insert into t values('x')", "",
       "UTF-8"},
      {"a UTF-16be file", "pragma encoding = 'UTF-16be'; create table t(v text); insert into t values('x')", "",
       "UTF-16be"},
      {"a keyed file the open makes", "", "0123456789abcdefghijklmn", "UTF-16le"},
  };
  for (const auto& c : kCases) {
    // Each case runs under both threading modes, each time in a fresh directory.
    for (const CSQLite3DB::Threads threads : {CSQLite3DB::Threads::kShared, CSQLite3DB::Threads::kOneAtATime}) {
      const bool shared = threads == CSQLite3DB::Threads::kShared;
      SCOPED_TRACE(std::string(c.name) + (shared ? ", shared" : ", one thread at a time"));
      ScratchDir dir;
      const std::string path = dir.file("t.db");
      // "-" means a zero-length file made on disk; an empty string means no file exists before the
      // open.
      if (std::string(c.before) == "-") {
        std::ofstream{path};
      } else if (*c.before != '\0') {
        // Other cases run their SQL through a plain connection, which fixes the file's encoding
        // before the layer opens it.
        WithConnection(path, "", [&](CSQLite3DB* db) {
          EXPECT_EQ(sqlite3_exec(db->handle(), c.before, nullptr, nullptr, nullptr), SQLITE_OK);
        });
      }
      auto* db = static_cast<CSQLite3DB*>(CreateDBConnection());
      const std::u16string widePath = U16(path);
      ASSERT_EQ(CatchDBError([&] { db->open(widePath.c_str(), threads); }), ThrownError{});
      // Only the shared mode gives the handle an SQLite mutex.
      EXPECT_EQ(sqlite3_db_mutex(db->handle()) != nullptr, shared);
      // The key is applied right after open, before the first statement touches the file.
      if (!c.key.empty()) sqlite3_key(db->handle(), c.key.data(), static_cast<int>(c.key.size()));
      EXPECT_EQ(db->execUpdate(u"create table if not exists t(v text)"), 0);
      EXPECT_EQ(db->execUpdate(u"insert into t values('\u00e9')"), 0);
      // SQLite fixes the encoding when the database is first written. A file made by this open or
      // an empty file takes UTF-16le, and existing files keep theirs.
      EXPECT_EQ(RawRows(db->handle(), "pragma encoding"), Rows({{c.encoding}}));
      CloseAndRelease(db);
      if (!c.key.empty()) {
        EXPECT_NE(FileHead(path, 16), std::string("SQLite format 3\0", 16));
      }
      // Reopening with the same key must find the inserted é, whatever the encoding.
      WithConnection(path, c.key, [](CSQLite3DB* reader) {
        EXPECT_EQ(RawRows(reader->handle(), "select v from t where v = '\u00e9'"), Rows({{"\u00e9"}}));
      });
    }
  }
}

}  // namespace
