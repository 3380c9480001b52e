// The program refuses what it cannot do safely and says why: settings the
// module would misread, an id that names no one, a path it cannot name, a
// directory another import holds, files locked or unwritable; it reports each
// failed table with its reason and exits with a code that says how it ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "cli/sample_history.h"
#include "import/session.h"
#include "platform/ImportLock.h"
#include "schema/schema_text.h"
#include "tests/cli/test_files.h"
#include "tests/proof/history_files.h"
#include "tests/proof/program_run.h"
#include "tests/support/test_db.h"

namespace fs = std::filesystem;

namespace {

constexpr long long kRows = 800;
constexpr const char* kShortWait = "LEDGERLINE_BUSY_TIMEOUT_MS=200";

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class ProgramSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("LEDGERLINE_PASSPHRASE");
    unsetenv("LEDGERLINE_BUSY_TIMEOUT_MS");
  }
  std::string user() const { return dir_.path() + "/user"; }
  std::string source() const { return user() + "/message.db"; }
  std::string target() const { return user() + "/message.2.db"; }
  // Only message.db: the program makes message.2.db.
  void makeSource() {
    fs::create_directories(user());
    GenerateSampleHistory(source(), kRows, 5);
  }
  ProgramResult import(const std::vector<std::string>& environment = {}, const std::string& userId = kSampleUserId,
                       const std::vector<std::string>& more = {}) {
    ProgramRun run;
    run.args = {"import", "--user-dir", user(), "--user", userId};
    run.args.insert(run.args.end(), more.begin(), more.end());
    run.environment = environment;
    return RunProgram(run);
  }
  ProgramResult status(const std::vector<std::string>& environment = {}) {
    ProgramRun run;
    run.args = {"status", "--user-dir", user()};
    run.environment = environment;
    return RunProgram(run);
  }
  long long newRows(const std::string& table) { return CountRows(target(), table); }
  long long oldRows(const std::string& table) { return CountRows(source(), table); }

  TempDir dir_;
};

// A refusal leaves message.db as it was and makes no message.2.db.
#define EXPECT_REFUSED_UNTOUCHED(sourceBytes)           \
  do {                                                  \
    EXPECT_EQ(FileBytes(source()), sourceBytes);        \
    EXPECT_FALSE(fs::exists(target())) << "created";    \
  } while (false)

TEST_F(ProgramSafetyTest, SettingsTheModuleWouldMisreadAreRefused) {
  makeSource();
  const std::string before = FileBytes(source());
  struct Case {
    const char* setting;
    const char* message;
  };
  const Case refused[] = {
      {"LEDGERLINE_BUSY_TIMEOUT_MS=abc", "LEDGERLINE_BUSY_TIMEOUT_MS must be a whole number"},
      {"LEDGERLINE_BUSY_TIMEOUT_MS=-5", "LEDGERLINE_BUSY_TIMEOUT_MS must be a whole number"},
      {"LEDGERLINE_BUSY_TIMEOUT_MS=1.5", "LEDGERLINE_BUSY_TIMEOUT_MS must be a whole number"},
      {"LEDGERLINE_BUSY_TIMEOUT_MS= 50", "LEDGERLINE_BUSY_TIMEOUT_MS must be a whole number"},
      {"LEDGERLINE_BUSY_TIMEOUT_MS=3600001", "from 0 to 3600000"},
      {"LEDGERLINE_BUSY_TIMEOUT_MS=", "LEDGERLINE_BUSY_TIMEOUT_MS must be a whole number"},
      {"LEDGERLINE_PASSPHRASE=", "LEDGERLINE_PASSPHRASE is set but empty"},
      {"LEDGERLINE_START_TIMEOUT_MS=60001", "LEDGERLINE_START_TIMEOUT_MS must be a whole number of milliseconds from 0 to 60000"},
      {"LEDGERLINE_START_TIMEOUT_MS=2s", "LEDGERLINE_START_TIMEOUT_MS must be a whole number"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.setting);
    for (const ProgramResult& run : {import({c.setting}), status({c.setting})}) {
      EXPECT_EQ(run.exitCode, 2) << run.errors;
      EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
      EXPECT_EQ(Lines(run.errors), 1) << run.errors;
    }
    EXPECT_REFUSED_UNTOUCHED(before);
  }
  for (const char* accepted : {"LEDGERLINE_BUSY_TIMEOUT_MS=0", "LEDGERLINE_BUSY_TIMEOUT_MS=3600000",
                               "LEDGERLINE_BUSY_TIMEOUT_MS=00001", "LEDGERLINE_BUSY_TIMEOUT_MS=00000000000003600000",
                               "LEDGERLINE_START_TIMEOUT_MS=0", "LEDGERLINE_START_TIMEOUT_MS=60000"}) {
    const ProgramResult run = status({accepted});
    EXPECT_EQ(run.exitCode, 0) << accepted << run.errors;
  }
}

