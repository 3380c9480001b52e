#include "platform/ImportLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::u16string LockPathIn(const std::string& dir) {
  const std::string path = dir + "/ledgerline.lock";
  return std::u16string(path.begin(), path.end());
}

std::string MakeTempDir() {
  char pattern[] = "/tmp/ll_lock_XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir != nullptr ? dir : "";
}

// Runs body in a child process and returns its exit status.
template <typename Body>
int InChild(Body body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ImportLockTest, AnotherProcessIsRefusedWhileHeldAndAdmittedAfter) {
  const std::string dir = MakeTempDir();
  ImportLock lock;
  ASSERT_EQ(lock.take(LockPathIn(dir)), ImportLockResult::kTaken);
  const auto tryInChild = [&] {
    ImportLock other;
    return static_cast<int>(other.take(LockPathIn(dir)));
  };
  EXPECT_EQ(InChild(tryInChild), static_cast<int>(ImportLockResult::kHeldElsewhere));
  lock.release();
  EXPECT_EQ(InChild(tryInChild), static_cast<int>(ImportLockResult::kTaken));
}

TEST(ImportLockTest, NestedHoldersInOneProcessShareTheLockUntilTheLastLetsGo) {
  const std::string dir = MakeTempDir();
  ImportLock outer;
  ASSERT_EQ(outer.take(LockPathIn(dir)), ImportLockResult::kTaken);
  {
    // The same file under another spelling of its path.
    ImportLock inner;
    const std::string other = dir + "/./ledgerline.lock";
    EXPECT_EQ(inner.take(std::u16string(other.begin(), other.end())), ImportLockResult::kTaken);
  }
  // The inner holder's release must not unlock the file under the outer one.
  EXPECT_EQ(InChild([&] {
              ImportLock other;
              return static_cast<int>(other.take(LockPathIn(dir)));
            }),
            static_cast<int>(ImportLockResult::kHeldElsewhere));
}

TEST(ImportLockTest, ADeadHolderLeavesTheLockFree) {
  const std::string dir = MakeTempDir();
  // The child takes the lock and dies without releasing it.
  EXPECT_EQ(InChild([&] {
              auto* leaked = new ImportLock;
              return leaked->take(LockPathIn(dir)) == ImportLockResult::kTaken ? 0 : 1;
            }),
            0);
  ImportLock lock;
  EXPECT_EQ(lock.take(LockPathIn(dir)), ImportLockResult::kTaken);
}

TEST(ImportLockTest, AnUnwritableOrUnnamablePlaceFails) {
  ImportLock lock;
  EXPECT_EQ(lock.take(u"/nonexistent-dir-for-ledgerline/ledgerline.lock"), ImportLockResult::kFailed);
  EXPECT_EQ(lock.take(std::u16string(u"/tmp/bad\xD800name")), ImportLockResult::kFailed);
  EXPECT_FALSE(lock.held());
}

}  // namespace
