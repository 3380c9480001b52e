// Runs the real ledgerline program (which loads the real module) on
// generated user directories.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "cli/keyed_database.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "cli/sample_history.h"
#include "import/session.h"
#include "platform/ImportLock.h"
#include "schema/schema_text.h"
#include "tests/support/test_db.h"

namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the program with the words after its name; environment is put in front (e.g. "A=b").
ProgramRun RunProgram(const std::vector<std::string>& words, const std::string& environment = "") {
  TempDir scratch;
  const std::string errFile = scratch.file("stderr");
  std::string command = environment + " " + Quoted(LEDGERLINE_PROGRAM);
  for (const std::string& word : words) command += " " + Quoted(word);
  command += " 2>" + Quoted(errFile) + " </dev/null";
  ProgramRun run;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return run;
}

// One line of the summary: the state and the five counts ("-" kept as -1).
struct SummaryLine {
  std::string state;
  long long oldRows, newBefore, newAfter, written, refused;
};

long long CountOf(const std::string& word) { return word == "-" ? -1 : std::stoll(word); }

std::map<std::string, SummaryLine> ParseSummary(const std::string& out) {
  std::map<std::string, SummaryLine> lines;
  std::istringstream text(out);
  for (std::string line; std::getline(text, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.size() < 7 || words[0] == "table" || (words.back() != "-" && !std::isdigit(words.back()[0]))) continue;
    std::string state = words[1];
    for (std::size_t i = 2; i + 5 < words.size(); ++i) state += " " + words[i];
    const std::size_t n = words.size();
    lines[words[0]] = SummaryLine{state, CountOf(words[n - 5]), CountOf(words[n - 4]), CountOf(words[n - 3]),
                                  CountOf(words[n - 2]), CountOf(words[n - 1])};
  }
  return lines;
}

// The rows each registry table's handler reads from the old file, where it
// does not read the whole table of its own name.
std::string OldRowsQueryOf(const std::string& table) {
  if (table == "key_value") return "select count(*) from main_version";
  if (table == "last_msg") return "select count(*) from last_index";
  if (table == "last_session") return "select count(*) from (select 1 from last_index where type = 0 limit 15)";
  return "select count(*) from \"" + table + "\"";
}

// count(*) of a table, -1 when the file has no such table (one open for many counts).
class RowCounter {
 public:
  explicit RowCounter(const std::string& path) : db_(path, ImportPassphrase(), false) {}
  long long operator()(const std::string& table) { return db_.countRows(table).value_or(-1); }

 private:
  KeyedDatabase db_;
};

bool HasTable(const std::string& path, const std::string& table) {
  return QueryNumber(path, "select count(*) from sqlite_master where type = 'table' and name = '" + table + "'") > 0;
}

class ProgramTest : public ::testing::Test {
 protected:
  std::string source() const { return dir_.file("message.db"); }
  std::string target() const { return dir_.file("message.2.db"); }
  ProgramRun import() { return RunProgram({"import", "--user-dir", dir_.path(), "--user", kSampleUserId}); }
  TempDir dir_;
};