// The passphrase of the client's files, written out: a change of the
// built-in one would lock every user out of their history.
TEST_F(ProgramSafetyTest, WithoutASettingTheFilesAreKeyedWithTheBuiltInPassphrase) {
  fs::create_directories(user());
  ExecSqlWithKey(source(), "3976_vcyrvy_qcwuqfz_5995",
                 std::string(OldSchemaSql()) + ";insert into chat_msg(u_from, u_to, msg) values('u7', 'u8', 'hi')");
  ProgramResult run = import({}, "u7");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(newRows("chat_msg"), 1);
  run = import({"LEDGERLINE_PASSPHRASE=3976_vcyrvy_qcwuqfz_5995"}, "u7");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
}

// The default wait for a locked file is long (a minute): a writer that holds
// message.db for a moment is waited for, not taken for a failure.
TEST_F(ProgramSafetyTest, WithoutASettingALockHeldForAMomentIsWaitedFor) {
  makeSource();
  LockHolder writer(source(), "begin exclusive; create table writer_was_here(x)", 1500);
  ASSERT_TRUE(writer.holding());
  const ProgramResult run = status();
  EXPECT_EQ(run.exitCode, 0) << run.errors;
}

// The setting reaches every open of the program itself, not only the
// module's: with no wait, a lock held for a moment is a busy file at once.
TEST_F(ProgramSafetyTest, TheBusyTimeoutSettingIsWhatTheProgramsOwnOpensWait) {
  makeSource();
  ASSERT_EQ(import().exitCode, 0);
  const struct {
    const char* command;
    bool onTarget;
  } kCases[] = {{"status", false}, {"import", false}, {"import", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.command) + (c.onTarget ? " message.2.db" : " message.db"));
    // Longer than the program needs to reach the file; far shorter than the default wait.
    LockHolder writer(c.onTarget ? target() : source(), "begin exclusive; create table writer_was_here(x)", 4000);
    ASSERT_TRUE(writer.holding());
    ProgramRun run;
    run.args = {c.command, "--user-dir", user()};
    if (std::string(c.command) == "import") run.args.insert(run.args.end(), {"--user", kSampleUserId});
    run.environment = {"LEDGERLINE_BUSY_TIMEOUT_MS=0"};
    const ProgramResult result = RunProgram(run);
    EXPECT_EQ(result.exitCode, 4) << result.errors;
    EXPECT_NE(result.errors.find("locked by another program"), std::string::npos) << result.errors;
  }
}

// A message.db without a table the import reads has nothing to import: it is
// refused before anything is written to it or made beside it.
TEST_F(ProgramSafetyTest, AnOldFileWithoutHistoryIsRefusedAndNothingIsWritten) {
  fs::create_directories(user());
  const struct {
    const char* name;
    std::string bytes;       // written as they are; empty: the SQL below
    const char* sql;
  } kCases[] = {
      {"empty", "", nullptr},
      {"one byte", "x", nullptr},
      {"a database of something else", "", "create table notes(x); insert into notes values(1)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(source());
    if (c.sql != nullptr)
      ExecSql(source(), c.sql);
    else
      std::ofstream(source(), std::ios::binary) << c.bytes;
    const std::string before = FileBytes(source());
    const ProgramResult run = import();
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_EQ(run.errors, "ledgerline: " + source() + " holds no history: nothing to import\n");
    EXPECT_REFUSED_UNTOUCHED(before);
  }
}

// The id is written as the history spells it, whatever its letter case on
// the command line: the new file's index names one user, not two.
TEST_F(ProgramSafetyTest, TheUserIdIsWrittenAsTheHistorySpellsIt) {
  makeSource();
  const ProgramResult run = import({}, "U1000");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.output.find("for user u1000\n"), std::string::npos) << run.output;
  EXPECT_EQ(QueryNumber(target(), "select count(*) from msg_index where u_from = 'U1000' or u_tos = 'U1000'"), 0);
  EXPECT_GT(QueryNumber(target(), "select count(*) from msg_index where u_from = 'u1000'"), 0);
  EXPECT_GT(QueryNumber(target(), "select count(*) from msg_index where u_tos = 'u1000'"), 0);
}

