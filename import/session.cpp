#include "import/session.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"
#include "Common/Extend/SQLite3Utils/Utf16.h"
#include "host/host_services.h"
#include "import/bound_query.h"
#include "import/id_numbering.h"
#include "import/registry.h"
#include "platform/AfxWin.h"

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

constexpr const char* kDefaultPassphrase = "3976_vcyrvy_qcwuqfz_5995";

const char16_t* const kSourceCacheSql = u"pragma cache_size = -256";  // KiB

const char16_t* const kCreateLedgerSql =
    u"create table export_info(id INTEGER PRIMARY KEY, table_name CHAR(255) NOT NULL DEFAULT \"\", "
    u"state INT NOT NULL DEFAULT 0, UNIQUE(table_name))";

int BuildDbPath(const char16_t* fileName, char16_t* out) {
  if (out == nullptr) return 1;
  char16_t dir[kUserDirChars] = {};
  if (UIUTILA_GetCurrentUserDir(dir, kUserDirChars) != 0) return -1;
  dir[kUserDirChars - 1] = u'\0';
  std::u16string path = dir;
  path += kPathSeparator;
  path += fileName;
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

// The attached source may be used for its ledger and nothing else: the old
// file has tables of the same names as the new one, and a name the target
// lacks must fail, not reach into the old file.
int LedgerOnly(void*, int action, const char* table, const char*, const char* database,
               const char*) {
  if (database == nullptr || std::strcmp(database, "ledger") != 0) return SQLITE_OK;
  switch (action) {
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      return table != nullptr && (std::strcmp(table, "export_info") == 0 ||
                                  std::strcmp(table, "sqlite_master") == 0)
                 ? SQLITE_OK
                 : SQLITE_DENY;
    default:
      return SQLITE_OK;
  }
}

// Attaches the source file to the target connection as "ledger", so that a
// table's ledger mark can share the commit of its rows. Best effort: without
// it the run still marks every table after its handler.
void AttachLedger(IDBConnection* target) {
  char16_t path[kDbPathChars] = {};
  if (GetSourceDbPath(path) != 0 || PALA_FileExist(path) != 0) return;
  const std::u16string key = Utf8ToUtf16(ImportPassphrase());
  try {
    ExecBound(target, u"attach database ? as ledger key ?", {path, key.c_str()});
    sqlite3_set_authorizer(static_cast<CSQLite3DB*>(target)->handle(), LedgerOnly, nullptr);
  } catch (IDBException* e) {
    e->release();
  }
}

// Opens, keys and checks one database; 1 when open on return.
int OpenConnection(IDBConnection*& connection, int (*buildPath)(char16_t*), bool withLedger) {
  if (connection != nullptr) return 1;
  char16_t path[kDbPathChars] = {};
  if (buildPath(path) != 0) {
    AfxMessageBox(u"user database connect error\uFF1Adb file path name is null !", MB_OK);
    return 0;
  }
  if (PALA_FileExist(path) != 0) return 0;
  connection = CreateDBConnection();
  if (connection == nullptr) return 0;
  try {
    auto* db = static_cast<CSQLite3DB*>(connection);
    db->setBusyTimeout(ImportBusyTimeoutMs());
    db->open(path);
    const std::string key = ImportPassphrase();
    sqlite3_key(db->handle(), key.data(), static_cast<int>(key.size()));
    // A wrong passphrase or a file that is no database shows on the first
    // read: refuse the open rather than fail every statement later.
    db->queryScalar(u"select count(*) from sqlite_master");
    if (withLedger && CreateExportLedger() != 1) ThrowDBError(CPPSQLITE_ERROR, u"no export ledger");
    // The old file is read once, table by table, front to back: a small page
    // cache reads it with the same page reads as the default one and keeps
    // the run's memory from growing with the history.
    if (withLedger) db->execUpdate(kSourceCacheSql);
    if (!withLedger) AttachLedger(connection);
  } catch (IDBException* e) {
    e->release();
    CloseConnection(connection);
    return 0;
  }
  return 1;
}

}  // namespace

std::string ImportPassphrase() {
  const char* setting = std::getenv("LEDGERLINE_PASSPHRASE");
  return setting != nullptr && *setting != '\0' ? setting : kDefaultPassphrase;
}

int ImportBusyTimeoutMs() {
  const char* setting = std::getenv("LEDGERLINE_BUSY_TIMEOUT_MS");
  if (setting == nullptr || *setting == '\0') return 60000;
  const long value = std::strtol(setting, nullptr, 10);
  return value >= 0 && value <= 3600000 ? static_cast<int>(value) : 60000;
}

