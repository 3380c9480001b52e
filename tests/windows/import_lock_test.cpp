// The import lock on Windows (LockFileEx). Another holder is played by a
// second handle of the same file with its own lock, which the system treats
// as it treats another process's, or by a second process: this program run
// again for its peer's part.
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

// The name under which a holder in this process tells the other copies of
// the lock's code about its holding (as the lock names it).
std::wstring HoldingName(const std::u16string& path) {
  HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.c_str()), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!known) return L"";
  return L"Local\\ledgerline-import-lock-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(info.dwVolumeSerialNumber) + L"-" + std::to_wstring(info.nFileIndexHigh) + L"-" +
         std::to_wstring(info.nFileIndexLow);
}

// The holding's name taken by an object of another kind: the lock cannot
// tell the other copies in the process, so it must not hold the file either.
TEST(ImportLockTest, HoldingThatCannotBeAnnouncedIsNoHolding) {
  const std::u16string path = TempPath(L"ledgerline lock unnamed.lock");
  const std::wstring name = HoldingName(path);
  ASSERT_FALSE(name.empty());
  HANDLE squatter = CreateMutexW(nullptr, FALSE, name.c_str());
  ASSERT_NE(squatter, nullptr);
  ImportLock lock;
  EXPECT_EQ(lock.take(path), ImportLockResult::kFailed);
  EXPECT_FALSE(lock.held());
  EXPECT_FALSE(LockedForOthers(path)) << "the file was left locked";
  CloseHandle(squatter);
  EXPECT_EQ(lock.take(path), ImportLockResult::kTaken) << "the name is free again";
  EXPECT_TRUE(LockedForOthers(path));
}

// Two processes take the lock in turn, each at once after the other's
// release, and each is refused while the other holds it. The peer is this
// program run again with only the disabled case below; the two step through
// the rounds with named events.
constexpr int kRounds = 40;
constexpr DWORD kStepWaitMs = 60000;
constexpr const wchar_t* kPeerPathVariable = L"LEDGERLINE_LOCK_PEER_PATH";
constexpr const wchar_t* kPeerEventsVariable = L"LEDGERLINE_LOCK_PEER_EVENTS";

std::wstring Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

struct Turns {
  HANDLE mine = nullptr;
  HANDLE peers = nullptr;
  HANDLE peerProcess = nullptr;  // when known: its end ends the wait too
  // Hands the turn over and waits for it to come back.
  bool pass() const {
    if (!SetEvent(peers)) return false;
    const HANDLE waits[] = {mine, peerProcess};
    return WaitForMultipleObjects(peerProcess != nullptr ? 2 : 1, waits, FALSE, kStepWaitMs) == WAIT_OBJECT_0;
  }
};

TEST(ImportLockTest, TwoProcessesTakeItInTurnAtOnceAfterEachRelease) {
  const std::u16string path = TempPath(L"ledgerline lock two processes.lock");
  const std::wstring prefix = L"Local\\ledgerline-lock-test-" + std::to_wstring(GetCurrentProcessId());
  Turns turns{CreateEventW(nullptr, FALSE, FALSE, (prefix + L"-first").c_str()),
              CreateEventW(nullptr, FALSE, FALSE, (prefix + L"-peer").c_str())};
  ASSERT_NE(turns.mine, nullptr);
  ASSERT_NE(turns.peers, nullptr);

  wchar_t program[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
  std::wstring command = L"\"" + std::wstring(program) +
                         L"\" --gtest_also_run_disabled_tests --gtest_filter=ImportLockPeer.DISABLED_TakesItInTurn";
  ASSERT_TRUE(SetEnvironmentVariableW(kPeerPathVariable, reinterpret_cast<LPCWSTR>(path.c_str())));
  ASSERT_TRUE(SetEnvironmentVariableW(kPeerEventsVariable, prefix.c_str()));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION peer{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &peer));
  turns.peerProcess = peer.hProcess;

  ImportLock lock;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(lock.take(path), ImportLockResult::kTaken) << "refused at once after the peer's release";
    ASSERT_TRUE(turns.pass()) << "the peer did not try while this process held the lock";
    lock.release();
    ASSERT_TRUE(turns.pass()) << "the peer did not take the lock";
    ASSERT_EQ(lock.take(path), ImportLockResult::kHeldElsewhere) << "taken while the peer holds it";
    ASSERT_TRUE(turns.pass()) << "the peer did not release the lock";
  }
  ASSERT_EQ(WaitForSingleObject(peer.hProcess, kStepWaitMs), WAIT_OBJECT_0);
  DWORD peerResult = 1;
  EXPECT_TRUE(GetExitCodeProcess(peer.hProcess, &peerResult));
  EXPECT_EQ(peerResult, 0u) << "the peer saw the lock wrong (its output above says how)";
  for (HANDLE handle : {peer.hProcess, peer.hThread, turns.mine, turns.peers}) CloseHandle(handle);
}

// The peer's part, run only by the case above, in another process.
TEST(ImportLockPeer, DISABLED_TakesItInTurn) {
  const std::wstring pathText = Variable(kPeerPathVariable);
  const std::wstring prefix = Variable(kPeerEventsVariable);
  ASSERT_FALSE(pathText.empty());
  ASSERT_FALSE(prefix.empty());
  const std::u16string path(pathText.begin(), pathText.end());
  const Turns turns{OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, (prefix + L"-peer").c_str()),
                    OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, (prefix + L"-first").c_str())};
  ASSERT_NE(turns.mine, nullptr);
  ASSERT_NE(turns.peers, nullptr);
  ASSERT_EQ(WaitForSingleObject(turns.mine, kStepWaitMs), WAIT_OBJECT_0);
  ImportLock lock;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(lock.take(path), ImportLockResult::kHeldElsewhere) << "taken while the first process holds it";
    ASSERT_TRUE(turns.pass());
    ASSERT_EQ(lock.take(path), ImportLockResult::kTaken) << "refused at once after the first process's release";
    ASSERT_TRUE(turns.pass());
    lock.release();
    // The last release hands the turn back without waiting for another.
    ASSERT_TRUE(round + 1 < kRounds ? turns.pass() : SetEvent(turns.peers) != 0);
  }
  CloseHandle(turns.mine);
  CloseHandle(turns.peers);
}

}  // namespace