// A dialog the module cannot make (here: the host's resources lack its
// template) is a failure with the system's reason, and nothing is imported.
TEST_F(ProgramSafetyTest, ADialogThatCannotBeShownIsAFailureWithTheSystemsReason) {
  makeSource();
  const ProgramResult run = import({"LEDGERLINE_TEST_NO_DIALOG_TEMPLATE=1"});
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_EQ(run.errors,
            "ledgerline: the progress dialog could not be shown: The specified resource name cannot be found in the "
            "image file. (error 1814)\n");
  EXPECT_EQ(newRows("chat_msg"), 0);
  EXPECT_EQ(QueryNumber(source(), "select count(*) from export_info where state <> 0"), 0);
  // The lock went with the call: the next run imports.
  const ProgramResult again = import();
  ASSERT_EQ(again.exitCode, 0) << again.errors;
  EXPECT_EQ(newRows("chat_msg"), oldRows("chat_msg"));
}

TEST_F(ProgramSafetyTest, UserIdsThatNameNoPartyOfTheChatsAreRefused) {
  makeSource();
  // Every one-to-one message is between one user and one peer.
  ExecSql(source(), "update chat_msg set u_from = 'Ωmega.Δ', u_to = 'peer7' where rowid % 2 = 0;"
                    "update chat_msg set u_from = 'peer7', u_to = 'Ωmega.Δ' where rowid % 2 = 1");
  const std::string before = FileBytes(source());
  struct Case {
    const char* userId;
    bool force;
    const char* message;  // the refusal; null: accepted
  };
  const Case cases[] = {
      {"", false, "--user is empty"},
      {"", true, "--user is empty"},
      {"omega", false, "was sent or received by 'omega'; check --user (give --force"},
      {"u1000", false, "was sent or received by 'u1000'"},
      {"\xff\xfe", false, "--user is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userId);
    const ProgramResult run = import({}, c.userId, c.force ? std::vector<std::string>{"--force"} : std::vector<std::string>{});
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_REFUSED_UNTOUCHED(before);
  }
  // The handler compares ids without regard to letter case, also beyond ASCII.
  const ProgramResult folded = import({}, "ωMEGA.δ");
  ASSERT_EQ(folded.exitCode, 0) << folded.errors;
  EXPECT_EQ(newRows("chat_msg"), oldRows("chat_msg"));
}

TEST_F(ProgramSafetyTest, ForceImportsForAnIdTheChatsDoNotName) {
  makeSource();
  const ProgramResult run = import({}, "someone-else", {"--force"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(newRows("chat_msg"), oldRows("chat_msg"));
}

TEST_F(ProgramSafetyTest, WithoutOneToOneMessagesAnyIdIsTaken) {
  makeSource();
  ExecSql(source(), "delete from chat_msg");
  const ProgramResult run = import({}, "whoever");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
}

TEST_F(ProgramSafetyTest, DirectoryNamesTheModuleCannotTakeAreRefused) {
  // Not UTF-8: the module's UTF-16 path would name another directory.
  const std::string latin1 = dir_.path() + "/caf\xe9";
  fs::create_directories(latin1);
  GenerateSampleHistory(latin1 + "/message.db", 50, 1);
  const std::string before = FileBytes(latin1 + "/message.db");
  ProgramRun run;
  run.args = {"import", "--user-dir", latin1, "--user", kSampleUserId};
  ProgramResult result = RunProgram(run);
  EXPECT_EQ(result.exitCode, 2) << result.errors;
  EXPECT_NE(result.errors.find("not valid UTF-8"), std::string::npos) << result.errors;
  EXPECT_EQ(FileBytes(latin1 + "/message.db"), before);
  EXPECT_FALSE(fs::exists(latin1 + "/message.2.db"));
}

// A directory in which the longest name a run uses, message.2.db's journal,
// makes a path of exactly pathLength bytes.
std::string DirectoryForJournalPath(const std::string& base, std::size_t pathLength) {
  const std::size_t dirLength = pathLength - std::string("/message.2.db-journal").size();
  std::string dir = base;
  while (dir.size() < dirLength) {
    const std::size_t left = dirLength - dir.size() - 1;  // after the '/'
    // Components of at most 200 characters; none shorter than 1.
    std::size_t part = std::min<std::size_t>(left, 200);
    if (left > 200 && left - part < 2) part = left - 2;
    dir += "/" + std::string(part, 'd');
  }
  return dir;
}

// SQLite's own bound on a path (512 bytes on Linux) is below the module's
// (519 characters): a directory at the bound imports, one byte more is refused
// at once instead of failing every table.
TEST_F(ProgramSafetyTest, APathAtTheLengthLimitImportsAndOnePastItIsRefused) {
  const std::string atLimit = DirectoryForJournalPath(dir_.path() + "/a", 512);
  fs::create_directories(atLimit);
  GenerateSampleHistory(atLimit + "/message.db", 200, 3);
  ProgramRun run;
  run.args = {"import", "--user-dir", atLimit, "--user", kSampleUserId};
  ProgramResult result = RunProgram(run);
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(CountRows(atLimit + "/message.2.db", "chat_msg"), CountRows(atLimit + "/message.db", "chat_msg"));

  const std::string past = DirectoryForJournalPath(dir_.path() + "/b", 513);
  fs::create_directories(past);
  GenerateSampleHistory(past + "/message.db", 50, 3);
  run.args = {"import", "--user-dir", past, "--user", kSampleUserId};
  result = RunProgram(run);
  EXPECT_EQ(result.exitCode, 2) << result.errors;
  EXPECT_NE(result.errors.find("would be 513 bytes long; SQLite takes at most 512"), std::string::npos)
      << result.errors;
  EXPECT_FALSE(fs::exists(past + "/message.2.db"));
}

TEST_F(ProgramSafetyTest, AnotherImportOfTheDirectoryIsNotWaitedFor) {
  makeSource();
  const std::string before = FileBytes(source());
  {
    ImportLock otherImport;  // this test process stands for the other import
    ASSERT_EQ(otherImport.take(Utf8ToUtf16(user() + "/ledgerline.lock")), ImportLockResult::kTaken);
    const ProgramResult run = import();
    EXPECT_EQ(run.exitCode, 4) << run.errors;
    EXPECT_EQ(run.errors, "ledgerline: another import of " + user() + " is running\n");
    EXPECT_REFUSED_UNTOUCHED(before);
    // Reading the ledger needs no lock of the import.
    EXPECT_EQ(status().exitCode, 0);
  }
  const ProgramResult after = import();
  EXPECT_EQ(after.exitCode, 0) << after.errors;
}

// Locks of another program on either file, past the busy timeout.
struct LockCase {
  const char* name;
  bool onTarget;       // message.2.db, else message.db
  const char* sql;     // what the other program holds
  const char* command;
  int exitCode;
  const char* message;  // "" for none
};

const LockCase kLockCases[] = {
    {"OldFileWrittenImport", false, "begin exclusive; create table other(x)", "import", 4,
     "message.db: the file is locked by another program"},
    {"OldFileWrittenStatus", false, "begin exclusive; create table other(x)", "status", 4,
     "message.db: the file is locked by another program"},
    // A writer that has not reached its commit: readers go on.
    {"OldFileReservedStatus", false, "begin immediate; create table other(x)", "status", 0, ""},
    {"OldFileReservedImport", false, "begin immediate; create table other(x)", "import", 4,
     "message.db is locked by another program"},
    {"NewFileWrittenImport", true, "begin exclusive; create table other(x)", "import", 4,
     "message.2.db: the file is locked by another program"},
};

void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

class LockedFileTest : public ProgramSafetyTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockedFileTest, IsReportedAsLockedAndNothingIsCopied) {
  const LockCase& c = GetParam();
  MakeSampleDirectory(user(), kRows);
  {
    LockHolder other(c.onTarget ? target() : source(), c.sql);
    ASSERT_TRUE(other.holding());
    ProgramRun run;
    run.args = {c.command, "--user-dir", user()};
    if (std::string(c.command) == "import") run.args.insert(run.args.end(), {"--user", kSampleUserId});
    run.environment = {kShortWait};
    const ProgramResult result = RunProgram(run);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("passphrase"), std::string::npos) << result.errors;
  }
  EXPECT_EQ(newRows("chat_msg"), 0);
  EXPECT_TRUE(ReadLedgerStates(source()).empty());
  // Once the other program lets go, one run copies everything once.
  const ProgramResult after = import({kShortWait});
  ASSERT_EQ(after.exitCode, 0) << after.errors;
  EXPECT_EQ(newRows("chat_msg"), oldRows("chat_msg"));
}

INSTANTIATE_TEST_SUITE_P(Locks, LockedFileTest, ::testing::ValuesIn(kLockCases),
                         [](const ::testing::TestParamInfo<LockCase>& c) { return std::string(c.param.name); });

// An old file whose ledger cannot be written: rows copied into the new file
// could never be marked, and every run would copy them again.
TEST_F(ProgramSafetyTest, AnUnwritableOldFileIsAnIncompleteRunThatCopiesNothing) {
  MakeSampleDirectory(user(), kRows);
  {
    Unwritable readOnly(source());
    if (!readOnly.done()) GTEST_SKIP() << "cannot make a file unwritable here";
    for (int attempt = 0; attempt < 2; ++attempt) {
      const ProgramResult run = import();
      EXPECT_EQ(run.exitCode, 3) << run.errors;
      EXPECT_NE(run.errors.find("message.db cannot be written: "), std::string::npos) << run.errors;
      EXPECT_EQ(newRows("chat_msg"), 0);
    }
    // Reading the ledger needs no writing.
    EXPECT_EQ(status().exitCode, 0);
  }
  const ProgramResult run = import();
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(newRows("chat_msg"), oldRows("chat_msg"));
}

TEST_F(ProgramSafetyTest, FilesThisRunDidNotCreateAreNeverRemoved) {
  makeSource();
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"not a database", "plain text, not a database\n"},
      {"keyed with another passphrase", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(target());
    if (c.bytes.empty())
      ExecSqlWithKey(target(), "another passphrase", "create table t(x)");
    else
      std::ofstream(target(), std::ios::binary) << c.bytes;
    const std::string before = FileBytes(target());
    const ProgramResult run = import();
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("message.2.db"), std::string::npos) << run.errors;
    EXPECT_EQ(FileBytes(target()), before);
  }
}

