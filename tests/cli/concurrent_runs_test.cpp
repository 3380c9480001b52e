// The program run as users run it, compared with one clean run: imports of
// one directory started together, a disk that fills up and is freed, Ctrl-C
// and SIGTERM on a terminal and off it. Whatever happened, the runs that
// follow leave exactly what one clean run leaves.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/session.h"
#include "tests/cli/test_files.h"
#include "tests/proof/history_files.h"
#include "tests/proof/program_run.h"
#include "tests/support/test_db.h"

namespace fs = std::filesystem;

namespace {

// Large enough that an import runs for a good while after the others start.
constexpr long long kRows = 20000;

constexpr const char* kInterruptNotice =
    "ledgerline: interrupted; every table copied so far is kept, and running the same command again "
    "continues where it stopped\n";

// One sample directory and its clean import, shared by every test here.
class CleanRun : public ::testing::Environment {
 public:
  void SetUp() override {
    unsetenv("LEDGERLINE_PASSPHRASE");
    unsetenv("LEDGERLINE_BUSY_TIMEOUT_MS");
    dir_ = std::make_unique<TempDir>();
    MakeSampleDirectory(base(), kRows);
    CopyHistory(base(), reference());
    const ProgramResult run = RunProgram(ImportRun(reference()));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
  }
  void TearDown() override { dir_.reset(); }
  static std::string base() { return dir_->path() + "/base"; }
  static std::string reference() { return dir_->path() + "/reference"; }

 private:
  static std::unique_ptr<TempDir> dir_;
};

std::unique_ptr<TempDir> CleanRun::dir_;
const auto* const kCleanRun = ::testing::AddGlobalTestEnvironment(new CleanRun);

// A copy of the sample directory, not imported yet.
std::string FreshCopy(const TempDir& dir, bool withTarget) {
  const std::string user = dir.path() + "/user";
  CopyHistory(CleanRun::base(), user);
  if (!withTarget) fs::remove(user + "/message.2.db");
  return user;
}

struct TogetherCase {
  int runs;
  bool targetExists;  // else the runs race to create message.2.db
};

void PrintTo(const TogetherCase& c, std::ostream* out) {
  *out << c.runs << " runs, message.2.db " << (c.targetExists ? "there" : "missing");
}

class StartedTogetherTest : public ::testing::TestWithParam<TogetherCase> {};

TEST_P(StartedTogetherTest, OneImportsTheOthersEndAtOnceAndTheResultIsOneCleanRun) {
  TempDir dir;
  const std::string user = FreshCopy(dir, GetParam().targetExists);
  const int runs = GetParam().runs;
  std::vector<ProgramResult> results(static_cast<std::size_t>(runs));
  std::vector<std::thread> threads;
  for (int i = 0; i < runs; ++i) {
    threads.emplace_back([&, i] {
      results[static_cast<std::size_t>(i)] = RunProgram(ImportRun(user));
    });
  }
  for (std::thread& thread : threads) thread.join();

  int importers = 0;
  int refused = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const ProgramResult& run = results[i];
    SCOPED_TRACE("run " + std::to_string(i) + ":\n" + run.output + run.errors);
    ASSERT_TRUE(run.exited);
    if (run.exitCode == 0 && run.output.find(" copied ") != std::string::npos) {
      ++importers;
    } else if (run.exitCode == 4) {
      EXPECT_EQ(run.errors, "ledgerline: another import of " + user + " is running\n");
      EXPECT_EQ(run.output, "");
      ++refused;
    } else {
      // Started only after the import had ended: found everything done.
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_NE(run.output.find("nothing was left to import"), std::string::npos);
    }
  }
  EXPECT_EQ(importers, 1);
  EXPECT_GT(refused, 0) << "no run met another one";
  // That a refused run does not wait for the holder is shown where the test
  // holds the lock itself; here a refused run may still be loading its
  // module when a small import ends, so the order of endings proves nothing.

  const ProgramResult more = RunProgram(ImportRun(user));
  EXPECT_EQ(more.exitCode, 0) << more.errors;
  EXPECT_NE(more.output.find("42 already done"), std::string::npos) << more.output;
  EXPECT_EQ(HistoryDifference(CleanRun::reference(), user), "");
}

INSTANTIATE_TEST_SUITE_P(Runs, StartedTogetherTest,
                         ::testing::Values(TogetherCase{2, true}, TogetherCase{3, true}, TogetherCase{3, false}));

