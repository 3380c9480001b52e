#include "cli/commands.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <system_error>
#include <memory>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "cli/file_path.h"
#include "cli/host_standin.h"
#include "cli/import_report.h"
#include "cli/json_reports.h"
#include "cli/keyed_database.h"
#include "cli/module_loader.h"
#include "cli/program_settings.h"
#include "cli/sample_history.h"
#include "cli/user_check.h"
#include "cli/verification.h"
#include "hostapi/import_terms.h"
#include "platform/ImportLock.h"
#include "platform/Interrupts.h"
#include "schema/schema_text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSourceFile = "message.db";
constexpr const char* kTargetFile = "message.2.db";
// Marks a directory that the demo made, so that it may make it again.
constexpr const char* kDemoMark = ".ledgerline-demo";
// The longest path SQLite opens on Linux, in bytes (its unix file layer's bound).
constexpr std::size_t kMaxSqlitePathBytes = 512;

constexpr const char* kInterruptedOnTerminal =
    "\nledgerline: interrupted; every table copied so far is kept, and running the same command again "
    "continues where it stopped\n";
constexpr const char* kInterrupted =
    "ledgerline: interrupted; every table copied so far is kept, and running the same command again "
    "continues where it stopped\n";

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "ledgerline: %s\n", message.c_str());
  return status;
}

// A bad option value: one line, and where to read more.
int BadOptionValue(const char* command, const std::string& message) {
  std::fprintf(stderr, "ledgerline %s: %s\nTry 'ledgerline %s --help'.\n", command, message.c_str(), command);
  return kExitUsage;
}

int ExitCodeFor(const DatabaseError& error) {
  switch (error.kind()) {
    case DatabaseError::Kind::kLocked:
      return kExitBusy;
    case DatabaseError::Kind::kReadOnly:
      return kExitIncomplete;
    default:
      return kExitFailed;
  }
}