// A ledger with a copied, a failed and an untouched table, as status shows it.
TEST_F(ProgramSafetyTest, StatusCountsOnlyCopiedTablesAsDoneAndGivesReasons) {
  makeSource();
  ExecSql(source(),
          "create table export_info(id INTEGER PRIMARY KEY, table_name CHAR(255) NOT NULL DEFAULT \"\", "
          "state INT NOT NULL DEFAULT 0, UNIQUE(table_name));"
          "create table export_error(table_name TEXT PRIMARY KEY NOT NULL, reason TEXT NOT NULL DEFAULT '');"
          "insert into export_info(table_name, state) values('chat_msg', 1), ('muc_msg', 2), ('sms_msg', 0),"
          " ('group_msg', 2);"
          "insert into export_error values('muc_msg', 'database or disk is full')");
  const ProgramResult run = status();
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  for (const char* line : {"\nchat_msg         copied\n", "\nmuc_msg          failed: database or disk is full\n",
                           "\ngroup_msg        failed: no reason recorded\n", "\nsms_msg          not done\n",
                           "\next_msg          not done\n", "\n1 of 42 tables done, 2 failed\n"})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
}

// A table the new file cannot take fails: the run says which and why, and
// ends with the code of an incomplete run.
TEST_F(ProgramSafetyTest, AFailedTableIsNamedAndTheRunIsIncomplete) {
  MakeSampleDirectory(user(), kRows);
  ExecSql(target(), "drop table sms_msg");
  const ProgramResult run = import();
  EXPECT_EQ(run.exitCode, 3) << run.errors;
  EXPECT_NE(run.output.find("\nsms_msg          failed "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\nfailed: sms_msg: "), std::string::npos) << run.output;
  EXPECT_NE(run.errors.find("1 of 42 tables are not copied (sms_msg); running the same command again retries them"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.output.find("42 tables: 39 copied, 1 failed, 2 skipped"), std::string::npos) << run.output;
}

// The reason is the database's own message, kept in message.db for status.
TEST_F(ProgramSafetyTest, AFailedTablesReasonIsTheDatabasesOwnMessage) {
  MakeSampleDirectory(user(), kRows);
  ExecSql(target(), "drop table sms_msg");
  const ProgramResult run = import();
  EXPECT_NE(run.output.find("\nfailed: sms_msg: no such table: sms_msg"), std::string::npos) << run.output;
  const ProgramResult ledger = status();
  EXPECT_NE(ledger.output.find("\nsms_msg          failed: no such table: sms_msg\n"), std::string::npos)
      << ledger.output;
}

// A failed table is not final: once the new file can take it, the next run
// copies it, and the result is what one clean run leaves.
TEST_F(ProgramSafetyTest, AFailedTableIsCopiedByTheNextRun) {
  MakeSampleDirectory(user(), kRows);
  const std::string clean = dir_.path() + "/clean";
  CopyHistory(user(), clean);
  ASSERT_EQ(RunProgram(ImportRun(clean)).exitCode, 0);

  const std::string smsSchema = QueryRows(target(), "select sql from sqlite_master where name = 'sms_msg'")[0][0];
  ExecSql(target(), "drop table sms_msg");
  ASSERT_EQ(import().exitCode, 3);
  ExecSql(target(), smsSchema);
  const ProgramResult again = import();
  EXPECT_EQ(again.exitCode, 0) << again.errors;
  EXPECT_NE(again.output.find("\nsms_msg          copied "), std::string::npos) << again.output;
  EXPECT_NE(again.output.find("42 tables: 1 copied, 0 failed, 0 skipped, 41 already done, 0 not done"),
            std::string::npos)
      << again.output;
  EXPECT_EQ(HistoryDifference(clean, user(), RowOrder::kAfterRetries), "");
}

// A new file (deleted, or never filled) behind a ledger that marks every
// table copied gets the whole history again.
TEST_F(ProgramSafetyTest, ANewFileBehindAFullLedgerGetsTheWholeHistory) {
  makeSource();
  const std::string clean = dir_.path() + "/clean";
  fs::create_directories(clean);
  fs::copy_file(source(), clean + "/message.db");
  ASSERT_EQ(RunProgram(ImportRun(clean)).exitCode, 0);

  ASSERT_EQ(import().exitCode, 0);
  fs::remove(target());
  const ProgramResult again = import();
  EXPECT_EQ(again.exitCode, 0) << again.errors;
  EXPECT_NE(again.output.find("created " + target()), std::string::npos) << again.output;
  // What this run did, not what the ledger said before it.
  EXPECT_NE(again.output.find("42 tables: 40 copied, 0 failed, 2 skipped, 0 already done, 0 not done"),
            std::string::npos)
      << again.output;
  EXPECT_EQ(HistoryDifference(clean, user()), "");
}

// A table whose rows and record arrived but whose ledger mark was lost (the
// process ended in between) was copied by that earlier run, not by this one.
TEST_F(ProgramSafetyTest, ATableFoundInTheNewFilesRecordIsAlreadyDone) {
  makeSource();
  ASSERT_EQ(import().exitCode, 0);
  ExecSql(source(), "update export_info set state = 0 where table_name in ('chat_msg', 'msg_index')");
  const ProgramResult again = import();
  EXPECT_EQ(again.exitCode, 0) << again.errors;
  EXPECT_NE(again.output.find("42 tables: 0 copied, 0 failed, 0 skipped, 42 already done, 0 not done"),
            std::string::npos)
      << again.output;
  EXPECT_NE(again.output.find("\nchat_msg         already done "), std::string::npos) << again.output;
}

}  // namespace
