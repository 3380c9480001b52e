// The import lock on Windows: LockFileEx on the lock file. Holders in one
// process share one open handle, counted, since a second lock through a
// second handle of the same file would refuse the process itself. The last
// holder unlocks before it closes the handle: the system may release the
// lock of a closed handle late, and refuse an immediate next take. The
// system releases the lock when the process ends. A copy of this code in
// another module of the process (the program and the module it loads each
// have one) has its own table: the holder names its holding with an event
// of the process's own, which another copy finds.
#include "platform/ImportLock.h"

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

struct HeldFile {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE holding = nullptr;  // the event that tells other copies in the process
  bool locked = false;       // false when shared with another copy's lock
  int holders = 0;
};

std::mutex& HeldMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<HeldFile>& HeldFiles() {
  static std::vector<HeldFile> files;
  return files;
}

bool SameFile(const HeldFile& held, const BY_HANDLE_FILE_INFORMATION& info) {
  return held.holders > 0 && held.volume == info.dwVolumeSerialNumber && held.indexHigh == info.nFileIndexHigh &&
         held.indexLow == info.nFileIndexLow;
}

// The name of this process's holding of one lock file.
std::wstring HoldingName(const BY_HANDLE_FILE_INFORMATION& info) {
  return L"Local\\ledgerline-import-lock-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(info.dwVolumeSerialNumber) + L"-" + std::to_wstring(info.nFileIndexHigh) + L"-" +
         std::to_wstring(info.nFileIndexLow);
}

// A release cannot fail for its caller (the holding ends either way); the
// debugger output names what the system refused.
void Unlock(HANDLE file) {
  OVERLAPPED whole{};
  if (!UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole))
    OutputDebugStringA("import lock: the lock file cannot be unlocked; closing it releases the lock\n");
}

void Close(HANDLE handle) {
  if (!CloseHandle(handle)) OutputDebugStringA("import lock: a handle of the lock cannot be closed\n");
}

// Gives up a file this copy opened: unlocked first when it locked it.
void Abandon(HANDLE file, bool locked) {
  if (locked) Unlock(file);
  Close(file);
}

bool HeldThroughAnotherCopy(const BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE holding = OpenEventW(SYNCHRONIZE, FALSE, HoldingName(info).c_str());
  if (holding == nullptr) return false;
  Close(holding);
  return true;
}

}  // namespace

ImportLockResult ImportLock::take(const std::u16string& lockFilePath) {
  release();
  if (lockFilePath.empty()) return ImportLockResult::kFailed;
  // Others may open the file (and find it locked); nobody may delete it while it is open.
  HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(lockFilePath.c_str()), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ImportLockResult::kFailed;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) {
    Close(file);
    return ImportLockResult::kFailed;
  }
  std::lock_guard<std::mutex> guard(HeldMutex());
  std::vector<HeldFile>& files = HeldFiles();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (SameFile(files[i], info)) {
      Close(file);
      ++files[i].holders;
      slot_ = static_cast<int>(i);
      return ImportLockResult::kTaken;
    }
  }
  OVERLAPPED whole{};
  const bool locked =
      LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole) != 0;
  if (!locked) {
    const DWORD error = GetLastError();
    const bool busy = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
    // Held by this process through another copy of this code: share it. The
    // handle stays unlocked; closing it later leaves the other's lock alone.
    if (!busy || !HeldThroughAnotherCopy(info)) {
      Close(file);
      return busy ? ImportLockResult::kHeldElsewhere : ImportLockResult::kFailed;
    }
  }
  // Without its event another copy in the process would take this holding
  // for another process's and refuse itself: no lock then.
  HANDLE holding = CreateEventW(nullptr, TRUE, FALSE, HoldingName(info).c_str());
  if (holding == nullptr) {
    Abandon(file, locked);
    return ImportLockResult::kFailed;
  }
  const HeldFile held{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, file, holding, locked, 1};
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].holders == 0) {
      files[i] = held;
      slot_ = static_cast<int>(i);
      return ImportLockResult::kTaken;
    }
  }
  files.push_back(held);
  slot_ = static_cast<int>(files.size() - 1);
  return ImportLockResult::kTaken;
}

void ImportLock::release() {
  if (slot_ < 0) return;
  std::lock_guard<std::mutex> guard(HeldMutex());
  HeldFile& held = HeldFiles()[static_cast<std::size_t>(slot_)];
  slot_ = -1;
  if (--held.holders > 0) return;
  Abandon(held.file, held.locked);
  held.file = INVALID_HANDLE_VALUE;
  Close(held.holding);
  held.holding = nullptr;
}