int GetSourceDbPath(char16_t* out) { return BuildDbPath(u"message.db", out); }

int GetTargetDbPath(char16_t* out) { return BuildDbPath(u"message.2.db", out); }

int OpenSourceDb() { return OpenConnection(SourceDb, GetSourceDbPath, true); }

int OpenTargetDb() {
  // A new connection starts a new run: its largest ids are asked again.
  if (TargetDb == nullptr) ForgetAllTargetIds();
  return OpenConnection(TargetDb, GetTargetDbPath, false);
}

void CloseSourceDb() { CloseConnection(SourceDb); }

void CloseTargetDb() {
  CloseConnection(TargetDb);
  ForgetAllTargetIds();
}

int CreateExportLedger() {
  if (SourceDb == nullptr) return 0;
  try {
    if (!SourceDb->hasTable(u"export_info")) SourceDb->execUpdate(kCreateLedgerSql);
    return 1;
  } catch (IDBException* e) {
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
    e->release();
    if (rows != nullptr) rows->release();
    return std::nullopt;
  }
}

}  // namespace

void MarkTableExported(std::u16string tableName, int state) {
  if (!OpenSourceDb()) return;
  // A copied table was marked in the commit of its rows already; writing the
  // same state again would only cost another synced transaction.
  if (LedgerStateOf(tableName) == state) return;
  IDBStatement* remove = nullptr;
  IDBStatement* insert = nullptr;
  // Delete and insert together: the table has exactly one ledger row at any moment.
  if (SourceDb->transaction(0) != 0) return;
  try {
    SourceDb->compileStatement(u"delete from export_info where table_name = ?", &remove);
    remove->bindText(1, tableName.c_str());
    remove->execUpdate();
    SourceDb->compileStatement(u"insert into export_info(table_name, state) values(?, ?)", &insert);
    insert->bindText(1, tableName.c_str());
    insert->bindInt(2, state);
    insert->execUpdate();
  } catch (IDBException* e) {
    e->release();
    if (remove != nullptr) remove->release();
    if (insert != nullptr) insert->release();
    SourceDb->transaction(2);
    return;
  }
  remove->release();
  insert->release();
  if (SourceDb->transaction(1) != 0) SourceDb->transaction(2);
}

void MarkCurrentTableInTargetTransaction() {
  if (CurrentImportTable == nullptr || TargetDb == nullptr) return;
  try {
    ExecBound(TargetDb, u"delete from ledger.export_info where table_name = ?", {CurrentImportTable});
    ExecBound(TargetDb, u"insert into ledger.export_info(table_name, state) values(?, 1)",
              {CurrentImportTable});
  } catch (IDBException* e) {
    e->release();  // no ledger attached: the run marks the table afterwards
  }
}

int IsTableExported(std::u16string tableName) {
  if (!OpenSourceDb()) return 0;
  const std::optional<int> state = LedgerStateOf(tableName);
  return state.has_value() && *state != 0 ? 1 : 0;
}

int HasExportedTables() {
  if (!OpenSourceDb()) return 0;
  IDBRecordset* rows = nullptr;
  std::set<std::u16string> done;
  try {
    SourceDb->execQuery(u"select table_name from export_info where state <> 0", &rows);
    for (; !rows->isEof(); rows->moveNext()) done.insert(rows->getValue(0) ? rows->getValue(0) : u"");
    rows->release();
  } catch (IDBException* e) {
    e->release();
    if (rows != nullptr) rows->release();
    return 0;
  }
  // Nothing is left only when every registry table has a state: a run that
  // was interrupted goes on with the tables it had not finished.
  for (const ImportTableEntry& entry : kImportTables)
    if (done.count(entry.name) == 0) return 0;
  return 1;
}

int QueryMaxId(const char16_t* tableName, std::int64_t& maxId) {
  maxId = 0;
  if (TargetDb == nullptr || tableName == nullptr) return -1;
  // The table name is one of the module's own constants, never outside input.
  const std::u16string sql = std::u16string(u"select max(id) as id_count_0 from ") + tableName;
  IDBRecordset* rows = nullptr;
  try {
    TargetDb->execQuery(sql.c_str(), &rows);
    if (!rows->isEof()) {
      const std::int64_t value = rows->getInt64(0, 0);
      maxId = value < 0 ? 0 : value;
    }
    rows->release();
    return 0;
  } catch (IDBException* e) {
    e->release();
    if (rows != nullptr) rows->release();
    maxId = 0;
    return -1;
  }
}
