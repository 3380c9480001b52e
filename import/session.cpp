#include "import/session.h"

#include <future>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "hostapi/host_services.h"
#include "import/bound_query.h"
#include "import/db_failure.h"
#include "import/read_ahead.h"
#include "import/registry.h"
#include "import/transaction_check.h"
#include "platform/AfxWin.h"
#include "platform/ImportLock.h"

IDBConnection* SourceDb = nullptr;
IDBConnection* TargetDb = nullptr;
EDMC_CCurrentContact* CurrentUser = nullptr;
const char16_t* CurrentImportTable = nullptr;

namespace {

constexpr int kUserDirChars = 1024;
#ifdef _WIN32
constexpr char16_t kPathSeparator = u'\\';
#else
constexpr char16_t kPathSeparator = u'/';
#endif

const char16_t* const kSourceCacheSql = u"pragma cache_size = -256";  // KiB

const char16_t* const kCreateLedgerSql =
    u"create table export_info(id INTEGER PRIMARY KEY, table_name CHAR(255) NOT NULL DEFAULT \"\", "
    u"state INT NOT NULL DEFAULT 0, UNIQUE(table_name))";
const char16_t* const kCreateReasonsSql =
    u"create table if not exists export_error(table_name TEXT PRIMARY KEY NOT NULL, "
    u"reason TEXT NOT NULL DEFAULT '')";

// Counts the connections opened on the new file.
std::uint64_t targetConnectionNumber = 0;

// Whether the open connection on each file was switched to keeping its
// journal (see KeepJournalsWhileOpen).
bool sourceJournalKept = false;
bool targetJournalKept = false;

// The connection's journal mode as SQLite names it ("" when it cannot be told).
std::string JournalMode(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  std::string mode;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    if (text != nullptr) mode = text;
  }
  sqlite3_finalize(statement);
  return mode;
}

// Switches a connection in the default mode to keeping; true when it is.
bool KeepJournal(IDBConnection* connection) {
  sqlite3* db = connection != nullptr ? static_cast<CSQLite3DB*>(connection)->handle() : nullptr;
  if (db == nullptr || JournalMode(db, "pragma journal_mode") != "delete") return false;
  return JournalMode(db, "pragma journal_mode = persist") == "persist";
}

// Back to the default mode, which also deletes the kept journal.
void DeleteJournalAgain(IDBConnection* connection, bool& kept) {
  if (!kept) return;
  kept = false;
  sqlite3* db = static_cast<CSQLite3DB*>(connection)->handle();
  if (db != nullptr) JournalMode(db, "pragma journal_mode = delete");
}

// The user directory, a separator and the file name; false without a directory.
bool UserFilePath(const char16_t* fileName, std::u16string& path) {
  char16_t dir[kUserDirChars] = {};
  if (UIUTILA_GetCurrentUserDir(dir, kUserDirChars) != 0) return false;
  dir[kUserDirChars - 1] = u'\0';
  path = dir;
  path += kPathSeparator;
  path += fileName;
  return true;
}

int BuildDbPath(const char16_t* fileName, char16_t* out) {
  if (out == nullptr) return 1;
  std::u16string path;
  if (!UserFilePath(fileName, path)) return -1;
  // A path that does not fit the buffer cannot name the file.
  if (path.size() >= static_cast<std::size_t>(kDbPathChars)) return -1;
  path.copy(out, path.size());
  out[path.size()] = u'\0';
  return 0;
}

// Ends a connection: commits what is pending, closes, releases, forgets.
void CloseConnection(IDBConnection*& connection) {
  if (connection == nullptr) return;
  auto* db = static_cast<CSQLite3DB*>(connection);
  if (db->handle() != nullptr) {
    try {
      db->close();
    } catch (IDBException* e) {
      e->release();
    }
  }
  connection->release();
  connection = nullptr;
}

// Runs one statement with texts bound to its places in order.
void ExecBound(IDBConnection* db, const char16_t* sql, std::initializer_list<const char16_t*> texts) {
  IDBStatement* statement = nullptr;
  db->compileStatement(sql, &statement);
  try {
    int place = 1;
    for (const char16_t* text : texts) statement->bindText(place++, text);
    statement->execUpdate();
  } catch (...) {
    statement->release();
    throw;
  }
  statement->release();
}

