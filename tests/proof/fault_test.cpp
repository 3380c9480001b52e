// Faults the import must meet with a clear outcome, no crash and nothing
// half-written: a target locked by another process, broken or unreadable
// files, a target that cannot be written, a disk that fills up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "hostapi/host_services.h"
#include "import/import_run.h"
#include "import/registry.h"
#include "import/session.h"
#include "tests/proof/history_files.h"
#include "tests/proof/program_run.h"
#include "tests/proof/table_outcome.h"
#include "tests/support/fake_host.h"
#include "tests/support/test_db.h"

namespace fs = std::filesystem;

namespace {

constexpr long long kSampleRows = 4000;

// A sample directory, and (made when first asked for) the same one
// imported without any fault.
class FaultProof : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeSampleDirectory(base(), kSampleRows);
    CopyHistory(base(), user());
  }
  void TearDown() override {
    CloseSourceDb();
    CloseTargetDb();
    fake_host::Reset();
  }

  std::string base() const { return dir_.path() + "/base"; }
  std::string user() const { return dir_.path() + "/user"; }
  std::string source() const { return user() + "/message.db"; }
  std::string target() const { return user() + "/message.2.db"; }
  std::string reference() {
    const std::string dir = dir_.path() + "/reference";
    if (!fs::exists(dir)) {
      CopyHistory(base(), dir);
      const ProgramResult run = RunProgram(ImportRun(dir));
      EXPECT_TRUE(run.exited && run.exitCode == 0) << run.errors;
    }
    return dir;
  }

  // One more run, with the fault gone, leaves exactly what a clean run leaves.
  void ExpectCompletedByTheNextRun() {
    const ProgramResult again = RunProgram(ImportRun(user()));
    ASSERT_TRUE(again.exited && again.exitCode == 0) << again.output << again.errors;
    EXPECT_EQ(TablesInState(user(), 1), 42);
    EXPECT_EQ(FirstDifference(ReadHistoryContent(reference() + "/message.2.db"), ReadHistoryContent(target())), "");
    EXPECT_EQ(FirstDifference(ReadAllTables(base() + "/message.db"), ReadOldHistory(source())), "");
  }

  // One run of the engine itself on user(), as the worker runs it.
  void runEngine() {
    fake_host::SetUserDir(user());
    fake_host::SetCurrentUserId(u"u1000");
    EDMA_GetCurrentUser(CurrentUser);
    RunImport(nullptr);
  }

  TempDir dir_;
};

// Another process writing to the target, until told to stop.
class TargetWriter {
 public:
  explicit TargetWriter(const std::string& path) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) hold(path);
    char byte = 0;
    locked_ = read(ready_[0], &byte, 1) == 1 && byte == 'L';
  }
  ~TargetWriter() {
    release();
    waitpid(pid_, nullptr, 0);
  }
  bool locked() const { return locked_; }
  void release() {
    if (released_) return;
    released_ = true;
    const char byte = 'R';
    if (write(release_[1], &byte, 1) != 1) kill(pid_, SIGKILL);
  }

 private:
  [[noreturn]] void hold(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string key = ImportPassphrase();
    sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    // A write transaction: the file's reserved lock stays with this process.
    const bool holding = sqlite3_exec(db, "begin immediate; create table writer_was_here(x);", nullptr,
                                      nullptr, nullptr) == SQLITE_OK;
    const char signal = holding ? 'L' : 'F';
    if (write(ready_[1], &signal, 1) != 1) _exit(2);
    char byte = 0;
    if (read(release_[0], &byte, 1) < 0) _exit(3);
    sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    _exit(0);
  }

  int ready_[2];
  int release_[2];
  pid_t pid_ = -1;
  bool locked_ = false;
  bool released_ = false;
};

// A new file that another program holds past the busy timeout ends the call
// at the first table that meets the lock, after one wait and not one per
// table: that table fails and names the file, the others stay not done, and
// the program exits with the code of a busy file.
TEST_F(FaultProof, LockedTargetEndsTheCallAtTheFirstTableThatMeetsIt) {
  {
    TargetWriter writer(target());
    ASSERT_TRUE(writer.locked());
    ProgramRun run = ImportRun(user());
    run.environment = {"LEDGERLINE_BUSY_TIMEOUT_MS=100"};
    const ProgramResult result = RunProgram(run);
    ASSERT_TRUE(result.exited && result.exitCode == 4) << result.errors;
    EXPECT_NE(result.errors.find("ledgerline: " + target() + " is locked by another program\n"), std::string::npos)
        << result.errors;

    const std::map<std::string, int> ledger = ReadLedgerStates(source());
    EXPECT_EQ(ledger, (std::map<std::string, int>{{"auditing_event", 2}}));
    EXPECT_EQ(HistoryReader(source()).rows("select reason from export_error"),
              (std::vector<std::vector<std::string>>{{"message.2.db is locked by another program"}}));
  }
  EXPECT_EQ(CountRows(target(), "auditing_event"), 0);
  EXPECT_EQ(CountRows(target(), "chat_msg"), 0);
  ExpectCompletedByTheNextRun();
}