// The commands that only read (status, verify): a file that cannot be
// written is no reason of theirs, so it is a plain failure.
int ReadingExitCodeFor(const DatabaseError& error) {
  const int code = ExitCodeFor(error);
  return code == kExitIncomplete ? kExitFailed : code;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Paths are joined with the system's separator, as the module joins them.
std::string InDirectory(const std::string& directory, const char* file) {
  return directory + kPathSeparator + file;
}

// Why a file the program needs is not there: "" when it is a file.
std::string MissingFileReason(const std::string& path) {
  std::error_code error;
  if (fs::is_regular_file(FilePath(path), error)) return "";
  if (fs::is_directory(FilePath(path), error)) return path + " is a directory";
  return path + " does not exist";
}

// A whole number in [1, limit]; false when the text is something else.
bool ParseCount(const std::string& text, long long limit, long long& value) {
  return ParseWholeNumber(text.c_str(), limit, value) && value >= 1;
}

// What can be refused before any file is touched; "" when all is well.
std::string RefusedArguments(const std::string& directory, const std::string& userId) {
  std::string error;
  if (!CheckEnvironmentSettings(error)) return error;
  if (userId.empty()) return "--user is empty: give the id of the user signed in to the client";
  if (!IsValidUtf8(userId)) return "--user is not valid UTF-8";
  if (!IsValidUtf8(directory))
    return "the name of the user directory is not valid UTF-8, so the module cannot name the files in it; "
           "rename the directory or give it by another path";
  const std::size_t length = Utf8ToUtf16(InDirectory(directory, kTargetFile)).size();
  if (length >= static_cast<std::size_t>(kDbPathChars))
    return "the path " + InDirectory(directory, kTargetFile) + " is " + std::to_string(length) +
           " characters long; the module takes at most " + std::to_string(kDbPathChars - 1);
  // SQLite names a file's journal beside it and refuses a path it cannot hold.
  std::error_code ignored;
  const std::string journal = fs::absolute(InDirectory(directory, kTargetFile), ignored).string() + "-journal";
  if (journal.size() > kMaxSqlitePathBytes)
    return "the path " + journal + " would be " + std::to_string(journal.size()) +
           " bytes long; SQLite takes at most " + std::to_string(kMaxSqlitePathBytes);
  return "";
}

// A write that is rolled back: the ledger in message.db can be written now.
// Throws DatabaseError (kLocked, or kReadOnly with the reason) when not.
void CheckLedgerWritable(KeyedDatabase& source) {
  if (source.readOnly())
    throw DatabaseError(source.path() + " cannot be written: the file is read-only", DatabaseError::Kind::kReadOnly);
  try {
    source.exec("begin immediate; create table ledgerline_write_check(x)");
    source.exec("rollback");
  } catch (const DatabaseError& e) {
    try {
      source.exec("rollback");
    } catch (const DatabaseError&) {
      // No transaction was open.
    }
    if (e.kind() == DatabaseError::Kind::kLocked)
      throw DatabaseError(source.path() + " is locked by another program", DatabaseError::Kind::kLocked);
    throw DatabaseError(source.path() + " cannot be written: " + e.what(), DatabaseError::Kind::kReadOnly);
  }
}

// True when the file holds a table the import reads: an empty file, or a
// database of something else, has nothing to import and no place for a ledger.
bool HoldsHistory(KeyedDatabase& source) {
  for (const RegistryTable& table : RegistryTables())
    if (!table.skipped && source.hasTable(table.sourceTable)) return true;
  return false;
}

// message.db opened and keyed, holding a history, the user id checked against
// its chats (userId becomes the history's spelling of it), the ledger
// writable; the exit status of a refusal, or -1 to go on with the connection
// kept in opened (its key is derived once for the program's whole call).
int CheckSource(const std::string& sourcePath, std::string& userId, bool force,
                std::unique_ptr<KeyedDatabase>& opened) {
  try {
    auto connection = std::make_unique<KeyedDatabase>(sourcePath, ImportPassphrase(), OpenMode::kReadWrite);
    KeyedDatabase& source = *connection;
    if (!HoldsHistory(source)) return Fail(kExitUsage, sourcePath + " holds no history: nothing to import");
    std::string spelling;
    if (FindUserInChats(source, userId, spelling) == UserMatch::kNotNamed && !force)
      return Fail(kExitUsage, "no one-to-one message in " + sourcePath + " was sent or received by '" + userId +
                                  "'; check --user (give --force to import with this id anyway)");
    userId = spelling;
    CheckLedgerWritable(source);
    opened = std::move(connection);
  } catch (const DatabaseError& e) {
    return Fail(ExitCodeFor(e), e.what());
  }
  return -1;
}

// The tables of a database file (its schema's "table" rows).
long long TableCount(KeyedDatabase& db) {
  return db.queryCount("select count(*) from sqlite_master where type = 'table'", {}, "counting tables");
}

// In one transaction: the bundled new schema into a database that holds no
// table; true when it was written. Throws DatabaseError (rolled back).
bool GiveSchemaWhenEmpty(KeyedDatabase& target, HistoryEncoding encoding) {
  // A file with tables is only read: it may be one this run cannot write,
  // and the module says so table by table.
  if (TableCount(target) != 0) return false;
  // One transaction: a run stopped at any moment leaves the file with the
  // whole schema or with no table at all, which the next run fills. The
  // write lock is taken before the file is looked at again, so that no other
  // program can create tables between the look and the schema.
  target.exec("begin immediate");
  try {
    const bool empty = TableCount(target) == 0;
    if (empty) target.exec(SchemaSqlIn(NewSchemaSql(), encoding));
    target.exec("commit");
    return empty;
  } catch (const DatabaseError&) {
    try {
      target.exec("rollback");
    } catch (const DatabaseError&) {
      // SQLite ended the transaction itself.
    }
    throw;
  }
}

void RemoveCreatedFile(const std::string& path) {
  std::error_code ignored;
  for (const char* suffix : {"", "-journal"}) fs::remove(FilePath(path + suffix), ignored);
}

// Why tables were left without a mark, when the ledger is the reason; true
// when another program holds message.db.
bool SayWhyTheLedgerWasNotWritten(KeyedDatabase& source) {
  try {
    CheckLedgerWritable(source);
  } catch (const DatabaseError& e) {
    std::fprintf(stderr, "ledgerline: %s\n", e.what());
    return e.kind() == DatabaseError::Kind::kLocked;
  }
  return false;
}

// The file a table not done failed on because another program held it past
// the busy timeout (the module names it in the table's reason); "" for none.
std::string LockedFileOf(const Snapshot& after, const std::vector<std::string>& notDone,
                         const std::string& sourcePath, const std::string& targetPath) {
  const std::string suffix = Utf16ToUtf8(kLockedByAnotherProgram);
  for (const std::string& table : notDone) {
    const auto reason = after.reasons.find(table);
    if (reason == after.reasons.end() || reason->second.size() <= suffix.size() ||
        reason->second.compare(reason->second.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string file = reason->second.substr(0, reason->second.size() - suffix.size());
    if (file == kSourceFile) return sourcePath;
    if (file == kTargetFile) return targetPath;
    return sourcePath + " or " + targetPath;
  }
  return "";
}

// What the module said of each registry table in this call.
TableOutcomes OutcomesOfTheCall() {
  TableOutcomes outcomes;
  for (const RegistryTable& table : RegistryTables())
    outcomes[table.name] = host_standin::TableOutcome(table.name.c_str());
  return outcomes;
}

// How the program reports: the text for a reader, or one JSON document on
// standard output for a script (what the text tells besides its report then
// goes to standard error).
enum class Report { kText, kJson };

Report ReportOf(const OptionValues& options) { return options.count("json") != 0 ? Report::kJson : Report::kText; }

// Where a line that is not the report goes.
std::FILE* NoticeStream(Report report) { return report == Report::kJson ? stderr : stdout; }

int ReportOutcome(KeyedDatabase& source, const std::string& targetPath, const Snapshot& before,
                  const Snapshot& after, double seconds, Report report) {
  const std::string& sourcePath = source.path();
  const TableOutcomes outcomes = OutcomesOfTheCall();
  const ImportFacts facts = GatherImportFacts(before, after, outcomes, seconds);
  if (report == Report::kText) {
    std::fputs(FormatImportSummary(facts).c_str(), stdout);
    std::fflush(stdout);
  }
  // Refused rows are left out, not a failure: the client may hold them already.
  for (const std::string& line : RefusalLines(after, outcomes)) std::fprintf(stderr, "ledgerline: %s\n", line.c_str());
  const std::vector<std::string> notDone = TablesNotDone(after.ledger);
  const auto printJson = [&](int status) {
    if (report == Report::kJson) std::fputs(ImportJson(facts, notDone, status).c_str(), stdout);
    return status;
  };
  if (notDone.empty()) {
    if (host_standin::ReReadRequests() == 0) std::fprintf(NoticeStream(report), "nothing was left to import\n");
    return printJson(kExitDone);
  }
  std::string names;
  bool unmarked = false;
  for (const std::string& name : notDone) {
    names += (names.empty() ? "" : ", ") + name;
    const auto state = after.ledger.find(name);
    unmarked = unmarked || state == after.ledger.end() || state->second == 0;
  }
  // A lock held past the busy timeout ended the call at the table that met it.
  const std::string lockedFile = LockedFileOf(after, notDone, sourcePath, targetPath);
  bool locked = !lockedFile.empty();
  if (locked) std::fprintf(stderr, "ledgerline: %s is locked by another program\n", lockedFile.c_str());
  if (unmarked && !locked) locked = SayWhyTheLedgerWasNotWritten(source);
  return printJson(Fail(locked ? kExitBusy : kExitIncomplete,
                        std::to_string(notDone.size()) + " of " + std::to_string(RegistryTables().size()) +
                            " tables are not copied (" + names + "); running the same command again retries them"));
}

// Takes the directory's import lock (one import of a directory at a time);
// the exit status of a refusal, or -1 once it is held. Re-entrant in the
// process, so the module's call takes it again.
int TakeDirectoryLock(const std::string& directory, ImportLock& lock) {
  const std::string lockPath = InDirectory(directory, Utf16ToUtf8(kImportLockFileName).c_str());
  switch (lock.take(Utf8ToUtf16(lockPath))) {
    case ImportLockResult::kTaken:
      return -1;
    case ImportLockResult::kHeldElsewhere:
      return Fail(kExitBusy, "another import of " + directory + " is running");
    case ImportLockResult::kFailed:
      break;
  }
  return Fail(kExitFailed, "cannot lock " + lockPath + ": " + std::strerror(errno));
}

int RunImport(const std::string& directory, std::string userId, bool force, Report report,
              HistoryEncoding newFileEncoding = HistoryEncoding::kUtf16) {
  const std::string refused = RefusedArguments(directory, userId);
  if (!refused.empty()) return Fail(kExitUsage, refused);
  std::error_code error;
  if (!fs::is_directory(FilePath(directory), error)) return Fail(kExitUsage, "no such directory: " + directory);
  const std::string source = InDirectory(directory, kSourceFile);
  const std::string target = InDirectory(directory, kTargetFile);
  const std::string missing = MissingFileReason(source);
  if (!missing.empty()) return Fail(kExitUsage, missing + ": nothing to import");
  // message.2.db cannot be made where a directory is.
  if (fs::is_directory(FilePath(target), error)) return Fail(kExitFailed, target + " is a directory");

  ImportModule module;
  std::string reason;
  if (!module.load(reason)) return Fail(kExitFailed, reason);

  // Held until the program ends, around the module's call.
  ImportLock lock;
  const int busy = TakeDirectoryLock(directory, lock);
  if (busy >= 0) return busy;

  // message.db first: a wrong passphrase must not key a new message.2.db.
  // A message.2.db that is there already is opened meanwhile, on a thread
  // of its own: each file's key derivation is slow, and the two overlap.
  // Both connections stay open for the program's figures around the call.
  std::future<std::unique_ptr<KeyedDatabase>> targetOpening;
  if (fs::is_regular_file(FilePath(target), error)) {
    // The engine's start is finished here, before a second thread opens a
    // file: SQLite runs a driver's own start (on Windows, the file format's
    // defaults) after it already counts as started, so a file opened on
    // another thread meanwhile could be keyed without those defaults.
    const int started = sqlite3_initialize();
    if (started != SQLITE_OK)
      return Fail(kExitFailed, std::string("the database engine cannot start: ") + sqlite3_errstr(started));
    try {
      targetOpening = std::async(std::launch::async, [target] {
        return std::make_unique<KeyedDatabase>(target, ImportPassphrase(), OpenMode::kReadWrite);
      });
    } catch (const std::system_error&) {
      // No thread to spare: the file is opened after the check, as a new one is.
    }
  }
  std::unique_ptr<KeyedDatabase> sourceDb;
  const int refusal = CheckSource(source, userId, force, sourceDb);
  if (refusal >= 0) return refusal;

  bool created = false;
  bool schemaGiven = false;
  std::unique_ptr<KeyedDatabase> targetDb;
  try {
    const auto openExisting = [&]() {
      return targetOpening.valid() ? targetOpening.get()
                                   : std::make_unique<KeyedDatabase>(target, ImportPassphrase(), OpenMode::kReadWrite);
    };
    if (!CreateTargetDatabase(target, created, schemaGiven, reason, newFileEncoding, &targetDb, openExisting))
      return Fail(kExitFailed, reason);
  } catch (const DatabaseError& e) {
    return Fail(ExitCodeFor(e), e.what());
  }
  std::FILE* notices = NoticeStream(report);
  if (created) std::fprintf(notices, "created %s from the bundled new schema\n", target.c_str());
  if (schemaGiven && !created)
    std::fprintf(notices, "%s held no tables: gave it the bundled new schema\n", target.c_str());

  Snapshot before;
  try {
    before = TakeSnapshot(*sourceDb, *targetDb);
  } catch (const DatabaseError& e) {
    // Nothing has written to a file made by this run yet; closed first, so
    // that it can go on every system.
    targetDb.reset();
    if (created) RemoveCreatedFile(target);
    return Fail(ExitCodeFor(e), e.what());
  }
  host_standin::SetUserDirectory(directory);
  host_standin::SetUserId(userId);
  std::fprintf(notices, "importing %s into %s for user %s\n", source.c_str(), target.c_str(), userId.c_str());
  std::fflush(notices);

  InstallInterruptHandler();
  SetInterruptNotice(StandardErrorIsTerminal() ? kInterruptedOnTerminal : kInterrupted);
  // For tests: a host whose resources lack the dialog (the module cannot show it).
  if (std::getenv("LEDGERLINE_TEST_NO_DIALOG_TEMPLATE") != nullptr) host_standin::WithholdDialogTemplate(true);
  const auto start = std::chrono::steady_clock::now();
  module.importMessage();
  const double seconds = SecondsSince(start);
  SetInterruptNotice(nullptr);
  // The module could not do its work and said why: nothing was imported.
  if (const char* failure = host_standin::ImportError()) return Fail(kExitFailed, failure);

  try {
    return ReportOutcome(*sourceDb, target, before, ReadLedgerAndRecord(*sourceDb, *targetDb), seconds, report);
  } catch (const DatabaseError& e) {
    return Fail(ExitCodeFor(e), std::string("after the import: ") + e.what());
  }
}

// Refuses a directory holding history files the demo did not make; "" when
// the demo may use it.
std::string ForeignHistory(const std::string& directory) {
  std::error_code ignored;
  const bool holdsHistory = fs::exists(FilePath(InDirectory(directory, kSourceFile)), ignored) ||
                            fs::exists(FilePath(InDirectory(directory, kTargetFile)), ignored);
  if (holdsHistory && !fs::exists(FilePath(InDirectory(directory, kDemoMark)), ignored))
    return directory + " holds history files that the demo did not make; choose another --dir";
  return "";
}

// Clears a directory the demo made before (and only such a one); the caller
// holds its import lock.
bool PrepareDemoDirectory(const std::string& directory, std::string& error) {
  std::error_code ignored;
  for (const char* file : {kSourceFile, kTargetFile}) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
      fs::remove(FilePath(InDirectory(directory, file) + suffix), ignored);
  }
  std::ofstream mark(FilePath(InDirectory(directory, kDemoMark)));
  mark << "made by ledgerline demo; the demo may delete the history files here\n";
  if (!mark) {
    error = "cannot write in " + directory;
    return false;
  }
  return true;
}

}  // namespace

bool CreateTargetDatabase(const std::string& path, bool& created, bool& schemaGiven, std::string& error,
                          HistoryEncoding encoding, std::unique_ptr<KeyedDatabase>* opened,
                          const std::function<std::unique_ptr<KeyedDatabase>()>& openExisting) {
  created = false;
  schemaGiven = false;
  // Made exclusively: a file that another program creates meanwhile is its
  // own, and this run must never remove it.
  std::string reason;
  switch (CreateNewFile(path, reason)) {
    case NewFile::kExisted:
      break;
    case NewFile::kFailed:
      error = "cannot create " + path + ": " + reason;
      return false;
    case NewFile::kCreated:
      created = true;
      break;
  }
  try {
    auto target = !created && openExisting ? openExisting()
                                           : std::make_unique<KeyedDatabase>(path, ImportPassphrase(), OpenMode::kReadWrite);
    schemaGiven = GiveSchemaWhenEmpty(*target, encoding);
    if (opened != nullptr) *opened = std::move(target);
    return true;
  } catch (const DatabaseError& e) {
    // Only the file this call made goes; one that was there stays as it was
    // (the schema's transaction rolled back).
    if (!created) throw;
    RemoveCreatedFile(path);
    created = false;
    error = std::string("cannot create ") + path + ": " + e.what();
    return false;
  }
}

namespace {

// The refused rows the new file keeps; none while it does not exist. A file
// that cannot be read leaves the ledger still worth showing.
Refusals RefusalsIfKnown(const std::string& target) {
  if (!MissingFileReason(target).empty()) return Refusals();
  try {
    return ReadRefusals(target, ImportPassphrase());
  } catch (const DatabaseError& e) {
    std::fprintf(stderr, "ledgerline: the rows the new file refused are not known: %s\n", e.what());
    return Refusals();
  }
}

}  // namespace

int ImportCommand(const OptionValues& options) {
  return RunImport(options.at("user-dir"), options.at("user"), options.count("force") != 0, ReportOf(options));
}

int StatusCommand(const OptionValues& options) {
  std::string error;
  if (!CheckEnvironmentSettings(error)) return Fail(kExitUsage, error);
  const std::string source = InDirectory(options.at("user-dir"), kSourceFile);
  const std::string missing = MissingFileReason(source);
  if (!missing.empty()) return Fail(kExitUsage, missing);
  try {
    const LedgerReading ledger = ReadLedger(source, ImportPassphrase());
    const Refusals refusals = RefusalsIfKnown(InDirectory(options.at("user-dir"), kTargetFile));
    const std::string text =
        ReportOf(options) == Report::kJson ? StatusJson(ledger, refusals) : FormatLedgerStatus(ledger, refusals);
    std::fputs(text.c_str(), stdout);
  } catch (const DatabaseError& e) {
    return Fail(ReadingExitCodeFor(e), e.what());
  }
  return kExitDone;
}

int DemoCommand(const OptionValues& options) {
  std::string error;
  if (!CheckEnvironmentSettings(error)) return Fail(kExitUsage, error);
  const auto dir = options.find("dir");
  const std::string directory = dir != options.end() ? dir->second : "./demo-user";
  long long rows = 100000;
  const auto messages = options.find("messages");
  if (messages != options.end() && !ParseCount(messages->second, 100000000, rows))
    return BadOptionValue("demo", "--messages takes a whole number from 1 to 100000000");
  long long seed = 1;
  const auto seedOption = options.find("seed");
  if (seedOption != options.end() && !ParseCount(seedOption->second, 4294967295LL, seed))
    return BadOptionValue("demo", "--seed takes a whole number from 1 to 4294967295");
  HistoryEncoding encoding = HistoryEncoding::kUtf16;
  const auto encodingOption = options.find("encoding");
  if (encodingOption != options.end() && !ParseHistoryEncoding(encodingOption->second, encoding))
    return BadOptionValue("demo", "--encoding takes utf8 or utf16");

  error = ForeignHistory(directory);
  if (!error.empty()) return Fail(kExitUsage, error);
  std::error_code ignored;
  fs::create_directories(FilePath(directory), ignored);
  // Nothing is cleared while another import of the directory runs.
  ImportLock lock;
  const int busy = TakeDirectoryLock(directory, lock);
  if (busy >= 0) return busy;
  if (!PrepareDemoDirectory(directory, error)) return Fail(kExitUsage, error);
  const std::string source = InDirectory(directory, kSourceFile);
  std::printf("generating %lld sample rows into %s\n", rows, source.c_str());
  std::fflush(stdout);
  try {
    const auto start = std::chrono::steady_clock::now();
    const SampleHistory history = GenerateSampleHistory(source, rows, static_cast<unsigned>(seed), encoding);
    std::printf("generated %lld rows in %zu tables in %.2f s\n", history.totalRows, history.rowsPerTable.size(),
                SecondsSince(start));
  } catch (const DatabaseError& e) {
    return Fail(kExitFailed, e.what());
  }
  return RunImport(directory, kSampleUserId, false, Report::kText, encoding);
}

int VerifyCommand(const OptionValues& options) {
  std::string error;
  if (!CheckEnvironmentSettings(error)) return Fail(kExitUsage, error);
  const std::string& directory = options.at("user-dir");
  const auto user = options.find("user");
  if (user != options.end() && (user->second.empty() || !IsValidUtf8(user->second)))
    return BadOptionValue("verify", "--user takes the id of the user signed in to the client (UTF-8, not empty)");
  const std::string source = InDirectory(directory, kSourceFile);
  std::string missing = MissingFileReason(source);
  if (!missing.empty()) return Fail(kExitUsage, missing);
  const std::string target = InDirectory(directory, kTargetFile);
  missing = MissingFileReason(target);
  if (!missing.empty()) return Fail(kExitIncomplete, missing + ": nothing was imported");
  try {
    const std::optional<std::string> userId =
        user != options.end() ? std::optional<std::string>(user->second) : std::nullopt;
    const Verification verification = VerifyHistory(source, target, ImportPassphrase(), userId);
    const std::string text =
        ReportOf(options) == Report::kJson ? VerificationJson(verification) : FormatVerification(verification);
    std::fputs(text.c_str(), stdout);
    return verification.consistent() ? kExitDone : kExitIncomplete;
  } catch (const DatabaseError& e) {
    return Fail(ReadingExitCodeFor(e), e.what());
  }
}
