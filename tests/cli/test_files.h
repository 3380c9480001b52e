// What the program's safety tests do to a user directory from outside: hold
// a SQLite lock from another process, make a file unwritable, hold the import
// lock, compare two directories' history.
#pragma once

#include <sys/types.h>

#include <string>

// Another process that runs sql on a keyed file and keeps what it took (a
// lock, an open transaction) until released, or until releaseAfterMs passed.
class LockHolder {
 public:
  LockHolder(const std::string& path, const std::string& sql, int releaseAfterMs = -1);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  // True once the statement ran and the holder waits.
  bool holding() const { return holding_; }
  void release();

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool holding_ = false;
  bool released_ = false;
};

// Makes a file unwritable even for root while it lives (the immutable flag),
// or for anyone else by its permission bits.
class Unwritable {
 public:
  explicit Unwritable(std::string path);
  ~Unwritable();
  Unwritable(const Unwritable&) = delete;
  Unwritable& operator=(const Unwritable&) = delete;
  bool done() const { return how_ != How::kNot; }

 private:
  enum class How { kNot, kImmutable, kPermissions };
  std::string path_;
  How how_ = How::kNot;
  int flags_ = -1;
  unsigned permissions_ = 0;
};

// The first difference between two user directories' history, "" when they
// hold the same: every table of message.2.db value by value, every table of
// message.db but the ledger, and the ledger's states.
// How the rows of a run that retried tables may differ from a clean run's.
enum class RowOrder {
  kSame,         // every table row by row, ids included
  kAfterRetries  // the same rows in any order; msg_index without its own ids
};
std::string HistoryDifference(const std::string& expectedDir, const std::string& actualDir,
                              RowOrder order = RowOrder::kSame);
