#include "import/locked_file.h"

#include "Common/Extend/SQLite3Utils/CSQLite3DB.h"
#include "import/session.h"

namespace {

// True when another connection holds a lock on db's file that keeps this one
// from writing it: asked with an exclusive lock taken and given back at once.
bool HeldByAnother(IDBConnection* db) {
  sqlite3* handle = db != nullptr ? static_cast<CSQLite3DB*>(db)->handle() : nullptr;
  if (handle == nullptr || sqlite3_get_autocommit(handle) == 0) return false;
  sqlite3_busy_timeout(handle, 0);
  const int taken = sqlite3_exec(handle, "begin exclusive", nullptr, nullptr, nullptr);
  if (taken == SQLITE_OK) sqlite3_exec(handle, "rollback", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(handle, ImportBusyTimeoutMs());
  return IsLockedCode(taken);
}

}  // namespace

LockedFile FindLockedFile() {
  if (HeldByAnother(TargetDb)) return LockedFile::kNew;
  if (HeldByAnother(SourceDb)) return LockedFile::kOld;
  return LockedFile::kUnknown;
}

std::u16string LockedReason(LockedFile file) {
  const char16_t* name = file == LockedFile::kNew   ? u"message.2.db"
                         : file == LockedFile::kOld ? u"message.db"
                                                    : u"message.db or message.2.db";
  return std::u16string(name) + kLockedByAnotherProgram;
}
