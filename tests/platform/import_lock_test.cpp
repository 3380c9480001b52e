#include "platform/ImportLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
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

// The program and the module it loads each link their own copy of the lock's
// code: a flock that this process took through another open of the file is
// its own, one taken by another process (even a forked child's copy of the
// open file) is not.
TEST(ImportLockTest, TheProcessOwnLockTakenByAnotherCopyOfTheCodeIsShared) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/ledgerline.lock";
  const int other = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  {
    ImportLock shared;
    EXPECT_EQ(shared.take(LockPathIn(dir)), ImportLockResult::kTaken);
    // Another process is still refused, and a child that inherited the open
    // file does not count as its holder either.
    EXPECT_EQ(InChild([&] {
                ImportLock child;
                return static_cast<int>(child.take(LockPathIn(dir)));
              }),
              static_cast<int>(ImportLockResult::kHeldElsewhere));
  }
  // Letting the shared holding go leaves the other copy's lock in place.
  EXPECT_EQ(InChild([&] {
              const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
              return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1;
            }),
            1);
  ::close(other);
  ImportLock after;
  EXPECT_EQ(after.take(LockPathIn(dir)), ImportLockResult::kTaken);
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
