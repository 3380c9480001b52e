// verify checks what an import left: a clean import is consistent; a row
// gone from a new table, an index row gone, a record that disagrees with the
// ledger and a damaged page are each reported with exit 3 and the table's
// name. The JSON reports parse and carry the numbers the text shows.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostapi/import_terms.h"
#include "tests/cli/test_files.h"
#include "tests/proof/history_files.h"
#include "tests/proof/program_run.h"
#include "tests/support/test_db.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Rows in the sample history; the during-import test uses ten times as many.
constexpr long long kRows = 900;

// One imported directory for the suite; each test works on a copy.
class VerifyTest : public ::testing::Test {
 protected:
  // Clears both variables so that values from the caller's environment cannot change the
  // passphrase or the busy timeout. It then imports once for every test in the suite; a failed
  // import fails the suite's setup.
  static void SetUpTestSuite() {
    unsetenv("LEDGERLINE_PASSPHRASE");
    unsetenv("LEDGERLINE_BUSY_TIMEOUT_MS");
    imported_ = new TempDir;
    MakeSampleDirectory(imported_->path(), kRows);
    const ProgramResult run = RunProgram(ImportRun(imported_->path()));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
  }
  static void TearDownTestSuite() {
    delete imported_;
    imported_ = nullptr;
  }
  // Each test gets its own copy of the imported history in dir_, so its changes cannot reach
  // another test.
  void SetUp() override { CopyHistory(imported_->path(), user()); }

  std::string user() const { return dir_.path() + "/user"; }
  std::string source() const { return user() + "/message.db"; }
  std::string target() const { return user() + "/message.2.db"; }

  // Runs command with --user-dir set to the copy, followed by more; environment entries are
  // NAME=value texts.
  ProgramResult run(const std::string& command, const std::vector<std::string>& more = {},
                    const std::vector<std::string>& environment = {}) {
    ProgramRun program;
    program.args = {command, "--user-dir", user()};
    program.args.insert(program.args.end(), more.begin(), more.end());
    program.environment = environment;
    return RunProgram(program);
  }
  ProgramResult verify(const std::vector<std::string>& more = {}, const std::vector<std::string>& environment = {}) {
    return run("verify", more, environment);
  }

  static TempDir* imported_;
  TempDir dir_;
};

TempDir* VerifyTest::imported_ = nullptr;

// Splits on any whitespace, so the spaces that align the report's columns are lost.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The report's table lines by table name, each as its words.
std::map<std::string, std::vector<std::string>> TableLines(const std::string& text, std::size_t columns) {
  // Keeps only the lines that have exactly columns words and end in a count, filed under their
  // first word. With 7 columns, a line "chat_msg copied 300 0 300 300 0" has 7 words ending in "0"
  // and is kept as lines["chat_msg"]; a heading that ends in a word is dropped.
  std::map<std::string, std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> words = Words(line);
    // A table's line ends in a count ("-" for none); the heading and notices do not.
    const bool counted = !words.empty() && words.back().find_first_not_of("0123456789-") == std::string::npos;
    if (words.size() == columns && counted) lines[words[0]] = words;
  }
  return lines;
}

// Renders a value as the text report shows it: null as "-", a string without its quotes, anything
// else through dump, e.g. 42 as "42".
std::string Text(const json& value) {
  if (value.is_null()) return "-";
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

// The summary is the last line; getline yields no empty line after a final newline.
std::string LastLine(const std::string& text) {
  std::string last;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) last = line;
  return last;
}

TEST_F(VerifyTest, ACleanImportIsConsistentAndItsJsonCarriesTheNumbersOfTheText) {
  // Runs verify twice, once as text and once with --json, then checks each table's JSON fields
  // against its text line.
  const ProgramResult text = verify();
  ASSERT_EQ(text.exitCode, 0) << text.output << text.errors;
  EXPECT_EQ(LastLine(text.output), "verified: 42 tables consistent");
  EXPECT_NE(text.output.find("integrity check of message.2.db: ok"), std::string::npos);

  const ProgramResult document = verify({"--json"});
  ASSERT_EQ(document.exitCode, 0) << document.errors;
  const json report = json::parse(document.output);
  EXPECT_EQ(report["format"], 1);
  EXPECT_EQ(report["command"], "verify");
  EXPECT_EQ(report["consistent"], true);
  // Eight columns: name, ledger, old rows, new rows, written, refused, index rows and indexable
  // rows, in the order fromJson builds them below.
  const auto lines = TableLines(text.output, 8);
  ASSERT_EQ(report["tables"].size(), 42u);
  ASSERT_EQ(lines.size(), 42u);
  long long indexed = 0;
  for (const json& table : report["tables"]) {
    const std::string name = table["name"];
    SCOPED_TRACE(name);
    // at() throws if the JSON names a table that the text did not print.
    const std::vector<std::string>& words = lines.at(name);
    const json& index = table["index"];
    const std::vector<std::string> fromJson = {
        name, Text(table["ledger"]), Text(table["old_rows"]), Text(table["new_rows"]), Text(table["written"]),
        Text(table["refused"]), index.is_null() ? "-" : Text(index["index_rows"]),
        index.is_null() ? "-" : Text(index["indexable_rows"])};
    EXPECT_EQ(fromJson, words);
    // Only tables with an index entry add to the sum; a null index adds nothing.
    if (!index.is_null()) indexed += index["index_rows"].get<long long>();
  }
  // Every index row belongs to one table's kinds.
  EXPECT_EQ(indexed, CountRows(target(), "msg_index"));
}