// Where a database file stands before it is opened.
enum class DbFile { kThere, kNoPath, kMissing };

// Names the file in path (kDbPathChars long) and tells whether it is there.
DbFile FindDbFile(int (*buildPath)(char16_t*), char16_t* path) {
  if (buildPath(path) != 0) return DbFile::kNoPath;
  return PALA_FileExist(path) == 0 ? DbFile::kThere : DbFile::kMissing;
}

// Says why a file that is not there cannot be opened. The message box is
// the host's UI: only ever shown on the calling thread.
void ReportAbsentDb(DbFile file) {
  if (file == DbFile::kNoPath)
    AfxMessageBox(u"user database connect error\uFF1Adb file path name is null !", MB_OK);
  else
    NoteDbFailure(SQLITE_CANTOPEN, u"no such file");
}

// Opens, keys and checks the file at path into connection; 1 when open on
// return. A failure goes to failure, not to LastDbFailure, so that the new
// file can be keyed on a thread of its own (the ledger, only made on the
// old file, writes LastDbFailure too: that stays on the calling thread).
int KeyConnection(IDBConnection*& connection, const char16_t* path, bool withLedger, int busyTimeoutMs,
                  DbFailure& failure) {
  connection = CreateDBConnection();
  if (connection == nullptr) {
    failure = DbFailure{SQLITE_NOMEM, u"no connection"};
    return 0;
  }
  try {
    auto* db = static_cast<CSQLite3DB*>(connection);
    db->setBusyTimeout(busyTimeoutMs);
    // Each connection is used by one thread at a time, handed on when a
    // thread starts or is joined: the new file's by the gate's helper that
    // keys it, then the gate, then the worker; the old file's by the gate,
    // then the worker, and during a table's copy by that table's reader
    // alone (the worker touches it again once the reader is joined). So
    // neither takes SQLite's lock on every call.
    db->open(path, CSQLite3DB::Threads::kOneAtATime);
    const std::string key = ImportPassphrase();
    sqlite3_key(db->handle(), key.data(), static_cast<int>(key.size()));
    // A wrong passphrase or a file that is no database shows on the first
    // read: refuse the open rather than fail every statement later.
    db->queryScalar(u"select count(*) from sqlite_master");
    if (withLedger && CreateExportLedger() != 1) ThrowDBError(LastDbFailure().code, LastDbFailure().message.c_str());
    // The old file is read once, table by table, front to back: a small page
    // cache reads it with the same page reads as the default one and keeps
    // the run's memory from growing with the history.
    if (withLedger) db->execUpdate(kSourceCacheSql);
  } catch (IDBException* e) {
    failure = DbFailure{e->getErrorCode(), MessageOf(e)};
    e->release();
    CloseConnection(connection);
    return 0;
  }
  return 1;
}

// Opens, keys and checks one database; 1 when open on return.
int OpenConnection(IDBConnection*& connection, int (*buildPath)(char16_t*), bool withLedger, int busyTimeoutMs) {
  if (connection != nullptr) return 1;
  char16_t path[kDbPathChars] = {};
  const DbFile file = FindDbFile(buildPath, path);
  if (file != DbFile::kThere) {
    ReportAbsentDb(file);
    return 0;
  }
  DbFailure failure;
  if (KeyConnection(connection, path, withLedger, busyTimeoutMs, failure) == 1) return 1;
  NoteDbFailure(failure.code, failure.message);
  return 0;
}

// The old file, then the new one; the old one closed again when the new one fails.
int OpenOneAfterTheOther(int busyTimeoutMs) {
  if (OpenSourceDb(busyTimeoutMs) != 1) return 0;
  if (OpenTargetDb(busyTimeoutMs) == 1) return 1;
  CloseSourceDb();
  return 0;
}

// A connection keyed on a helper thread until it is handed over; closed
// with the scope when it was not (declared before the helper's future,
// whose end waits for the helper, so it is closed only after that).
struct PendingConnection {
  IDBConnection* connection = nullptr;
  PendingConnection() = default;
  PendingConnection(const PendingConnection&) = delete;
  PendingConnection& operator=(const PendingConnection&) = delete;
  ~PendingConnection() { CloseConnection(connection); }
};

}  // namespace