// status reads the ledger while an import writes it: it waits out a commit
// rather than failing, and never sees fewer tables done than before. A short
// import may end while the first answer is still being read: the asker then
// asks once more, so that two answers are always compared.
TEST(StatusDuringImportTest, AnswersEveryTimeWhileTheImportRuns) {
  TempDir dir;
  const std::string user = FreshCopy(dir, true);
  std::atomic<bool> importing{true};
  std::vector<ProgramResult> answers;
  std::thread asker([&] {
    ProgramRun status;
    status.args = {"status", "--user-dir", user};
    while (importing || answers.size() < 2) answers.push_back(RunProgram(status));
  });
  const ProgramResult run = RunProgram(ImportRun(user));
  importing = false;
  asker.join();
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  ASSERT_GE(answers.size(), 2u);
  int previousDone = 0;
  for (const ProgramResult& answer : answers) {
    ASSERT_EQ(answer.exitCode, 0) << answer.errors;
    const std::size_t at = answer.output.find(" of 42 tables done");
    ASSERT_NE(at, std::string::npos) << answer.output;
    const int done = std::stoi(answer.output.substr(answer.output.rfind('\n', at) + 1));
    EXPECT_GE(done, previousDone);
    previousDone = done;
  }
}

// A small file system of its own for the user directory, filled up by the import.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, long long bytes) : path_(path) {
    fs::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool grow(long long bytes) {
    return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT, ("size=" + std::to_string(bytes)).c_str()) == 0;
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(FullDiskTest, TheFailedTablesAreNamedWithWhyAndTheNextRunCompletesThem) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  TempDir dir;
  const std::string user = dir.path() + "/small";
  const auto sourceSize = static_cast<long long>(fs::file_size(CleanRun::base() + "/message.db"));
  const auto targetSize = static_cast<long long>(fs::file_size(CleanRun::reference() + "/message.2.db"));
  // The old file fits, and about half of what the new one grows to.
  SmallDisk disk(user, (sourceSize + targetSize / 2) / 4096 * 4096);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  CopyHistory(CleanRun::base(), user);

  const ProgramResult full = RunProgram(ImportRun(user));
  ASSERT_TRUE(full.exited) << full.errors;
  EXPECT_EQ(full.exitCode, 3) << full.output << full.errors;
  EXPECT_NE(full.errors.find("tables are not copied ("), std::string::npos) << full.errors;
  EXPECT_NE(full.errors.find("running the same command again retries them"), std::string::npos) << full.errors;
  // The tables left are named with the database's own reason: beside a table
  // whose failure the ledger could record, or as why the ledger could not be
  // written (the old file shares the full disk), after which nothing more is
  // copied.
  EXPECT_TRUE(full.output.find(": database or disk is full\n") != std::string::npos ||
              full.errors.find("cannot be written: database or disk is full") != std::string::npos)
      << full.output << full.errors;
  EXPECT_EQ(full.output.find("no reason recorded"), std::string::npos) << full.output;

  ASSERT_TRUE(disk.grow(64LL << 20));
  const ProgramResult freed = RunProgram(ImportRun(user));
  EXPECT_EQ(freed.exitCode, 0) << freed.output << freed.errors;
  EXPECT_EQ(HistoryDifference(CleanRun::reference(), user, RowOrder::kAfterRetries), "");
}

// An import with standard error on a terminal of the given width (a
// pseudo-terminal) or on a pipe, sent a signal once it has done some tables.
struct InterruptedRun {
  int status = 0;
  std::string errors;
};

