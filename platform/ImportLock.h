// One import at a time per user directory: an exclusive lock of the system on
// a small file beside message.db. The system releases it when the process
// ends, however it ends. Within one process the lock is re-entrant, so the
// program that plays the host may hold it around its own call of the module.
#pragma once

#include <string>

// The lock file of a user directory, beside message.db.
constexpr const char16_t* kImportLockFileName = u"ledgerline.lock";

enum class ImportLockResult {
  kTaken,          // this process holds the lock now
  kHeldElsewhere,  // another process holds it; nothing was changed
  kFailed,         // the lock file cannot be made or locked
};

// Holds the lock of one lock file until destroyed or released.
class ImportLock {
 public:
  ImportLock() = default;
  ~ImportLock() { release(); }
  ImportLock(const ImportLock&) = delete;
  ImportLock& operator=(const ImportLock&) = delete;

  // Tries once, without waiting. lockFilePath is created when missing and
  // is never removed (removing it would let two processes lock two files).
  ImportLockResult take(const std::u16string& lockFilePath);
  // Gives the lock up (the last holder in the process unlocks the file).
  void release();
  bool held() const { return slot_ >= 0; }

 private:
  int slot_ = -1;  // this process's entry for the locked file
};