std::u16string GetImportLockPath() {
  std::u16string path;
  return UserFilePath(kImportLockFileName, path) ? path : std::u16string();
}

int GetSourceDbPath(char16_t* out) { return BuildDbPath(u"message.db", out); }

int GetTargetDbPath(char16_t* out) { return BuildDbPath(u"message.2.db", out); }

int OpenSourceDb(int busyTimeoutMs) { return OpenConnection(SourceDb, GetSourceDbPath, true, busyTimeoutMs); }

int OpenTargetDb(int busyTimeoutMs) {
  if (TargetDb != nullptr) return 1;
  const int opened = OpenConnection(TargetDb, GetTargetDbPath, false, busyTimeoutMs);
  if (opened == 1) ++targetConnectionNumber;
  return opened;
}

int OpenBothDbs(int busyTimeoutMs) {
  char16_t sourcePath[kDbPathChars] = {};
  char16_t targetPath[kDbPathChars] = {};
  // Only two keys to derive are worth a thread; any other case (a file
  // already open, a path that cannot be named, a missing file) is told
  // apart exactly as one open after the other tells it.
  const bool bothToKey = SourceDb == nullptr && TargetDb == nullptr &&
                         FindDbFile(GetSourceDbPath, sourcePath) == DbFile::kThere &&
                         FindDbFile(GetTargetDbPath, targetPath) == DbFile::kThere;
  if (!bothToKey) return OpenOneAfterTheOther(busyTimeoutMs);
  // The engine's start is finished before a second thread opens a file:
  // SQLite runs a driver's own start (on Windows, the file format's
  // defaults) after it already counts as started, so a file opened on
  // another thread meanwhile could be keyed without those defaults.
  if (sqlite3_initialize() != SQLITE_OK) return OpenOneAfterTheOther(busyTimeoutMs);

  PendingConnection target;
  DbFailure targetFailure;
  std::future<int> targetKeyed;
  try {
    targetKeyed = std::async(std::launch::async, [&] {
      return KeyConnection(target.connection, targetPath, false, busyTimeoutMs, targetFailure);
    });
  } catch (const std::system_error&) {
    return OpenOneAfterTheOther(busyTimeoutMs);  // no thread to spare
  }
  DbFailure sourceFailure;
  const int sourceOpened = KeyConnection(SourceDb, sourcePath, true, busyTimeoutMs, sourceFailure);
  const int targetOpened = targetKeyed.get();
  // The failure left is the one the old file's open, then the new file's,
  // would have left; a new file keyed meanwhile is closed with the scope.
  if (sourceOpened != 1) {
    NoteDbFailure(sourceFailure.code, sourceFailure.message);
    return 0;
  }
  if (targetOpened != 1) {
    NoteDbFailure(targetFailure.code, targetFailure.message);
    CloseSourceDb();
    return 0;
  }
  TargetDb = std::exchange(target.connection, nullptr);
  ++targetConnectionNumber;
  return 1;
}

std::uint64_t TargetDbConnectionNumber() { return targetConnectionNumber; }

void SetOpenDbsBusyTimeout(int busyTimeoutMs) {
  for (IDBConnection* connection : {SourceDb, TargetDb})
    if (connection != nullptr) static_cast<CSQLite3DB*>(connection)->setBusyTimeout(busyTimeoutMs);
}

void KeepJournalsWhileOpen() {
  if (!sourceJournalKept) sourceJournalKept = KeepJournal(SourceDb);
  if (!targetJournalKept) targetJournalKept = KeepJournal(TargetDb);
}

void CloseSourceDb() {
  // Rows read ahead hold a statement on the old file.
  DropReadAhead();
  if (SourceDb != nullptr) DeleteJournalAgain(SourceDb, sourceJournalKept);
  CloseConnection(SourceDb);
}

void CloseTargetDb() {
  if (TargetDb != nullptr) DeleteJournalAgain(TargetDb, targetJournalKept);
  CloseConnection(TargetDb);
}

int CreateExportLedger() {
  if (SourceDb == nullptr) return 0;
  try {
    if (!SourceDb->hasTable(u"export_info")) ExecOrThrow(SourceDb, kCreateLedgerSql);
    if (!SourceDb->hasTable(u"export_error")) ExecOrThrow(SourceDb, kCreateReasonsSql);
    return 1;
  } catch (IDBException* e) {
    NoteDbFailure(e);
    e->release();
    return 0;
  }
}