// Inputs the program must refuse before anything is written.
struct BrokenInput {
  const char* name;
  std::function<void(const std::string& userDir)> breakIt;
  const char* environment;  // "" for none
  const char* message;      // part of what the program says
  const char* reason;       // what the engine records for each table ("" when it is not run)
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Cuts a file to a part of its size.
void Truncate(const std::string& path, double part) {
  fs::resize_file(path, static_cast<std::uintmax_t>(static_cast<double>(fs::file_size(path)) * part));
}

const BrokenInput kBrokenInputs[] = {
    {"WrongPassphrase", [](const std::string&) {}, "LEDGERLINE_PASSPHRASE=not_the_passphrase_00",
     "passphrase", ""},
    {"SourceNotADatabase",
     [](const std::string& dir) { WriteFile(dir + "/message.db", std::string(8192, 'x') + "not sqlite"); }, "",
     "not a database", ""},
    // SQLite refuses a file shorter than its header says, as a whole.
    {"SourceTruncated", [](const std::string& dir) { Truncate(dir + "/message.db", 0.6); }, "", "message.db", ""},
    {"TargetNotADatabase", [](const std::string& dir) { WriteFile(dir + "/message.2.db", "plain text\n"); }, "",
     "not a database", "file is encrypted or is not a database"},
    {"TargetIsADirectory",
     [](const std::string& dir) {
       fs::remove(dir + "/message.2.db");
       fs::create_directory(dir + "/message.2.db");
     },
     "", "message.2.db", "unable to open database file"},
};

void PrintTo(const BrokenInput& input, std::ostream* out) { *out << input.name; }

class BrokenInputProof : public FaultProof, public ::testing::WithParamInterface<BrokenInput> {};

TEST_P(BrokenInputProof, ProgramRefusesAndWritesNothing) {
  GetParam().breakIt(user());
  const std::string sourceBefore = FileBytes(source());
  const std::string targetBefore = FileBytes(target());
  ProgramRun run = ImportRun(user());
  if (*GetParam().environment != '\0') run.environment.push_back(GetParam().environment);
  const ProgramResult result = RunProgram(run);
  EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exitCode, 1) << result.output << result.errors;
  EXPECT_NE(result.errors.find(GetParam().message), std::string::npos) << result.errors;
  EXPECT_EQ(FileBytes(source()), sourceBefore);
  EXPECT_EQ(FileBytes(target()), targetBefore);
}

// Without the program's own checks, the engine meets the broken targets. (A
// broken source it meets as the gate does: every table's open fails, each
// after deriving the key in vain, which is slow and writes nothing either.)
class EngineInputProof : public BrokenInputProof {};

std::vector<BrokenInput> EngineInputs() {
  std::vector<BrokenInput> inputs;
  for (const BrokenInput& input : kBrokenInputs)
    if (std::string(input.name).rfind("Target", 0) == 0) inputs.push_back(input);
  return inputs;
}

TEST_P(EngineInputProof, EngineCopiesNothingAndLeavesTheTargetAsItWas) {
  GetParam().breakIt(user());
  const std::string targetBefore = FileBytes(target());
  runEngine();

  EXPECT_EQ(FileBytes(target()), targetBefore);
  // The old file stays readable and only its ledger was written: every
  // table failed, with the database's own reason.
  EXPECT_EQ(FirstDifference(ReadAllTables(base() + "/message.db"), ReadOldHistory(source())), "");
  EXPECT_EQ(TablesInState(user(), 2), 42);
  HistoryReader ledger(source());
  EXPECT_EQ(ledger.rows("select distinct reason from export_error"),
            (std::vector<std::vector<std::string>>{{GetParam().reason}}));
  EXPECT_EQ(ledger.number("select count(*) from export_error"), 42);
}

std::string NameOf(const ::testing::TestParamInfo<BrokenInput>& input) { return input.param.name; }