InterruptedRun ImportAndInterrupt(const std::string& user, int signalNumber, int terminalColumns,
                                  bool keysFromTerminal) {
  int errRead = -1;
  int errWrite = -1;
  std::string terminal;
  if (terminalColumns > 0) {
    errRead = posix_openpt(O_RDWR | O_NOCTTY);
    if (errRead < 0 || grantpt(errRead) != 0 || unlockpt(errRead) != 0) return {};
    terminal = ptsname(errRead);
  } else {
    int fds[2];
    if (pipe(fds) != 0) return {};
    errRead = fds[0];
    errWrite = fds[1];
  }
  const pid_t child = fork();
  if (child == 0) {
    int err = errWrite;
    if (!terminal.empty()) {
      setsid();
      err = open(terminal.c_str(), O_RDWR);
      termios mode{};
      tcgetattr(err, &mode);
      cfmakeraw(&mode);  // the bytes as written, no "\r\n" for "\n"
      tcsetattr(err, TCSANOW, &mode);
      winsize size{};
      size.ws_col = static_cast<unsigned short>(terminalColumns);
      size.ws_row = 24;
      ioctl(err, TIOCSWINSZ, &size);
    }
    const int nothing = open("/dev/null", O_RDWR);
    // Standard input on the terminal too: the dialog reads keys from it and
    // changes the terminal's mode, to be given back on the signal.
    dup2(keysFromTerminal ? err : nothing, STDIN_FILENO);
    dup2(nothing, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execl(LedgerlineProgram(), LedgerlineProgram(), "import", "--user-dir", user.c_str(), "--user", "u1000",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  if (errWrite >= 0) close(errWrite);
  InterruptedRun run;
  bool sent = false;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(errRead, buffer, sizeof buffer);
    if (got <= 0) break;  // the end of a pipe; EIO once a terminal's last writer is gone
    run.errors.append(buffer, static_cast<std::size_t>(got));
    if (!sent && run.errors.find("8/42 ") != std::string::npos) {
      kill(child, signalNumber);
      sent = true;
    }
  }
  close(errRead);
  waitpid(child, &run.status, 0);
  return run;
}

struct InterruptCase {
  int signalNumber;
  int terminalColumns;            // 0: standard error is a pipe
  bool keysFromTerminal = false;  // standard input is the terminal as well
};

void PrintTo(const InterruptCase& c, std::ostream* out) {
  *out << (c.signalNumber == SIGINT ? "SIGINT" : "SIGTERM") << " on "
       << (c.terminalColumns > 0 ? std::to_string(c.terminalColumns) + " columns" : "a pipe")
       << (c.keysFromTerminal ? ", keys read from it" : "");
}

class InterruptTest : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptTest, EndsTheLineSaysHowToGoOnAndTheNextRunCompletes) {
  const InterruptCase& c = GetParam();
  TempDir dir;
  const std::string user = FreshCopy(dir, true);
  const InterruptedRun run = ImportAndInterrupt(user, c.signalNumber, c.terminalColumns, c.keysFromTerminal);
  ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signalNumber)
      << "status " << run.status << "\n" << run.errors;

  // The notice stands on a line of its own: the bar's line (left open on a
  // terminal) or the last progress line ended right before it, and no empty
  // line stands between.
  const std::string notice = kInterruptNotice;
  ASSERT_GT(run.errors.size(), notice.size()) << run.errors;
  ASSERT_EQ(run.errors.substr(run.errors.size() - notice.size()), notice) << run.errors;
  std::string before = run.errors.substr(0, run.errors.size() - notice.size());
  ASSERT_EQ(before.back(), '\n') << run.errors;
  EXPECT_EQ(before.find("\n\n"), std::string::npos) << run.errors;
  before.pop_back();
  if (c.terminalColumns > 0) {
    // Each drawing of the bar fits the terminal with the count and the table name in view.
    EXPECT_EQ(before.find('\n'), std::string::npos) << run.errors;
    std::size_t start = before.find('\r');
    ASSERT_NE(start, std::string::npos) << run.errors;
    while (start != std::string::npos) {
      const std::size_t end = before.find('\r', start + 1);
      std::string drawing = before.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
      const std::size_t clear = drawing.find("\033[K");
      if (clear != std::string::npos) drawing.resize(clear);
      EXPECT_LT(drawing.size(), static_cast<std::size_t>(c.terminalColumns)) << drawing;
      EXPECT_NE(drawing.find("/42 "), std::string::npos) << drawing;
      start = end;
    }
  } else {
    EXPECT_EQ(before.find('\r'), std::string::npos) << run.errors;
  }

  const ProgramResult again = RunProgram(ImportRun(user));
  EXPECT_EQ(again.exitCode, 0) << again.errors;
  EXPECT_EQ(HistoryDifference(CleanRun::reference(), user), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptTest,
                         ::testing::Values(InterruptCase{SIGINT, 80}, InterruptCase{SIGTERM, 80},
                                           InterruptCase{SIGINT, 36}, InterruptCase{SIGINT, 0},
                                           InterruptCase{SIGTERM, 0}, InterruptCase{SIGINT, 80, true},
                                           InterruptCase{SIGTERM, 80, true}));

}  // namespace