namespace {

// The table's ledger state; none when it has no row or cannot be read.
std::optional<int> LedgerStateOf(const std::u16string& tableName) {
  IDBRecordset* rows = nullptr;
  try {
    ExecBoundQuery(SourceDb, u"select state from export_info where table_name = ?", {tableName.c_str()},
                   &rows);
    const std::optional<int> state =
        rows->isEof() ? std::nullopt : std::optional<int>(rows->getInt(0, 0));
    rows->release();
    return state;
  } catch (IDBException* e) {
    NoteDbFailure(e);
    e->release();
    if (rows != nullptr) rows->release();
    return std::nullopt;
  }
}

// Writes the table's ledger row; throws on failure.
void InsertState(const std::u16string& tableName, int state) {
  IDBStatement* insert = nullptr;
  SourceDb->compileStatement(u"insert into export_info(table_name, state) values(?, ?)", &insert);
  try {
    insert->bindText(1, tableName.c_str());
    insert->bindInt(2, state);
    insert->execUpdate();
  } catch (...) {
    insert->release();
    throw;
  }
  insert->release();
}

}  // namespace

std::optional<std::map<std::u16string, int>> ReadLedgerStates() {
  if (!OpenSourceDb()) return std::nullopt;
  std::map<std::u16string, int> states;
  IDBRecordset* rows = nullptr;
  try {
    SourceDb->execQuery(u"select table_name, state from export_info", &rows);
    for (; !rows->isEof(); rows->moveNext()) states[rows->getString(0, u"")] = rows->getInt(1, 0);
    rows->release();
  } catch (IDBException* e) {
    NoteDbFailure(e);
    e->release();
    if (rows != nullptr) rows->release();
    return std::nullopt;
  }
  return states;
}

int WriteLedgerStates(const std::vector<LedgerChange>& changes) {
  if (!OpenSourceDb()) return 0;
  if (changes.empty()) return 1;
  // A state and its reason change together: a table has exactly one ledger
  // row at any moment, and a reason only while it is failed.
  const bool written = RunInTransaction(SourceDb, [&] {
    for (const LedgerChange& change : changes) {
      const char16_t* table = change.table.c_str();
      ExecBound(SourceDb, u"delete from export_info where table_name = ?", {table});
      InsertState(change.table, change.state);
      if (change.state == kLedgerFailed)
        ExecBound(SourceDb, u"insert or replace into export_error(table_name, reason) values(?, ?)",
                  {table, change.reason.c_str()});
      else
        ExecBound(SourceDb, u"delete from export_error where table_name = ?", {table});
    }
  });
  return written ? 1 : 0;
}

int MarkTableExported(std::u16string tableName, int state, const std::u16string& reason) {
  if (!OpenSourceDb()) return 0;
  // Writing the same state again would only cost another synced transaction;
  // a failure is written each time, for its reason may have changed.
  if (state != kLedgerFailed && LedgerStateOf(tableName) == state) return 1;
  return WriteLedgerStates({LedgerChange{std::move(tableName), state, reason}});
}

int IsTableExported(std::u16string tableName) {
  if (!OpenSourceDb()) return 0;
  return LedgerStateOf(tableName) == kLedgerCopied ? 1 : 0;
}

int HasExportedTables() {
  if (!OpenSourceDb()) return 0;
  IDBRecordset* rows = nullptr;
  std::set<std::u16string> done;
  try {
    SourceDb->execQuery(u"select table_name from export_info where state = 1", &rows);
    for (; !rows->isEof(); rows->moveNext()) done.insert(rows->getValue(0) ? rows->getValue(0) : u"");
    rows->release();
  } catch (IDBException* e) {
    NoteDbFailure(e);
    e->release();
    if (rows != nullptr) rows->release();
    return 0;
  }
  // Nothing is left only when every registry table was copied: a run that
  // was interrupted goes on with the tables it had not finished, and a
  // table that failed is tried again.
  for (const ImportTableEntry& entry : kImportTables)
    if (done.count(entry.name) == 0) return 0;
  return 1;
}
