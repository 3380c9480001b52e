// A copy that failed on a lock held past the busy timeout ends the call: the
// next table would only wait as long again. Its reason names the file that
// another program holds, so that the host can say so.
#pragma once

#include <string>

#include "hostapi/import_terms.h"
#include "import/db_failure.h"

enum class LockedFile {
  kNew,      // message.2.db
  kOld,      // message.db, which holds the ledger too
  kUnknown,  // the other program let go meanwhile
};

// Which file another program holds right now, found without waiting.
LockedFile FindLockedFile();
// "message.2.db is locked by another program", and so on.
std::u16string LockedReason(LockedFile file);