INSTANTIATE_TEST_SUITE_P(Inputs, BrokenInputProof, ::testing::ValuesIn(kBrokenInputs), NameOf);
INSTANTIATE_TEST_SUITE_P(Inputs, EngineInputProof, ::testing::ValuesIn(EngineInputs()), NameOf);

// Overwrites three pages in the middle of the old file: the table that owns
// them cannot be read to its end.
void DamagePages(const std::string& path) {
  const std::uintmax_t middle = fs::file_size(path) / 2 / 1024 * 1024;
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(middle));
  const std::string junk(3 * 1024, 'Z');
  file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

TEST_F(FaultProof, DamagedSourcePagesFailTheirTableAndTheOthersArrive) {
  DamagePages(source());
  runEngine();
  EXPECT_EQ(CheckWholeOrAbsent(user(), reference()), "");
  EXPECT_GE(TablesInState(user(), 2), 1);
  EXPECT_GE(TablesInState(user(), 1), 30);
}

TEST_F(FaultProof, DamagedSourcePagesMeetTheProgramWithAClearOutcome) {
  DamagePages(source());
  const std::string targetBefore = FileBytes(target());
  const ProgramResult result = RunProgram(ImportRun(user()));
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  if (result.exitCode == 0 || result.exitCode == 3) {
    // Done, or incomplete with the damaged table failed.
    EXPECT_EQ(CheckWholeOrAbsent(user(), reference()), "");
  } else {
    // Refused before the import: nothing written.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(FileBytes(target()), targetBefore);
  }
}

// Makes a file or directory unwritable, even for root, while it lives: the
// immutable flag where the file system and privileges allow it, otherwise
// (not root) its permission bits.
class Unwritable {
 public:
  explicit Unwritable(std::string path) : path_(std::move(path)) {
    flags_ = Flags();
    if (flags_ >= 0 && SetFlags(flags_ | FS_IMMUTABLE_FL)) {
      how_ = How::kImmutable;
    } else if (geteuid() != 0) {
      permissions_ = fs::status(path_).permissions();
      fs::permissions(path_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      how_ = How::kPermissions;
    }
  }
  ~Unwritable() {
    if (how_ == How::kImmutable) SetFlags(flags_);
    if (how_ == How::kPermissions) fs::permissions(path_, permissions_);
  }
  bool done() const { return how_ != How::kNot; }

 private:
  enum class How { kNot, kImmutable, kPermissions };
  int Flags() const {
    const int fd = open(path_.c_str(), O_RDONLY);
    int flags = -1;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
    if (fd >= 0) close(fd);
    return flags;
  }
  bool SetFlags(int flags) const {
    const int fd = open(path_.c_str(), O_RDONLY);
    const bool set = fd >= 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) close(fd);
    return set;
  }

  std::string path_;
  How how_ = How::kNot;
  int flags_ = -1;
  fs::perms permissions_ = fs::perms::none;
};

TEST_F(FaultProof, ReadOnlyTargetFailsEveryCopyAndChangesNothing) {
  const std::string targetBefore = FileBytes(target());
  Unwritable readOnly(target());
  if (!readOnly.done()) GTEST_SKIP() << "cannot make a file read-only for root here";
  const ProgramResult result = RunProgram(ImportRun(user()));
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
  EXPECT_EQ(result.exitCode, 3) << result.errors;
  EXPECT_EQ(FileBytes(target()), targetBefore);
  // Every table failed, the three that are only recorded too, each with the database's reason.
  EXPECT_EQ(TablesInState(user(), 2), 42);
  EXPECT_EQ(HistoryReader(source()).number("select count(*) from export_error where reason = "
                                           "'attempt to write a readonly database'"),
            42);
  EXPECT_EQ(CheckWholeOrAbsent(user(), reference()), "");
}

// Both files live in the user directory: without a place for their rollback
// journals neither can be written, so nothing is.
TEST_F(FaultProof, ReadOnlyDirectoryWritesNothingAnywhere) {
  const std::string sourceBefore = FileBytes(source());
  const std::string targetBefore = FileBytes(target());
  {
    Unwritable readOnly(user());
    if (!readOnly.done()) GTEST_SKIP() << "cannot make a directory read-only for root here";
    const ProgramResult result = RunProgram(ImportRun(user()));
    ASSERT_TRUE(result.exited) << "ended by signal " << result.signal;
    // Not even the import's lock file can be made there: refused before anything.
    EXPECT_EQ(result.exitCode, 1) << result.errors;
    EXPECT_NE(result.errors.find("ledgerline.lock"), std::string::npos) << result.errors;
  }
  EXPECT_EQ(FileBytes(source()), sourceBefore);
  EXPECT_EQ(FileBytes(target()), targetBefore);
}

