/*
 * Bodies of the benchmark's child steps. One generates the sample files; one imports through the
 * engine with a fake host; one runs the limit's copy; one reads the import's ledger. Each prints
 * "key=value" words to stdout. The import and limit steps also report the process's peak resident
 * memory and SQLite's own allocation high-water mark. Every database is opened with
 * ImportPassphrase().
 */
#include "bench/bench_children.h"

#include <chrono>
#include <filesystem>
#include <iostream>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "bench/child_process.h"
#include "bench/limit_copy.h"
#include "cli/keyed_database.h"
#include "cli/sample_history.h"
#include "hostapi/host_services.h"
#include "import/import_run.h"
#include "import/registry.h"
#include "import/session.h"
#include "tests/support/fake_host.h"

// Aliases the sample history's user id, so the generator and the steps name the same user.
const char* const kBenchUserId = kSampleUserId;

namespace {

// The same seed goes to every generation, whatever the size.
constexpr unsigned kSeed = 20240501;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void CreateDatabase(const std::string& path, const std::string& schema) {
  KeyedDatabase db(path, ImportPassphrase(), true);
  db.exec(schema);
}

// Tables of the ledger whose state is not "copied".
long long FailedTables(const std::string& oldPath) {
  KeyedDatabase db(oldPath, ImportPassphrase(), false);
  long long copied = 0;
  sqlite3_stmt* statement = nullptr;
  db.check(sqlite3_prepare_v2(db.handle(), "select count(*) from export_info where state = 1", -1, &statement,
                              nullptr),
           SQLITE_OK, "reading the ledger");
  if (sqlite3_step(statement) == SQLITE_ROW) copied = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return kImportTableCount - copied;
}

// sqlite3_memory_highwater(0) reports SQLite's peak allocated bytes without resetting the mark;
// dividing by 1024 gives KiB.
void Report(double seconds, long long failed) {
  std::cout << "seconds=" << seconds << " peak_kb=" << PeakResidentKb() << " failed=" << failed
            << " sqlite_peak_kb=" << sqlite3_memory_highwater(0) / 1024 << "\n";
}

}  // namespace

int GenerateStep(const std::string& dir, long long rows, const FileKind& kind) {
  namespace fs = std::filesystem;
  const fs::path base = fs::path(dir) / "base.db";
  // The generator fills the tables it finds, in the file's encoding.
  CreateDatabase(base.string(), OldSchemaOf(kind));
  const SampleHistory history = GenerateSampleHistory(base.string(), rows, kSeed);
  long long messages = 0;
  for (const auto& [table, count] : history.rowsPerTable)
    if (table == "chat_msg" || table == "group_msg" || table == "muc_msg") messages += count;
  for (const char* user : {"import", "limit"}) {
    const fs::path userDir = fs::path(dir) / user;
    fs::create_directories(userDir);
    fs::copy_file(base, userDir / "message.db", fs::copy_options::overwrite_existing);
    CreateDatabase((userDir / "message.2.db").string(), NewSchemaOf(kind));
  }
  fs::remove(base);
  std::cout << "rows=" << history.totalRows << " messages=" << messages << "\n";
  return 0;
}

int ImportStep(const std::string& userDir) {
  // The fake host gets the user directory and user before CurrentUser is filled and the import
  // runs. The clock starts only after this setup, so only RunImport is timed.
  fake_host::SetUserDir(userDir);
  fake_host::SetCurrentUserId(Utf8ToUtf16(kBenchUserId));
  EDMA_GetCurrentUser(CurrentUser);
  const auto start = std::chrono::steady_clock::now();
  RunImport(nullptr);  // no window to report progress to
  const double seconds = SecondsSince(start);
  Report(seconds, FailedTables(userDir + "/message.db"));
  return 0;
}

int LimitStep(const std::string& userDir) {
  const auto start = std::chrono::steady_clock::now();
  // The new database path comes first; RunLimitCopy returns its own count of failed tables, so no
  // ledger is read.
  const int failed = RunLimitCopy(userDir + "/message.2.db", userDir + "/message.db", kBenchUserId);
  const double seconds = SecondsSince(start);
  Report(seconds, failed);
  return 0;
}

// Runs no copy and takes no time, so it only reports on a directory some earlier run wrote.
int LedgerStep(const std::string& userDir) {
  std::cout << "failed=" << FailedTables(userDir + "/message.db") << "\n";
  return 0;
}
