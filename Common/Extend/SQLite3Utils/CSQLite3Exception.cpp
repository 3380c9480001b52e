/*
 * Builds the exception objects that ThrowDBError throws by pointer. The constructor formats the
 * code's name, the code and the message into a heap buffer that the destructor frees. The
 * reference count starts at 1, and release at count 1 deletes the object, so whoever catches one
 * must release it.
 */
#include "Common/Extend/SQLite3Utils/CSQLite3Exception.h"

#include <string>

#include "Common/Extend/SQLite3Utils/Utf16.h"

CSQLite3Exception::CSQLite3Exception(int code, const char16_t* message) : code_(code) {
  // For example, code 5 with "database is locked" gives "SQLITE_BUSY[5]: database is locked".
  std::u16string text = resultCodeName(code);
  text += u'[';
  text += AsciiToUtf16(std::to_string(code));
  text += u"]: ";
  if (message) text += message;
  // u16string::copy writes no terminator, so the zero unit is set after the copied text.
  message_ = new char16_t[text.size() + 1];
  text.copy(message_, text.size());
  message_[text.size()] = u'\0';
}

CSQLite3Exception::~CSQLite3Exception() { delete[] message_; }

int CSQLite3Exception::addRef() { return ++refCount_; }

int CSQLite3Exception::release() {
  if (refCount_ == 1) {
    delete this;
    return 0;
  }
  return --refCount_;
}

int CSQLite3Exception::getErrorCode() { return code_; }

const char16_t* CSQLite3Exception::getErrorMessage() { return message_; }

const char16_t* CSQLite3Exception::resultCodeName(int code) {
  static const char16_t* const kPrimaryNames[] = {
      u"SQLITE_OK",       u"SQLITE_ERROR",    u"SQLITE_INTERNAL", u"SQLITE_PERM",
      u"SQLITE_ABORT",    u"SQLITE_BUSY",     u"SQLITE_LOCKED",   u"SQLITE_NOMEM",
      u"SQLITE_READONLY", u"SQLITE_INTERRUPT", u"SQLITE_IOERR",   u"SQLITE_CORRUPT",
      u"SQLITE_NOTFOUND", u"SQLITE_FULL",     u"SQLITE_CANTOPEN", u"SQLITE_PROTOCOL",
      u"SQLITE_EMPTY",    u"SQLITE_SCHEMA",   u"SQLITE_TOOBIG",   u"SQLITE_CONSTRAINT",
      u"SQLITE_MISMATCH", u"SQLITE_MISUSE",   u"SQLITE_NOLFS",    u"SQLITE_AUTH",
      u"SQLITE_FORMAT",   u"SQLITE_RANGE"};
  // The table's positions are the primary result codes 0 to 25. An extended code such as 261 is
  // outside them and falls to UNKNOWN_ERROR.
  if (code >= 0 && code <= 25) return kPrimaryNames[code];
  if (code == 100) return u"SQLITE_ROW";
  if (code == 101) return u"SQLITE_DONE";
  if (code == CPPSQLITE_ERROR) return u"CPPSQLITE_ERROR";
  return u"UNKNOWN_ERROR";
}

void ThrowDBError(int code, const char16_t* message) {
  throw new CSQLite3Exception(code, message);
}
