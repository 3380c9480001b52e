// The two history databases of the signed-in user and the export ledger kept
// in the old one. Module-wide state, used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "Common/Extend/SQLite3Utils/IDBConnection.h"

class EDMC_CCurrentContact;

// Open connections on "message.db" and "message.2.db"; null while closed.
extern IDBConnection* SourceDb;
extern IDBConnection* TargetDb;

// The signed-in user, filled by the progress dialog before the run starts.
extern EDMC_CCurrentContact* CurrentUser;

// Path buffers hold 520 characters with the terminator.
constexpr int kDbPathChars = 520;

// The database paths in the user directory: 0 done, 1 no buffer, -1 no directory.
int GetSourceDbPath(char16_t* out);
int GetTargetDbPath(char16_t* out);

// Open (once) and key the databases; 1 when open on return, 0 when not.
// Opening the source also makes sure the export ledger exists.
int OpenSourceDb();
int OpenTargetDb();
// Commit what is pending, close and forget the connection.
void CloseSourceDb();
void CloseTargetDb();

// Ledger states of a table.
enum LedgerState : int {
  kLedgerNotDone = 0,
  kLedgerCopied = 1,
  kLedgerFailed = 2,
};

// Creates export_info in the source when missing; 1 when it is there.
int CreateExportLedger();
// Records a table's state in the ledger (one row per table).
void MarkTableExported(std::u16string tableName, int state = kLedgerCopied);
// 1 when the ledger holds a nonzero state for the table.
int IsTableExported(std::u16string tableName);
// 1 when every registry table has a nonzero state: nothing is left to import.
int HasExportedTables();

// The registry table whose handler is running (set by the run; null otherwise).
extern const char16_t* CurrentImportTable;
// Inside the target's open transaction: records CurrentImportTable as copied
// in the ledger, so the mark and the table's rows are committed together
// (the target connection has the source file attached as "ledger"). A kill
// between the two can then neither lose a table nor copy it twice.
void MarkCurrentTableInTargetTransaction();

// The largest id of a target table (0 when empty); 0 done, -1 failed.
int QueryMaxId(const char16_t* tableName, std::int64_t& maxId);

// The passphrase of both files: LEDGERLINE_PASSPHRASE, or the built-in default.
std::string ImportPassphrase();
// Milliseconds to wait for a locked file: LEDGERLINE_BUSY_TIMEOUT_MS, or 60000.
int ImportBusyTimeoutMs();