namespace {

// Runs stopped at moments of their first second, while the program checks
// message.db, makes message.2.db from the bundled schema and begins to copy:
// whatever the moment, a normal run afterwards leaves exactly what one clean
// run leaves. A file the stop left without tables counts as new.
struct FirstSecondCase {
  int signalNumber;
  int firstMs;  // the stops at firstMs, firstMs + 50, ... below firstMs + 500
};

void PrintTo(const FirstSecondCase& c, std::ostream* out) {
  *out << (c.signalNumber == SIGKILL ? "SIGKILL" : c.signalNumber == SIGINT ? "SIGINT" : "SIGTERM") << " from "
       << c.firstMs << " ms";
}

class StoppedInTheFirstSecondTest : public ::testing::TestWithParam<FirstSecondCase> {};

TEST_P(StoppedInTheFirstSecondTest, ThenANormalRunLeavesOneCleanRun) {
  const FirstSecondCase& c = GetParam();
  int leftWithoutTables = 0;
  for (int ms = c.firstMs; ms < c.firstMs + 500; ms += 50) {
    SCOPED_TRACE(std::to_string(ms) + " ms");
    TempDir dir;
    const std::string user = FreshCopy(dir, false);
    ProgramRun stopped = ImportRun(user);
    const KillPoint point{0, ms, false, c.signalNumber};
    stopped.kill = &point;
    const ProgramResult first = RunProgram(stopped);
    if (!first.killed) {
      EXPECT_TRUE(first.exited && first.exitCode == 0) << first.errors;
    }
    const ProgramResult again = RunProgram(ImportRun(user));
    ASSERT_EQ(again.exitCode, 0) << again.output << again.errors;
    if (again.output.find("held no tables") != std::string::npos) ++leftWithoutTables;
    EXPECT_EQ(HistoryDifference(CleanRun::reference(), user), "");
  }
  RecordProperty("left_without_tables", leftWithoutTables);
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedInTheFirstSecondTest,
                         ::testing::Values(FirstSecondCase{SIGKILL, 0}, FirstSecondCase{SIGKILL, 500},
                                           FirstSecondCase{SIGINT, 0}, FirstSecondCase{SIGINT, 500},
                                           FirstSecondCase{SIGTERM, 0}, FirstSecondCase{SIGTERM, 500}));

// A message.2.db without tables (empty, or keyed and emptied) is taken for a
// new one: it gets the bundled schema and the whole history, and stays the
// file it was (this run did not make it, so it would never remove it).
TEST(FileWithoutTablesTest, GetsTheSchemaAndTheWholeHistory) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"zero bytes", [](const std::string& path) { std::ofstream(path, std::ios::binary); }},
      {"keyed, no table", [](const std::string& path) { ExecSql(path, "create table t(x); drop table t"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string user = FreshCopy(dir, false);
    c.make(user + "/message.2.db");
    const ProgramResult run = RunProgram(ImportRun(user));
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find(user + "/message.2.db held no tables: gave it the bundled new schema"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(HistoryDifference(CleanRun::reference(), user), "");
  }
}

}  // namespace

namespace {

// Another program that takes message.db's write lock again and again: it
// holds it for holdMs (longer than the busy timeout), lets go for freeMs, and
// so on until it goes.
class FlappingLock {
 public:
  FlappingLock(const std::string& path, int holdMs, int freeMs) {
    pid_ = fork();
    if (pid_ != 0) return;
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string key = ImportPassphrase();
    sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    for (;;) {
      if (sqlite3_exec(db, "begin exclusive", nullptr, nullptr, nullptr) == SQLITE_OK) {
        usleep(static_cast<useconds_t>(holdMs) * 1000);
        sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
      }
      usleep(static_cast<useconds_t>(freeMs) * 1000);
    }
  }
  ~FlappingLock() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  FlappingLock(const FlappingLock&) = delete;
  FlappingLock& operator=(const FlappingLock&) = delete;

 private:
  pid_t pid_ = -1;
};

// Row counts of every table of a new file.
std::map<std::string, long long> CountsOf(const std::string& path) {
  std::map<std::string, long long> counts;
  for (const auto& [table, rows] : ReadAllTables(path)) counts[table] = static_cast<long long>(rows.size());
  return counts;
}

// message.db taken and released by another program again and again while
// imports run: a run may stop at a lock, but no table is ever copied twice,
// however the ledger's reads fare; once the other program is gone, one
// normal run leaves exactly what one clean run leaves.
TEST(FlappingLockTest, NothingIsCopiedTwiceAndANormalRunCompletes) {
  TempDir dir;
  const std::string user = FreshCopy(dir, true);
  const std::map<std::string, long long> clean = CountsOf(CleanRun::reference() + "/message.2.db");
  {
    FlappingLock other(user + "/message.db", 120, 60);
    for (int attempt = 0; attempt < 8; ++attempt) {
      SCOPED_TRACE(attempt);
      ProgramRun run = ImportRun(user);
      run.environment = {"LEDGERLINE_BUSY_TIMEOUT_MS=100"};
      const ProgramResult result = RunProgram(run);
      ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
      EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 3 || result.exitCode == 4)
          << result.exitCode << result.errors;
      for (const auto& [table, rows] : CountsOf(user + "/message.2.db")) {
        if (table == "import_record") continue;
        const long long cleanRows = clean.count(table) != 0 ? clean.at(table) : 0;
        // Tables that more than one copy fills (the index; ft_file, which
        // ft_rec's copy adds file rows to) may stand between two commits.
        if (table == "msg_index" || table == "ft_file") {
          EXPECT_LE(rows, cleanRows) << table;
        } else {
          EXPECT_TRUE(rows == 0 || rows == cleanRows) << table << ": " << rows << " of " << cleanRows;
        }
      }
    }
  }
  const ProgramResult again = RunProgram(ImportRun(user));
  ASSERT_EQ(again.exitCode, 0) << again.output << again.errors;
  EXPECT_EQ(HistoryDifference(CleanRun::reference(), user, RowOrder::kAfterRetries), "");
}

}  // namespace
