/*
 * Test helpers that act on a user directory from outside the program. LockHolder forks a child
 * that opens a keyed file, runs a statement, reports over one pipe and waits on another.
 * Unwritable takes write access away from a file for its lifetime, and HistoryDifference compares
 * two directories' history files. Both classes give back what they took in their destructors, so a
 * test keeps them alive exactly as long as it needs the lock or the read-only file.
 */
#include "tests/cli/test_files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "Common/Extend/SQLite3Utils/Sqlite.h"
#include "import/session.h"
#include "tests/proof/history_files.h"

// ready_ carries the child's one byte ('L' when sql succeeded, 'F' when not); release_ carries the
// parent's release byte.
LockHolder::LockHolder(const std::string& path, const std::string& sql, int releaseAfterMs) {
  if (pipe(ready_) != 0 || pipe(release_) != 0) std::abort();
  pid_ = fork();
  // The child opens its own connection, so the lock belongs to a separate process, as another
  // program's would.
  if (pid_ == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string key = ImportPassphrase();
    sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    const char held = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? 'L' : 'F';
    if (write(ready_[1], &held, 1) != 1) _exit(2);
    pollfd wait{release_[0], POLLIN, 0};
    // The child holds what it took until the release byte arrives or releaseAfterMs passes; the
    // default of -1 makes poll wait with no limit.
    poll(&wait, 1, releaseAfterMs);
    sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // _exit ends the child without running the exit handlers and stdio flushes it inherited from
    // the test process.
    _exit(0);
  }
  char byte = 0;
  // Blocks until the child reports; if the child dies first, read returns 0 and holding_ stays
  // false.
  holding_ = read(ready_[0], &byte, 1) == 1 && byte == 'L';
}

LockHolder::~LockHolder() {
  release();
  waitpid(pid_, nullptr, 0);
  for (int fd : {ready_[0], ready_[1], release_[0], release_[1]}) close(fd);
}

void LockHolder::release() {
  // released_ makes a second call do nothing, so a test may release early and the destructor will
  // not write again.
  if (released_) return;
  released_ = true;
  const char byte = 'R';
  // If the byte cannot be sent, the child is killed instead, so the destructor's waitpid still
  // returns.
  if (write(release_[1], &byte, 1) != 1) kill(pid_, SIGKILL);
}

namespace {

// Returns the inode flags, or -1 when the file cannot be opened or the filesystem refuses the
// ioctl.
int FileFlags(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  int flags = -1;
  if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
  if (fd >= 0) close(fd);
  return flags;
}

bool SetFileFlags(const std::string& path, int flags) {
  const int fd = open(path.c_str(), O_RDONLY);
  const bool set = fd >= 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) close(fd);
  return set;
}

}  // namespace

Unwritable::Unwritable(std::string path) : path_(std::move(path)) {
  flags_ = FileFlags(path_);
  // The immutable flag stops even root. Without it, a non-root user falls back to clearing every
  // write bit, e.g. 0644 becomes 0444; this fallback is skipped for root, who ignores the bits.
  if (flags_ >= 0 && SetFileFlags(path_, flags_ | FS_IMMUTABLE_FL)) {
    how_ = How::kImmutable;
  } else if (geteuid() != 0) {
    struct stat info {};
    if (stat(path_.c_str(), &info) == 0 && chmod(path_.c_str(), info.st_mode & ~0222u) == 0) {
      permissions_ = info.st_mode & 07777u;
      how_ = How::kPermissions;
    }
  }
}

// Restores only what the constructor changed; with kNot the file is left alone.
Unwritable::~Unwritable() {
  if (how_ == How::kImmutable) SetFileFlags(path_, flags_);
  if (how_ == How::kPermissions) chmod(path_.c_str(), permissions_);
}

std::string HistoryDifference(const std::string& expectedDir, const std::string& actualDir, RowOrder order) {
  // A table copied again by a later run numbers its index rows after the
  // others': then the rows count, not their order or the index's own ids.
  const auto read = order == RowOrder::kSame ? ReadAllTables : ReadHistoryContent;
  const std::string target = FirstDifference(read(expectedDir + "/message.2.db"), read(actualDir + "/message.2.db"));
  if (!target.empty()) return "message.2.db: " + target;
  // The ledger's row ids follow the order of its writes; its states must agree.
  TableRows expectedSource = ReadAllTables(expectedDir + "/message.db");
  TableRows actualSource = ReadAllTables(actualDir + "/message.db");
  for (TableRows* rows : {&expectedSource, &actualSource}) {
    rows->erase("export_info");
    // The reasons of failed tables: none once all are copied, whether or not
    // a run ever made the table.
    const auto reasons = rows->find("export_error");
    if (reasons != rows->end() && reasons->second.empty()) rows->erase(reasons);
  }
  const std::string source = FirstDifference(expectedSource, actualSource);
  if (!source.empty()) return "message.db: " + source;
  if (ReadLedgerStates(expectedDir + "/message.db") != ReadLedgerStates(actualDir + "/message.db"))
    return "the ledgers differ";
  // An empty result means both directories hold the same history.
  return "";
}
