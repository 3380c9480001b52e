// The import lock on Windows (LockFileEx). Another holder is played by a
// second handle of the same file with its own lock, which the system treats
// as it treats another process's.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/ImportLock.h"

namespace {

std::u16string TempPath(const wchar_t* name) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + name;
  return std::u16string(path.begin(), path.end());
}

// A lock taken through a handle of its own; INVALID_HANDLE_VALUE when the file is locked.
HANDLE LockElsewhere(const std::u16string& path) {
  HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.c_str()), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  OVERLAPPED whole{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

bool LockedForOthers(const std::u16string& path) {
  HANDLE other = LockElsewhere(path);
  if (other == INVALID_HANDLE_VALUE) return true;
  CloseHandle(other);
  return false;
}

TEST(ImportLockTest, HoldsTheFileAgainstOthersAndIsReEnteredWithinTheProcess) {
  const std::u16string path = TempPath(L"ledgerline lock \u00e9\u9501.lock");
  ImportLock outer;
  ASSERT_EQ(outer.take(path), ImportLockResult::kTaken);
  EXPECT_TRUE(LockedForOthers(path));
  {
    ImportLock inner;
    EXPECT_EQ(inner.take(path), ImportLockResult::kTaken) << "a second take in the same process";
  }
  EXPECT_TRUE(LockedForOthers(path)) << "the inner holder's end keeps the outer holding";
  outer.release();
  EXPECT_FALSE(outer.held());
  EXPECT_FALSE(LockedForOthers(path)) << "the last holder's end unlocks the file";
  EXPECT_EQ(GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.c_str())) != INVALID_FILE_ATTRIBUTES, true)
      << "the lock file stays";
}

TEST(ImportLockTest, ReportsAHolderElsewhereAndAFileThatCannotBeMade) {
  const std::u16string path = TempPath(L"ledgerline lock held.lock");
  HANDLE other = LockElsewhere(path);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  ImportLock lock;
  EXPECT_EQ(lock.take(path), ImportLockResult::kHeldElsewhere);
  EXPECT_FALSE(lock.held());
  CloseHandle(other);
  EXPECT_EQ(lock.take(path), ImportLockResult::kTaken) << "free again once the other holder is gone";
  lock.release();

  ImportLock nowhere;
  EXPECT_EQ(nowhere.take(TempPath(L"no such folder\\ledgerline.lock")), ImportLockResult::kFailed);
  EXPECT_EQ(nowhere.take(u""), ImportLockResult::kFailed);
}

}  // namespace
