// What the database said when something last failed: its own result code
// and message, kept so that a locked file can be told from one that is no
// database or has another key, and so that a failed table can name its reason.
// Module-wide, used by one thread at a time (the gate, then the worker).
#pragma once

#include <string>

#include "Common/Extend/SQLite3Utils/IDBConnection.h"
#include "Common/Extend/SQLite3Utils/IDBException.h"

struct DbFailure {
  int code = 0;               // SQLite's result code (1000 for the layer's own checks); 0: none
  std::u16string message;     // e.g. "database or disk is full"
};

// The exception's message without the layer's "NAME[code]: " prefix.
std::u16string MessageOf(IDBException* e);
// Notes the exception's code and message (without the prefix).
void NoteDbFailure(IDBException* e);
void NoteDbFailure(int code, const std::u16string& message);
// Notes the connection's last error as SQLite reports it.
void NoteDbFailureOf(IDBConnection* db);
// The last failure noted since ClearDbFailure (code 0 when none).
const DbFailure& LastDbFailure();
void ClearDbFailure();

// True for the codes of a file held by someone else (busy or locked), as
// opposed to one that cannot be read as a database with this key.
bool IsLockedCode(int code);
