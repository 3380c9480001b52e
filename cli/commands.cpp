#include "cli/commands.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/file_path.h"
#include "cli/host_standin.h"
#include "cli/import_report.h"
#include "cli/keyed_database.h"
#include "cli/module_loader.h"
#include "cli/sample_history.h"
#include "import/session.h"
#include "schema/schema_text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSourceFile = "message.db";
constexpr const char* kTargetFile = "message.2.db";
// Marks a directory that the demo made, so that it may make it again.
constexpr const char* kDemoMark = ".ledgerline-demo";

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "ledgerline: %s\n", message.c_str());
  return status;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Paths are joined with '/', as the module joins them.
std::string InDirectory(const std::string& directory, const char* file) { return directory + "/" + file; }

bool IsFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(FilePath(path), error);
}

// A whole number in [1, limit]; false when the text is something else.
bool ParseCount(const std::string& text, long long limit, long long& value) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoll(text);
  return value >= 1 && value <= limit;
}

int RunImport(const std::string& directory, const std::string& userId) {
  std::error_code error;
  if (!fs::is_directory(FilePath(directory), error)) return Fail(kExitUsage, "no such directory: " + directory);
  const std::string source = InDirectory(directory, kSourceFile);
  const std::string target = InDirectory(directory, kTargetFile);
  if (!IsFile(source)) return Fail(kExitUsage, source + " does not exist: nothing to import");
  if (!IsFile(target)) {
    std::string reason;
    if (!CreateTargetDatabase(target, reason)) return Fail(kExitFailed, reason);
    std::printf("created %s from the bundled new schema\n", target.c_str());
  }

  ImportModule module;
  std::string reason;
  if (!module.load(reason)) return Fail(kExitFailed, reason);
  try {
    const std::string key = ImportPassphrase();
    const Snapshot before = TakeSnapshot(source, target, key);
    host_standin::SetUserDirectory(directory);
    host_standin::SetUserId(userId);
    std::printf("importing %s into %s for user %s\n", source.c_str(), target.c_str(), userId.c_str());
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    module.importMessage();
    const double seconds = SecondsSince(start);

    const Snapshot after = TakeSnapshot(source, target, key);
    std::fputs(FormatImportSummary(before, after, seconds).c_str(), stdout);
    if (host_standin::ReReadRequests() == 0)
      std::printf("nothing was imported: every table was done before, or a file could not be opened\n");
  } catch (const DatabaseError& e) {
    return Fail(kExitFailed, e.what());
  }
  return kExitDone;
}

// Clears a directory the demo made before (and only such a one).
bool PrepareDemoDirectory(const std::string& directory, std::string& error) {
  std::error_code ignored;
  const bool holdsHistory = IsFile(InDirectory(directory, kSourceFile)) || IsFile(InDirectory(directory, kTargetFile));
  if (holdsHistory && !fs::exists(FilePath(InDirectory(directory, kDemoMark)), ignored)) {
    error = directory + " holds history files that the demo did not make; choose another --dir";
    return false;
  }
  for (const char* file : {kSourceFile, kTargetFile}) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
      fs::remove(FilePath(InDirectory(directory, file) + suffix), ignored);
  }
  fs::create_directories(FilePath(directory), ignored);
  std::ofstream mark(FilePath(InDirectory(directory, kDemoMark)));
  mark << "made by ledgerline demo; the demo may delete the history files here\n";
  if (!mark) {
    error = "cannot write in " + directory;
    return false;
  }
  return true;
}

}  // namespace

bool CreateTargetDatabase(const std::string& path, std::string& error) {
  try {
    KeyedDatabase target(path, ImportPassphrase(), true);
    target.exec(NewSchemaSql());
    return true;
  } catch (const DatabaseError& e) {
    std::error_code ignored;
    fs::remove(FilePath(path), ignored);
    error = std::string("cannot create ") + path + ": " + e.what();
    return false;
  }
}

int ImportCommand(const OptionValues& options) { return RunImport(options.at("user-dir"), options.at("user")); }

int StatusCommand(const OptionValues& options) {
  const std::string source = InDirectory(options.at("user-dir"), kSourceFile);
  if (!IsFile(source)) return Fail(kExitUsage, source + " does not exist");
  try {
    std::fputs(FormatLedgerStatus(ReadLedger(source, ImportPassphrase())).c_str(), stdout);
  } catch (const DatabaseError& e) {
    return Fail(kExitFailed, e.what());
  }
  return kExitDone;
}

int DemoCommand(const OptionValues& options) {
  const auto dir = options.find("dir");
  const std::string directory = dir != options.end() ? dir->second : "./demo-user";
  long long rows = 100000;
  const auto messages = options.find("messages");
  if (messages != options.end() && !ParseCount(messages->second, 100000000, rows))
    return Fail(kExitUsage, "--messages takes a whole number from 1 to 100000000");
  long long seed = 1;
  const auto seedOption = options.find("seed");
  if (seedOption != options.end() && !ParseCount(seedOption->second, 4294967295LL, seed))
    return Fail(kExitUsage, "--seed takes a whole number from 1 to 4294967295");

  std::string error;
  if (!PrepareDemoDirectory(directory, error)) return Fail(kExitUsage, error);
  const std::string source = InDirectory(directory, kSourceFile);
  std::printf("generating %lld sample rows into %s\n", rows, source.c_str());
  std::fflush(stdout);
  try {
    const auto start = std::chrono::steady_clock::now();
    const SampleHistory history = GenerateSampleHistory(source, rows, static_cast<unsigned>(seed));
    std::printf("generated %lld rows in %zu tables in %.2f s\n", history.totalRows, history.rowsPerTable.size(),
                SecondsSince(start));
  } catch (const DatabaseError& e) {
    return Fail(kExitFailed, e.what());
  }
  if (!CreateTargetDatabase(InDirectory(directory, kTargetFile), error)) return Fail(kExitFailed, error);
  return RunImport(directory, kSampleUserId);
}
