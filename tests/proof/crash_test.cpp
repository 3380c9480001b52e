// The import killed with SIGKILL at many points, then run again until it
// completes: the new file must then hold exactly the rows of one
// uninterrupted run of the same old file, nothing lost and nothing doubled,
// and the old tables must be as they were. What makes this hold is that a
// table's rows and its ledger mark are committed in one transaction.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "cli/sample_history.h"
#include "hostapi/host_services.h"
#include "import/fault_point.h"
#include "import/import_run.h"
#include "import/registry.h"
#include "import/session.h"
#include "tests/proof/history_files.h"
#include "tests/proof/program_run.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_db.h"

namespace {

// Large enough that the big message tables take a while to copy.
constexpr long long kSampleRows = 20000;

// Kill points by progress: after n tables are done, plus a few milliseconds;
// and, to be sure of landing inside transactions, once the new file's
// rollback journal exists (a table's copy or its commit is under way). The
// run resumes each time, so a run reopens the files only after its first
// progress lines and the plain kill points often land while it does.
constexpr KillPoint kKillPoints[] = {
    {0, 0},          {1, 0},           {1, 40},          {1, 0, true},     {1, 20, true},
    {2, 1},          {14, 0, true},    {14, 60, true},   {15, 3},          {22, 0, true},
    {22, 30, true},  {33, 2},          {38, 5, true},    {41, 0},
};

// Kill points at seeded random times within one uninterrupted run's length.
constexpr int kRandomKills = 6;

class CrashProof : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeSampleDirectory(base(), kSampleRows);
    CopyHistory(base(), reference());
    const ProgramResult run = RunProgram(ImportRun(reference()));
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.errors;
  }

  std::string base() const { return dir_.path() + "/base"; }
  std::string reference() const { return dir_.path() + "/reference"; }
  std::string killed() const { return dir_.path() + "/killed"; }

  // Kills one run at point; true when the kill left a write transaction
  // unfinished (a rollback journal beside the new file).
  bool killOnce(const KillPoint& point) {
    ProgramRun killedRun = ImportRun(killed());
    killedRun.kill = &point;
    killedRun.watchedFile = killed() + "/message.2.db-journal";
    const ProgramResult run = RunProgram(killedRun);
    // A run that ended before its kill point must have ended well.
    if (!run.killed) {
      EXPECT_TRUE(run.exited && run.exitCode == 0) << run.errors;
    }
    return run.killed && std::filesystem::exists(killed() + "/message.2.db-journal");
  }

  void runToTheEnd() {
    const ProgramResult run = RunProgram(ImportRun(killed()));
    ASSERT_TRUE(run.exited && run.exitCode == 0) << run.output << run.errors;
  }

  void expectSameAsReference() {
    const std::map<std::string, int> ledger = ReadLedgerStates(killed() + "/message.db");
    EXPECT_EQ(ledger.size(), 42u);
    for (const auto& [table, state] : ledger) EXPECT_EQ(state, 1) << table;
    EXPECT_EQ(FirstDifference(ReadAllTables(reference() + "/message.2.db"),
                              ReadAllTables(killed() + "/message.2.db")),
              "");
    // The old history itself is untouched: only its ledger was written.
    EXPECT_EQ(FirstDifference(ReadAllTables(base() + "/message.db"), ReadOldHistory(killed() + "/message.db")), "");
  }

  TempDir dir_;
};

TEST_F(CrashProof, KilledAtProgressPointsThenCompletedHoldsExactlyOneRun) {
  CopyHistory(base(), killed());
  int interrupted = 0;
  for (const KillPoint& point : kKillPoints) interrupted += killOnce(point) ? 1 : 0;
  runToTheEnd();
  expectSameAsReference();
  // The kills did land inside write transactions, so rollbacks were proven.
  EXPECT_GE(interrupted, 5);
}

TEST_F(CrashProof, KilledAtRandomMomentsThenCompletedHoldsExactlyOneRun) {
  // How long one whole run takes here (debug and sanitizer builds are slower).
  CopyHistory(base(), killed());
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult whole = RunProgram(ImportRun(killed()));
  ASSERT_TRUE(whole.exited && whole.exitCode == 0) << whole.errors;
  const auto lengthMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();

  CopyHistory(base(), killed());
  std::mt19937 random(5);
  std::uniform_int_distribution<long long> moment(0, lengthMs);
  for (int i = 0; i < kRandomKills; ++i) {
    const KillPoint point{0, static_cast<int>(moment(random))};
    killOnce(point);
  }
  runToTheEnd();
  expectSameAsReference();
}

}  // namespace

namespace {

// Where a forked run of the engine is stopped with SIGKILL: exactly at a
// fault point of one table, not at a moment that a kill from outside would
// hit only by luck.
struct ArmedPoint {
  ImportFaultPoint point;
  const char16_t* table;
};
ArmedPoint armed{};

void KillAtTheArmedPoint(ImportFaultPoint point, const char16_t* table) {
  if (point == armed.point && table != nullptr && std::u16string(table) == armed.table) raise(SIGKILL);
}

// Runs the engine on dir in a child process, killed at the point; true when
// the kill ended it.
bool RunEngineKilledAt(const std::string& dir, ArmedPoint point) {
  const pid_t child = fork();
  if (child == 0) {
    fake_host::SetUserDir(dir);
    fake_host::SetCurrentUserId(Utf8ToUtf16(kSampleUserId));
    EDMA_GetCurrentUser(CurrentUser);
    armed = point;
    ImportFaultHookForTests = KillAtTheArmedPoint;
    RunImport(nullptr);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST_F(CrashProof, KilledBetweenATablesRowsAndItsRecordOrItsMarkThenCompletedHoldsExactlyOneRun) {
  CopyHistory(base(), killed());
  const std::string target = killed() + "/message.2.db";
  const std::string source = killed() + "/message.db";
  struct Case {
    ArmedPoint point;
    const char* table;
    long long rowsAfter;     // of the table in the new file once killed
    bool recorded;           // the new file's record holds it
  };
  const long long chatRows = CountRows(reference() + "/message.2.db", "chat_msg");
  const long long mucRows = CountRows(reference() + "/message.2.db", "muc_msg");
  ASSERT_GT(chatRows, 0);
  ASSERT_GT(mucRows, 0);
  const Case cases[] = {
      // Rows written, not committed: they go with the kill, and so does the record.
      {{ImportFaultPoint::kRowsWritten, u"chat_msg"}, "chat_msg", 0, false},
      // Rows and record committed together, ledger not yet marked.
      {{ImportFaultPoint::kTableCommitted, u"chat_msg"}, "chat_msg", chatRows, true},
      {{ImportFaultPoint::kRowsWritten, u"muc_msg"}, "muc_msg", 0, false},
      {{ImportFaultPoint::kTableCommitted, u"muc_msg"}, "muc_msg", mucRows, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + (c.recorded ? " committed" : " written"));
    ASSERT_TRUE(RunEngineKilledAt(killed(), c.point));
    EXPECT_EQ(CountRows(target, c.table), c.rowsAfter);
    HistoryReader record(target);
    EXPECT_EQ(record.number(std::string("select count(*) from import_record where table_name = '") + c.table + "'"),
              c.recorded ? 1 : 0);
    EXPECT_EQ(ReadLedgerStates(source).count(c.table), 0u);  // the ledger never got ahead of the file
  }
  runToTheEnd();
  expectSameAsReference();
}

}  // namespace