// Each change is made to a copy of a clean import's files.
TEST_F(VerifyTest, WhatDoesNotAgreeIsReportedWithTheTablesName) {
  // inNewFile sends the change to message.2.db, otherwise to message.db; says is text the report
  // must contain.
  struct Case {
    const char* what;
    bool inNewFile;
    const char* sql;
    const char* table;
    const char* says;
  };
  const Case cases[] = {
      {"a row deleted from a table without index rows", true, "delete from user_info where rowid = (select min(rowid) from user_info)",
       "user_info", "fewer than the record says were written"},
      {"an indexed message deleted", true, "delete from group_msg where id = (select min(id) from group_msg where type = 0)",
       "group_msg", "msg_index holds"},
      {"an index row deleted", true, "delete from msg_index where id = (select min(id) from msg_index where type = 24)",
       "group_msg", "msg_index holds"},
      {"a job notice's index row of a kind no table writes", true,
       "update msg_index set type = 999 where id = (select min(id) from msg_index where type in (14, 15))", "job_event",
       "msg_index holds"},
      {"the record without a table the ledger marks copied", true, "delete from import_record where table_name = 'ft_rec'",
       "ft_rec", "the new file's record does not hold it"},
      {"the ledger marks a recorded table failed", false,
       "update export_info set state = 2 where table_name = 'sms_msg'", "sms_msg",
       "the new file's record holds it, but the ledger marks it failed"},
      {"the ledger marks a recorded table not done", false, "delete from export_info where table_name = 'muc_room'",
       "muc_room", "the ledger marks it not done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The history is copied again for each case, so the changes of earlier cases do not add up.
    CopyHistory(imported_->path(), user());
    ExecSql(c.inNewFile ? target() : source(), c.sql);
    const ProgramResult text = verify();
    EXPECT_EQ(text.exitCode, 3) << text.output << text.errors;
    EXPECT_NE(text.output.find(std::string(c.table) + ": "), std::string::npos) << text.output;
    EXPECT_NE(text.output.find(c.says), std::string::npos) << text.output;
    // The summary's last line must name the table inside "inconsistent (...)".
    EXPECT_NE(LastLine(text.output).find(std::string("inconsistent (") + c.table), std::string::npos)
        << LastLine(text.output);

    const ProgramResult document = verify({"--json"});
    EXPECT_EQ(document.exitCode, 3);
    const json report = json::parse(document.output);
    EXPECT_EQ(report["consistent"], false);
    // Exactly one table, the changed one, is reported.
    EXPECT_EQ(report["inconsistent_tables"], json::array({c.table}));
  }
}

// The cipher checks every page it reads: a page overwritten in its middle
// fails, and the table it belongs to is named.
TEST_F(VerifyTest, ADamagedPageOfTheNewFileNamesItsTable) {
  // Pages are numbered from 1, so page root starts at (root - 1) * pageSize; e.g. root 5 with
  // 4096-byte pages starts at 16384, and the 16 bytes go at 18432.
  const long long root = QueryNumber(target(), "select rootpage from sqlite_master where name = 'chat_msg'");
  const long long pageSize = QueryNumber(target(), "pragma page_size");
  // Page 1 holds the file header and sqlite_master, so the damage must land on the table's own
  // page instead.
  ASSERT_GT(root, 1);
  {
    // Leaving the block closes the stream, so the bytes are written before verify runs.
    std::fstream file(target(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp((root - 1) * pageSize + pageSize / 2);
    file.write("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 16);
  }
  const ProgramResult text = verify();
  EXPECT_EQ(text.exitCode, 3) << text.output << text.errors;
  EXPECT_NE(text.output.find("chat_msg: the new table cannot be read"), std::string::npos) << text.output;
  // A damaged page must keep the integrity check from reporting ok.
  EXPECT_EQ(text.output.find("integrity check of message.2.db: ok"), std::string::npos) << text.output;
  EXPECT_NE(LastLine(text.output).find("(chat_msg); message.2.db is damaged"), std::string::npos)
      << LastLine(text.output);
  // The JSON must name the same table and give an integrity check other than a lone "ok".
  const json report = json::parse(verify({"--json"}).output);
  EXPECT_EQ(report["inconsistent_tables"], json::array({"chat_msg"}));
  EXPECT_NE(report["integrity_check"], json::array({"ok"}));
}

TEST_F(VerifyTest, FilesItCannotReadEndItWithTheUsualCodes) {
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    std::vector<std::string> more;
    int exitCode;
    const char* says;
  };
  // The cases show the exit codes: 1 for a wrong passphrase, 2 for bad usage, 3 for a history that
  // does not check out.
  const Case cases[] = {
      {"a wrong passphrase", {"LEDGERLINE_PASSPHRASE=not-the-key"}, {}, 1, "the passphrase does not match"},
      {"an unknown option", {}, {"--fast"}, 2, "unknown option '--fast'"},
      {"an empty user id", {}, {"--user="}, 2, "--user"},
      {"a bad busy timeout", {"LEDGERLINE_BUSY_TIMEOUT_MS=soon"}, {}, 2, "LEDGERLINE_BUSY_TIMEOUT_MS"},
      {"a user the old chats do not name", {}, {"--user", "nobody"}, 3, "chat_msg: no one-to-one message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult result = verify(c.more, c.environment);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output << result.errors;
    // A message may go to either stream, so both are searched.
    EXPECT_NE((result.output + result.errors).find(c.says), std::string::npos) << result.output << result.errors;
  }
  // The signed-in user as the history spells it, or in other letter case.
  for (const char* user : {"u1000", "U1000"}) EXPECT_EQ(verify({"--user", user}).exitCode, 0) << user;

  // Without the new file, verify ends with 3 and says so on standard error.
  fs::remove(target());
  const ProgramResult missing = verify();
  EXPECT_EQ(missing.exitCode, 3);
  EXPECT_NE(missing.errors.find("message.2.db does not exist"), std::string::npos) << missing.errors;
}

TEST_F(VerifyTest, AFileLockedPastTheBusyTimeoutEndsItAsBusy) {
  for (const bool onTarget : {false, true}) {
    SCOPED_TRACE(onTarget ? "message.2.db" : "message.db");
    // begin exclusive plus a write keeps the file locked against every other connection until the
    // holder is destroyed at the end of each pass.
    LockHolder writer(onTarget ? target() : source(), "begin exclusive; create table writer_was_here(x)");
    ASSERT_TRUE(writer.holding());
    // Two hundred milliseconds is far shorter than the holder's wait, which has no limit, so
    // verify must give up with exit 4.
    const ProgramResult result = verify({}, {"LEDGERLINE_BUSY_TIMEOUT_MS=200"});
    EXPECT_EQ(result.exitCode, 4) << result.output << result.errors;
    EXPECT_NE(result.errors.find("locked by another program"), std::string::npos) << result.errors;
  }
}

// A writer that holds a read lock only (an open read of the client) does
// not keep verify from reading.
TEST_F(VerifyTest, ItReadsBesideAnotherReader) {
  // begin followed by a select leaves a read transaction open, holding its shared lock.
  LockHolder reader(target(), "begin; select count(*) from chat_msg");
  ASSERT_TRUE(reader.holding());
  EXPECT_EQ(verify({}, {"LEDGERLINE_BUSY_TIMEOUT_MS=200"}).exitCode, 0);
}

TEST_F(VerifyTest, StatusJsonCarriesTheLedgerOfTheText) {
  // State 2 with a reason marks ft_file failed, so status counts 41 tables done and 1 failed of
  // 42.
  ExecSql(source(), "update export_info set state = 2 where table_name = 'ft_file';"
                    "insert into export_error(table_name, reason) values('ft_file', 'database or disk is full')");
  const ProgramResult text = run("status");
  const ProgramResult document = run("status", {"--json"});
  ASSERT_EQ(text.exitCode, 0) << text.errors;
  ASSERT_EQ(document.exitCode, 0) << document.errors;
  const json report = json::parse(document.output);
  EXPECT_EQ(report["format"], 1);
  EXPECT_EQ(report["command"], "status");
  EXPECT_EQ(report["totals"]["done"], 41);
  EXPECT_EQ(report["totals"]["failed"], 1);
  EXPECT_NE(text.output.find("41 of 42 tables done, 1 failed, " + Text(report["totals"]["refused"]) +
                             " rows refused by the new file"),
            std::string::npos)
      << text.output;
  for (const json& table : report["tables"]) {
    const std::string name = table["name"];
    // Each table's line starts with its name and state, then ": reason" when the JSON has one,
    // then the refused count only when it is not 0.
    std::string expected = name + " " + Text(table["state"]);
    if (table.contains("reason")) expected += ": " + Text(table["reason"]);
    if (table["refused"] != 0) expected += ", " + Text(table["refused"]) + " rows refused";
    bool found = false;
    std::istringstream in(text.output);
    for (std::string line; std::getline(in, line);) {
      std::string joined;
      // Rejoining the words with single spaces lets the prefix comparison ignore column padding.
      for (const std::string& word : Words(line)) joined += (joined.empty() ? "" : " ") + word;
      found = found || joined.compare(0, expected.size(), expected) == 0;
    }
    EXPECT_TRUE(found) << expected << "\n" << text.output;
  }
}

// verify only reads: while an import writes both files it answers every
// time (the tables not yet copied make it exit 3), and once the import has
// ended the history verifies.
TEST(VerifyDuringImportTest, AnswersWhileTheImportRunsAndVerifiesAfterIt) {
  TempDir dir;
  const std::string user = dir.path() + "/user";
  // A history of 9000 rows gives the import longer to run while verify is being asked.
  MakeSampleDirectory(user, kRows * 10);
  std::atomic<bool> importing{true};
  std::vector<ProgramResult> answers;
  ProgramRun verify;
  verify.args = {"verify", "--user-dir", user};
  // Keeps running verify until the import has ended and at least two answers are in; only this
  // thread touches answers until join.
  std::thread asker([&] {
    while (importing || answers.size() < 2) answers.push_back(RunProgram(verify));
  });
  const ProgramResult run = RunProgram(ImportRun(user));
  importing = false;
  asker.join();
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  for (const ProgramResult& answer : answers) {
    EXPECT_TRUE(answer.exitCode == 0 || answer.exitCode == 3) << answer.exitCode << answer.errors;
    // Every answer, consistent or not, must end in a summary that contains "verified".
    EXPECT_NE(answer.output.find("verified"), std::string::npos) << answer.output << answer.errors;
  }
  // Once the import is over, the same history must verify cleanly.
  const ProgramResult after = RunProgram(verify);
  EXPECT_EQ(after.exitCode, 0) << after.output;
}

// Two copies of one history, imported the one with the text summary and the
// other with --json: the document is all of standard output and carries the
// summary's numbers.
TEST(ImportJsonTest, TheDocumentCarriesTheNumbersOfTheSummary) {
  TempDir dir;
  const std::string textDir = dir.path() + "/text";
  const std::string jsonDir = dir.path() + "/json";
  MakeSampleDirectory(textDir, kRows);
  // Both imports start from the same history, so their numbers must agree.
  CopyHistory(textDir, jsonDir);
  const ProgramResult text = RunProgram(ImportRun(textDir));
  ProgramRun jsonRun = ImportRun(jsonDir);
  jsonRun.args.push_back("--json");
  const ProgramResult document = RunProgram(jsonRun);
  ASSERT_EQ(text.exitCode, 0) << text.errors;
  ASSERT_EQ(document.exitCode, 0) << document.errors;
  const json report = json::parse(document.output);
  EXPECT_EQ(report["format"], 1);
  EXPECT_EQ(report["command"], "import");
  EXPECT_EQ(report["exit_code"], 0);
  EXPECT_EQ(report["not_copied"], json::array());
  // What the text prints besides its summary goes to standard error.
  EXPECT_NE(document.errors.find("importing "), std::string::npos);
  // Seven columns: name, state, old rows, new rows before and after, written and refused.
  const auto lines = TableLines(text.output, 7);
  ASSERT_EQ(lines.size(), 42u) << text.output;
  long long refused = 0;
  for (const json& table : report["tables"]) {
    const std::string name = table["name"];
    SCOPED_TRACE(name);
    const std::vector<std::string> fromJson = {name,
                                               Text(table["state"]),
                                               Text(table["old_rows"]),
                                               Text(table["new_rows_before"]),
                                               Text(table["new_rows_after"]),
                                               Text(table["written"]),
                                               Text(table["refused"])};
    // Each table's JSON fields must match its text line word for word; its refused rows are summed
    // for the totals check.
    EXPECT_EQ(fromJson, lines.at(name));
    refused += table["refused"].get<long long>();
  }
  EXPECT_GT(refused, 0) << "the sample's version rows are refused";
  const json& totals = report["totals"];
  EXPECT_EQ(totals["refused"], refused);
  // The summary's totals line must show the JSON's totals.
  EXPECT_NE(text.output.find(Text(totals["old_rows"]) + " old rows, " + Text(totals["written"]) + " rows written, " +
                             Text(totals["refused"]) + " refused"),
            std::string::npos)
      << text.output;
  // All 42 tables are counted, and none of them failed.
  EXPECT_NE(text.output.find("42 tables: " + Text(totals["copied"]) + " copied, 0 failed, " +
                             Text(totals["skipped"]) + " skipped"),
            std::string::npos)
      << text.output;
}

}  // namespace
