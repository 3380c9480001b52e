// The two history databases of the signed-in user and the export ledger kept
// in the old one. Module-wide state, used by one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Common/Extend/SQLite3Utils/IDBConnection.h"
#include "hostapi/import_terms.h"

class EDMC_CCurrentContact;

// Open connections on "message.db" and "message.2.db"; null while closed.
extern IDBConnection* SourceDb;
extern IDBConnection* TargetDb;

// The signed-in user, filled by the progress dialog before the run starts.
extern EDMC_CCurrentContact* CurrentUser;

// The database paths in the user directory: 0 done, 1 no buffer, -1 no directory.
int GetSourceDbPath(char16_t* out);
int GetTargetDbPath(char16_t* out);

// Open (once) and key the databases; 1 when open on return, 0 when not.
// Opening the source also makes sure the export ledger exists. A failed
// open leaves the database's own code and message in LastDbFailure, so a
// locked file can be told from one that is no database or has another key.
// A connection waits busyTimeoutMs for a locked file, as long as it is open.
int OpenSourceDb(int busyTimeoutMs = ImportBusyTimeoutMs());
int OpenTargetDb(int busyTimeoutMs = ImportBusyTimeoutMs());
// Both, as OpenSourceDb then OpenTargetDb would (the same result, the same
// failure in LastDbFailure, the source closed again when the target fails),
// but with the two keys derived at the same time: the target is keyed on a
// thread of its own and handed over once that has ended. 1 when both are
// open on return; 0 when neither is.
int OpenBothDbs(int busyTimeoutMs);
// Which connection on message.2.db TargetDb is: a number that changes with
// every open, so that what was learnt on an earlier connection is not taken
// for this one's (0 before the first).
std::uint64_t TargetDbConnectionNumber();
// The connections open now wait busyTimeoutMs for a locked file from now on.
void SetOpenDbsBusyTimeout(int busyTimeoutMs);
// The connections open now keep their file's rollback journal at every
// commit (its header zeroed, which ends the transaction as deleting it
// does) until they close: a commit then changes no directory (the journal's
// create and delete, the directory's sync). Only a file in the default
// journal mode is switched, and its mode is back, the journal deleted,
// before its connection closes.
void KeepJournalsWhileOpen();
// Commit what is pending, close and forget the connection.
void CloseSourceDb();
void CloseTargetDb();

// Ledger states of a table. Only kLedgerCopied counts as done: a failed
// table is copied again by the next call.
enum LedgerState : int {
  kLedgerNotDone = 0,
  kLedgerCopied = 1,
  kLedgerFailed = 2,
};

// Creates export_info (and export_error, the reasons of failed tables) in
// the source when missing; 1 when both are there.
int CreateExportLedger();
// Records a table's state in the ledger (one row per table); a failed
// table's reason goes to export_error, and a copied table's old reason goes.
// 1 when the ledger holds that state now; 0 when it could not be written.
int MarkTableExported(std::u16string tableName, int state = kLedgerCopied,
                      const std::u16string& reason = std::u16string());
// The ledger as it stands: table name to state; none when it cannot be read.
std::optional<std::map<std::u16string, int>> ReadLedgerStates();
// Several tables' states (and reasons) in one transaction of the source;
// 1 written, 0 not (nothing changed; the reason is in LastDbFailure).
struct LedgerChange {
  std::u16string table;
  int state;
  std::u16string reason;  // for kLedgerFailed
};
int WriteLedgerStates(const std::vector<LedgerChange>& changes);
// 1 when the ledger marks the table copied.
int IsTableExported(std::u16string tableName);
// 1 when the ledger marks every registry table copied: nothing is left to import.
int HasExportedTables();

// The registry table whose handler is running (set by the run; null
// otherwise). Its copy records it in the new file's import_record.
extern const char16_t* CurrentImportTable;


// The import lock's file in the user directory, beside message.db; empty
// when the host has no user directory.
std::u16string GetImportLockPath();