TEST_F(ProgramTest, ImportCopiesEveryTableAndReportsItsCounts) {
  GenerateSampleHistory(source(), 3000, 11);
  const ProgramRun run = import();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("created " + target()), std::string::npos);
  EXPECT_NE(run.out.find("42 tables: 40 copied, 0 failed, 2 skipped, 0 already done, 0 not done"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\n3000 old rows, "), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("42/42"), std::string::npos);  // the progress lines

  const auto lines = ParseSummary(run.out);
  ASSERT_EQ(lines.size(), 42u) << run.out;
  RowCounter newRows(target());
  for (const auto& [table, line] : lines) {
    SCOPED_TRACE(table);
    const bool skipped = table == "forward_msg" || table == "union_event";
    // The index is rebuilt by the other tables' handlers, not skipped.
    EXPECT_EQ(line.state, skipped ? "skipped" : table == "msg_index" ? "rebuilt" : "copied");
    // The skipped tables are not read; the rebuilt index is written, not read.
    EXPECT_EQ(line.oldRows, skipped || table == "msg_index" ? -1 : QueryNumber(source(), OldRowsQueryOf(table)));
    EXPECT_EQ(line.newAfter, newRows(table));
    if (line.newAfter < 0) continue;
    EXPECT_EQ(line.newBefore, 0);
    EXPECT_EQ(line.written, line.newAfter);
  }
  // Every message arrives, with its index rows.
  EXPECT_EQ(lines.at("chat_msg").written, lines.at("chat_msg").oldRows);
  EXPECT_EQ(lines.at("group_msg").written, lines.at("group_msg").oldRows);
  EXPECT_GT(lines.at("msg_index").written, lines.at("chat_msg").written);
  EXPECT_EQ(QueryNumber(source(), "select count(*) from export_info where state = 1"), 42);
}

TEST_F(ProgramTest, SecondImportFindsEverythingDone) {
  GenerateSampleHistory(source(), 500, 2);
  ASSERT_EQ(import().status, 0);
  const ProgramRun again = import();
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("created "), std::string::npos);
  EXPECT_NE(again.out.find("42 tables: 0 copied, 0 failed, 0 skipped, 42 already done, 0 not done"), std::string::npos)
      << again.out;
  for (const auto& [table, line] : ParseSummary(again.out)) {
    EXPECT_EQ(line.state, "already done") << table;
    EXPECT_TRUE(line.written == 0 || line.written == -1) << table;
  }

  const ProgramRun status = RunProgram({"status", "--user-dir", dir_.path()});
  ASSERT_EQ(status.status, 0) << status.err;
  EXPECT_NE(status.out.find("42 of 42 tables done, 0 failed"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("msg_index        rebuilt"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("union_event      skipped"), std::string::npos) << status.out;
}

TEST_F(ProgramTest, StatusOfAnUntouchedFileShowsNothingDone) {
  GenerateSampleHistory(source(), 100, 2);
  const ProgramRun status = RunProgram({"status", "--user-dir", dir_.path()});
  ASSERT_EQ(status.status, 0) << status.err;
  EXPECT_NE(status.out.find("chat_msg         not done"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("0 of 42 tables done, 0 failed"), std::string::npos) << status.out;
  EXPECT_FALSE(HasTable(source(), "export_info"));  // reading the ledger creates nothing
}

TEST_F(ProgramTest, MissingOldFileIsAUsageError) {
  const ProgramRun run = import();
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("message.db does not exist"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(target()));
  EXPECT_EQ(RunProgram({"status", "--user-dir", dir_.path()}).status, 2);
  EXPECT_EQ(RunProgram({"import", "--user-dir", dir_.file("nowhere"), "--user", "u1"}).status, 2);
}

TEST_F(ProgramTest, WrongPassphraseIsReportedClearlyAndCreatesNothing) {
  GenerateSampleHistory(source(), 100, 2);
  const ProgramRun run = RunProgram({"import", "--user-dir", dir_.path(), "--user", "u1000"}, "LEDGERLINE_PASSPHRASE=wrong");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("passphrase does not match"), std::string::npos) << run.err;
  // A new file keyed with the wrong passphrase would then refuse the right one.
  EXPECT_FALSE(std::filesystem::exists(target()));
  const ProgramRun right = import();
  EXPECT_EQ(right.status, 0) << right.err;
}

// message.2.db, when there, is opened while message.db is checked: a refusal
// of message.db is still the one reported, and the new file stays exactly
// as it was (a wrong key reads nothing from it and writes nothing to it).
TEST_F(ProgramTest, ARefusedOldFileLeavesAnExistingNewFileAsItWas) {
  const auto bytesOf = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const struct {
    const char* name;
    bool emptyNewFile;   // message.2.db is a file of 0 bytes, else the bundled schema
    bool historyInOld;   // message.db holds a history, else no table
    const char* environment;
    int status;
    const char* said;
  } kCases[] = {
      {"wrong passphrase, new file with its schema", false, true, "LEDGERLINE_PASSPHRASE=wrong", 1,
       "passphrase does not match"},
      {"wrong passphrase, empty new file", true, true, "LEDGERLINE_PASSPHRASE=wrong", 1,
       "passphrase does not match"},
      {"no history in the old file", false, false, "", 2, "holds no history"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
    if (c.historyInOld) {
      GenerateSampleHistory(source(), 100, 2);
    } else {
      ExecSql(source(), "create table unrelated(v)");
    }
    if (c.emptyNewFile) {
      std::ofstream{target()};
    } else {
      ExecSql(target(), NewSchemaSql());
    }
    const std::string before = bytesOf(target());
    const ProgramRun run = RunProgram({"import", "--user-dir", dir_.path(), "--user", "u1000"}, c.environment);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(bytesOf(target()), before);
    EXPECT_FALSE(std::filesystem::exists(target() + "-journal"));
  }
}

// Rows the new file refuses are skipped, and said: per table on standard
// error with the database's reason for the first, in the summary's refused
// column and in status. Nothing else went wrong, so the import is done.
TEST_F(ProgramTest, RefusedRowsAreReportedPerTableWithTheirReason) {
  GenerateSampleHistory(source(), 3000, 11);
  ExecSql(target(), std::string(NewSchemaSql()) +
                        "create unique index chat_msg_type on chat_msg(type);"
                        "create trigger no_sms before insert on sms_msg begin select raise(abort, 'no sms here'); end;");
  const ProgramRun run = import();
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = ParseSummary(run.out);
  const SummaryLine& chat = lines.at("chat_msg");
  const SummaryLine& sms = lines.at("sms_msg");
  EXPECT_EQ(chat.state, "copied");
  EXPECT_GT(chat.refused, 0);
  EXPECT_EQ(chat.written, QueryNumber(target(), "select count(distinct type) from chat_msg"));
  EXPECT_EQ(chat.written + chat.refused, chat.oldRows);
  EXPECT_GT(sms.oldRows, 0);
  EXPECT_EQ(sms.written, 0);
  EXPECT_EQ(sms.refused, sms.oldRows);
  long long refused = 0;
  for (const auto& [table, line] : lines) refused += line.refused;
  EXPECT_NE(run.out.find(" rows written, " + std::to_string(refused) + " refused in "), std::string::npos) << run.out;

  const std::string chatLine = "chat_msg: " + std::to_string(chat.refused) +
                               " rows refused by the new table (the first: UNIQUE constraint failed: chat_msg.type)";
  const std::string smsLine = "sms_msg: " + std::to_string(sms.refused) +
                              " rows refused by the new table (the first: a trigger refused it: no sms here)";
  EXPECT_NE(run.err.find("ledgerline: " + chatLine + "\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("ledgerline: " + smsLine + "\n"), std::string::npos) << run.err;

  const ProgramRun status = RunProgram({"status", "--user-dir", dir_.path()});
  ASSERT_EQ(status.status, 0) << status.err;
  EXPECT_NE(status.out.find("\nchat_msg         copied, " + std::to_string(chat.refused) +
                            " rows refused (the first: UNIQUE constraint failed: chat_msg.type)\n"),
            std::string::npos)
      << status.out;
  EXPECT_NE(status.out.find("\n42 of 42 tables done, 0 failed, " + std::to_string(refused) +
                            " rows refused by the new file\n"),
            std::string::npos)
      << status.out;

  // A second call copies nothing and refuses nothing; status still knows.
  const ProgramRun again = import();
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err.find("refused"), std::string::npos) << again.err;
  const SummaryLine chatAgain = ParseSummary(again.out).at("chat_msg");
  EXPECT_EQ(chatAgain.refused, 0);
  // The rows read are those the record kept from the call that copied it.
  EXPECT_EQ(chatAgain.oldRows, chat.oldRows);
  EXPECT_EQ(chatAgain.newAfter, chat.newAfter);

  // A record written before refusals were kept shows none, and status works.
  ExecSql(target(), "create table old_record as select table_name, rows from import_record;"
                    "drop table import_record; alter table old_record rename to import_record;");
  const ProgramRun older = RunProgram({"status", "--user-dir", dir_.path()});
  EXPECT_EQ(older.status, 0) << older.err;
  EXPECT_EQ(older.out.find("refused"), std::string::npos) << older.out;
  EXPECT_NE(older.out.find("\n42 of 42 tables done, 0 failed\n"), std::string::npos) << older.out;
  // Its rows read are unknown to the summary, not none.
  const ProgramRun olderImport = import();
  EXPECT_EQ(olderImport.status, 0) << olderImport.err;
  const SummaryLine chatOlder = ParseSummary(olderImport.out).at("chat_msg");
  EXPECT_EQ(chatOlder.state, "already done");
  EXPECT_EQ(chatOlder.oldRows, -1);
  EXPECT_EQ(chatOlder.written, 0);
  EXPECT_EQ(chatOlder.newAfter, chat.newAfter);
  EXPECT_NE(olderImport.out.find("\n- old rows, 0 rows written, 0 refused in "), std::string::npos) << olderImport.out;
}

TEST(ProgramUsageTest, BadUsageExitsWithTwoAndHelpWithZero) {
  std::vector<std::vector<std::string>> bad = {
      {},
      {"frobnicate"},
      {"import"},
      {"import", "--user-dir", "/tmp"},
      {"import", "--user", "u1"},
      {"import", "--user-dir", "/tmp", "--user", "u1", "--colour", "red"},
      {"import", "--user-dir"},
      {"import", "stray", "--user-dir", "/tmp", "--user", "u1"},
      {"status"},
      {"demo", "--messages", "many"},
      {"demo", "--messages", "0"},
  };
  bad.push_back({"import", "--user-dir", "/tmp", "--user", "u1", "--force=yes"});
  for (const auto& words : bad) {
    const ProgramRun run = RunProgram(words);
    SCOPED_TRACE((words.empty() ? "(nothing)" : words[0]) + " " + run.err);
    EXPECT_EQ(run.status, 2);
    // One line saying what is wrong and a hint, not the whole help.
    EXPECT_EQ(run.err.rfind("ledgerline", 0), 0u);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2);
    EXPECT_NE(run.err.find("\nTry 'ledgerline"), std::string::npos);
    EXPECT_NE(run.err.find(" --help'."), std::string::npos);
    EXPECT_EQ(run.err.find("options:"), std::string::npos);
    EXPECT_TRUE(run.out.empty());
  }
  for (const char* command : {"import", "status", "demo"}) {
    const ProgramRun help = RunProgram({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.out.find(std::string("usage: ledgerline ") + command), 0u) << help.out;
  }
  const ProgramRun help = RunProgram({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("import --user-dir DIR --user ID [--force]"), std::string::npos) << help.out;
  for (const char* code : {"\n  0  done", "\n  1  failed", "\n  2  bad usage", "\n  3  incomplete", "\n  4  busy"})
    EXPECT_NE(help.out.find(code), std::string::npos) << code << "\n" << help.out;
}

// Options that lack their value, or come twice, are refused with what is wrong.
TEST(ProgramUsageTest, AnOptionWithoutItsValueOrGivenTwiceIsRefused) {
  const struct {
    std::vector<std::string> words;
    const char* message;
  } kCases[] = {
      {{"import", "--user", "--force", "--user-dir", "/tmp"}, "option '--user' needs a value (not '--force')"},
      {{"import", "--user-dir", "/tmp", "--user=--force"}, "option '--user' needs a value (not '--force')"},
      {{"demo", "--dir", "--messages", "5"}, "option '--dir' needs a value (not '--messages')"},
      {{"import", "--user-dir", "/tmp", "--user", "u1", "--user", "u2"}, "option '--user' is given more than once"},
      {{"import", "--force", "--user-dir", "/tmp", "--user", "u1", "--force"}, "option '--force' is given more than once"},
      {{"status", "--user-dir", "/tmp", "--user-dir=/tmp"}, "option '--user-dir' is given more than once"},
  };
  for (const auto& c : kCases) {
    const ProgramRun run = RunProgram(c.words);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  }
}

TEST_F(ProgramTest, ADirectoryWhereAFileBelongsIsNamedAsSuch) {
  for (const std::string& file : {source(), target()}) {
    SCOPED_TRACE(file);
    std::filesystem::remove_all(source());
    std::filesystem::remove_all(target());
    if (file == target()) GenerateSampleHistory(source(), 50, 2);
    std::filesystem::create_directory(file);
    const ProgramRun run = import();
    // A missing old file is bad usage; a new file that cannot be made, a failure.
    EXPECT_EQ(run.status, file == source() ? 2 : 1) << run.err;
    EXPECT_NE(run.err.find(file + " is a directory"), std::string::npos) << run.err;
  }
  const ProgramRun status = RunProgram({"status", "--user-dir", dir_.path()});
  EXPECT_EQ(status.status, 0) << status.err;  // message.db is a file again
  std::filesystem::remove(source());
  std::filesystem::create_directory(source());
  const ProgramRun refused = RunProgram({"status", "--user-dir", dir_.path()});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find(source() + " is a directory"), std::string::npos) << refused.err;
}

// The salt a keyed file's key is derived with: its first 16 bytes, in hex.
std::string SaltOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char salt[16] = {};
  file.read(salt, sizeof salt);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const char byte : salt) {
    const auto value = static_cast<unsigned char>(byte);
    hex += kHex[value >> 4];
    hex += kHex[value & 15];
  }
  return hex;
}

// Lines of the derivation log that name the salt.
long long LinesOf(const std::string& log, const std::string& salt) {
  std::ifstream lines(log);
  long long count = 0;
  for (std::string line; std::getline(lines, line);) count += line == salt ? 1 : 0;
  return count;
}

// Each file's key costs a slow derivation: one import derives it once for the
// program's own checks and figures and once for the module, whose copy goes
// on with the connections of its look at the files before its dialog.
TEST_F(ProgramTest, OneImportDerivesEachFilesKeyOncePerStep) {
  const struct {
    const char* name;
    bool newFileWithSchema;  // message.2.db is there before the call
    bool importedBefore;     // every table is done already
    long long perFile;
  } kCases[] = {
      {"the program makes the new file", false, false, 2},
      {"the new file is there", true, false, 2},
      {"nothing is left to do", false, true, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
    GenerateSampleHistory(source(), 200, 5);
    if (c.newFileWithSchema) ExecSql(target(), NewSchemaSql());
    if (c.importedBefore) {
      ASSERT_EQ(import().status, 0);
    }
    const std::string log = dir_.file("derivations.log");
    const ProgramRun run = RunProgram(
        {"import", "--user-dir", dir_.path(), "--user", kSampleUserId},
        "LD_PRELOAD=" + Quoted(KEY_DERIVATION_LOG) + " LEDGERLINE_KDF_LOG=" + Quoted(log) +
            // The preloaded library comes before the sanitizer's runtime.
            " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(LinesOf(log, SaltOf(source())), c.perFile) << "message.db";
    EXPECT_EQ(LinesOf(log, SaltOf(target())), c.perFile) << "message.2.db";
  }
}

TEST(ProgramDemoTest, DemoMakesAndImportsASampleDirectoryAndLeavesOthersAlone) {
  TempDir dir;
  const std::string demo = dir.file("demo");
  for (const char* rows : {"400", "000400"}) {  // a second demo starts afresh; leading zeros are a number too
    const ProgramRun run = RunProgram({"demo", "--dir", demo, "--messages", rows});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("generated 400 rows"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("42 tables: 40 copied, 0 failed, 2 skipped"), std::string::npos) << run.out;
  }

  // While an import of the directory runs, the demo clears nothing.
  {
    ImportLock otherImport;
    ASSERT_EQ(otherImport.take(Utf8ToUtf16(demo + "/ledgerline.lock")), ImportLockResult::kTaken);
    const ProgramRun busy = RunProgram({"demo", "--dir", demo, "--messages", "50"});
    EXPECT_EQ(busy.status, 4) << busy.err;
    EXPECT_EQ(busy.err, "ledgerline: another import of " + demo + " is running\n");
    EXPECT_EQ(QueryNumber(demo + "/message.2.db", "select count(*) from chat_msg"),
              QueryNumber(demo + "/message.db", "select count(*) from chat_msg"));
    EXPECT_EQ(QueryNumber(demo + "/message.db", "select count(*) from export_info where state = 1"), 42);
  }

  const std::string foreign = dir.file("foreign");
  std::filesystem::create_directories(foreign);
  GenerateSampleHistory(foreign + "/message.db", 100, 1);
  const long long chats = QueryNumber(foreign + "/message.db", "select count(*) from chat_msg");
  const ProgramRun refused = RunProgram({"demo", "--dir", foreign});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("did not make"), std::string::npos) << refused.err;
  EXPECT_EQ(QueryNumber(foreign + "/message.db", "select count(*) from chat_msg"), chats);
}

}  // namespace