// A full disk, as a limit on file size: the tables that no longer fit fail
// and roll back; what committed before stays whole.
TEST_F(FaultProof, FullDiskFailsTheTablesThatDoNotFit) {
  const auto sourceSize = static_cast<long long>(fs::file_size(source()));
  const auto finalSize = static_cast<long long>(fs::file_size(reference() + "/message.2.db"));
  ProgramRun run = ImportRun(user());
  // Room for the old file's ledger; the new file stops short of its full size.
  run.fileSizeLimit = std::max(sourceSize + 64 * 1024, finalSize * 3 / 4);
  ASSERT_LT(run.fileSizeLimit, finalSize);
  const ProgramResult result = RunProgram(run);
  ASSERT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.errors;
  EXPECT_EQ(result.exitCode, 3) << result.errors;
  EXPECT_NE(result.output.find("\nfailed: "), std::string::npos) << result.output;
  EXPECT_GE(TablesInState(user(), 2), 1);
  EXPECT_EQ(CheckWholeOrAbsent(user(), reference()), "");
  // Each failed table names why.
  HistoryReader ledger(source());
  EXPECT_EQ(ledger.number("select count(*) from export_info where state = 2"),
            ledger.number("select count(*) from export_error where reason <> ''"));
  // With room again, the next run completes the failed tables.
  ExpectCompletedByTheNextRun();
}

}  // namespace

namespace {

// Imports of one directory started together: one runs, the others do
// nothing; with one more run the files hold exactly one clean run.
TEST_F(FaultProof, ImportsStartedTogetherLeaveExactlyOneRun) {
  for (int together : {2, 3}) {
    SCOPED_TRACE(together);
    fs::remove_all(user());
    CopyHistory(base(), user());
    std::vector<std::future<ProgramResult>> runs;
    for (int i = 0; i < together; ++i)
      runs.push_back(std::async(std::launch::async, [this] { return RunProgram(ImportRun(user())); }));
    for (auto& run : runs) {
      const ProgramResult result = run.get();
      EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
    }
    EXPECT_EQ(CheckWholeOrAbsent(user(), reference()), "");
    ExpectCompletedByTheNextRun();
  }
}

// The new file deleted and made again empty after a full run: the ledger
// says everything is done, the file holds nothing; it gets the whole history.
TEST_F(FaultProof, NewEmptyFileBehindAFullLedgerGetsTheWholeHistory) {
  const ProgramResult first = RunProgram(ImportRun(user()));
  ASSERT_TRUE(first.exited && first.exitCode == 0) << first.errors;
  ASSERT_EQ(TablesInState(user(), 1), 42);
  fs::remove(target());
  fs::copy_file(base() + "/message.2.db", target());
  ExpectCompletedByTheNextRun();
}

// A ledger that cannot be written (the old file read-only) must never lead
// to a table copied twice, however often the import is run; once it can be
// written again, one run completes the import.
TEST_F(FaultProof, ReadOnlyOldFileNeverCopiesATableTwice) {
  // A run stopped part of the way, so that the ledger exists and some
  // tables are still to do.
  const KillPoint partWay{5, 0};
  ProgramRun stopped = ImportRun(user());
  stopped.kill = &partWay;
  RunProgram(stopped);
  ASSERT_FALSE(ReadLedgerStates(source()).empty());
  {
    Unwritable readOnly(source());
    if (!readOnly.done()) GTEST_SKIP() << "cannot make a file read-only for root here";
    for (int run = 0; run < 2; ++run) {
      const ProgramResult result = RunProgram(ImportRun(user()));
      EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
    }
    // Nothing doubled: every table holds no rows or the rows of one run.
    HistoryReader imported(target());
    HistoryReader clean(reference() + "/message.2.db");
    for (const char* table : {"auditing_event", "chat_msg", "client_event", "group_msg", "muc_msg", "msg_index"}) {
      const std::string count = std::string("select count(*) from ") + table;
      const long long rows = imported.number(count);
      if (std::string(table) != "msg_index") {
        EXPECT_TRUE(rows == 0 || rows == clean.number(count)) << table << ": " << rows;
      }
      EXPECT_LE(rows, clean.number(count)) << table;
    }
  }
  ExpectCompletedByTheNextRun();
}

}  // namespace
