/*
 * Keeps one module-wide record of the last database failure. It is filled from an exception, from
 * an explicit code and message, or from a connection's own SQLite error, and callers read or clear
 * it. Each note overwrites the previous one.
 */
#include "import/db_failure.h"

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"

namespace {

DbFailure lastFailure;

}  // namespace

void NoteDbFailure(int code, const std::u16string& message) {
  lastFailure.code = code;
  lastFailure.message = message;
}

std::u16string MessageOf(IDBException* e) {
  std::u16string message = e->getErrorMessage() != nullptr ? e->getErrorMessage() : u"";
  // The layer writes "SQLITE_FULL[13]: database or disk is full".
  const std::size_t prefixEnd = message.find(u"]: ");
  // Everything up to and including "]: " is dropped; a message without that marker is kept whole.
  if (prefixEnd != std::u16string::npos) message.erase(0, prefixEnd + 3);
  return message;
}

void NoteDbFailure(IDBException* e) {
  if (e == nullptr) return;
  NoteDbFailure(e->getErrorCode(), MessageOf(e));
}

void NoteDbFailureOf(IDBConnection* db) {
  // A null connection or handle leaves the record as it was.
  sqlite3* handle = db != nullptr ? static_cast<CSQLite3DB*>(db)->handle() : nullptr;
  if (handle == nullptr) return;
  NoteDbFailure(sqlite3_extended_errcode(handle), static_cast<const char16_t*>(sqlite3_errmsg16(handle)));
}

const DbFailure& LastDbFailure() { return lastFailure; }

void ClearDbFailure() { lastFailure = DbFailure{}; }

bool IsLockedCode(int code) {
  // The low byte holds the primary code, so extended codes also match: SQLITE_BUSY_SNAPSHOT (517)
  // gives 517 & 0xFF = 5, which is SQLITE_BUSY.
  const int primary = code & 0xFF;
  return code != CPPSQLITE_ERROR && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
}
