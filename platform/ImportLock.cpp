// The import lock on Linux: flock on the lock file. Holders in one process
// share one open file, counted, since a second flock on a second open of the
// same file would refuse the process itself. A copy of this code linked into
// another module of the process (the program and the module it loads each
// have one) has its own table: it recognises the process's lock by the flock
// that the kernel lists for another open file of the process.
#include "platform/ImportLock.h"
#include "platform/Utf8Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

namespace {

struct HeldFile {
  dev_t device = 0;
  ino_t inode = 0;
  int fd = -1;
  int holders = 0;
  pid_t owner = 0;  // a forked child inherits the table, not the holding
};

std::mutex& HeldMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<HeldFile>& HeldFiles() {
  static std::vector<HeldFile> files;
  return files;
}

// UTF-16 to the UTF-8 bytes of a Linux path; false for a lone surrogate.
bool ToFileSystemPath(const std::u16string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return false;
    }
    AppendUtf8(out, c);
  }
  return !out.empty();
}

// True when an open file of this process other than skipFd is the locked
// file and holds its flock (the kernel lists it in the file's fdinfo, with the
// pid of the process that took it: a forked child does not count).
bool LockedThroughAnotherFile(const struct stat& file, int skipFd) {
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return false;
  const std::string pid = std::to_string(::getpid());
  bool found = false;
  while (const dirent* entry = ::readdir(fds)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == skipFd || fd == ::dirfd(fds)) continue;
    struct stat other {};
    if (::fstat(static_cast<int>(fd), &other) != 0 || other.st_dev != file.st_dev || other.st_ino != file.st_ino)
      continue;
    std::ifstream info("/proc/self/fdinfo/" + std::string(entry->d_name));
    for (std::string line; std::getline(info, line);) {
      // "lock:\t1: FLOCK  ADVISORY  WRITE 1234 fe:00:567 0 EOF"
      if (line.compare(0, 5, "lock:") == 0 && line.find(" FLOCK ") != std::string::npos &&
          line.find(" WRITE " + pid + " ") != std::string::npos)
        found = true;
    }
    if (found) break;
  }
  ::closedir(fds);
  return found;
}

}  // namespace

ImportLockResult ImportLock::take(const std::u16string& lockFilePath) {
  release();
  std::string path;
  if (!ToFileSystemPath(lockFilePath, path)) return ImportLockResult::kFailed;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return ImportLockResult::kFailed;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return ImportLockResult::kFailed;
  }
  std::lock_guard<std::mutex> guard(HeldMutex());
  std::vector<HeldFile>& files = HeldFiles();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].holders > 0 && files[i].owner == ::getpid() && files[i].device == info.st_dev && files[i].inode == info.st_ino) {
      ::close(fd);
      ++files[i].holders;
      slot_ = static_cast<int>(i);
      return ImportLockResult::kTaken;
    }
  }
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const bool busy = errno == EWOULDBLOCK;
    // Held by this process through another copy of this code: share it. The
    // open file stays unlocked; closing it later leaves the other's lock alone.
    if (!busy || !LockedThroughAnotherFile(info, fd)) {
      ::close(fd);
      return busy ? ImportLockResult::kHeldElsewhere : ImportLockResult::kFailed;
    }
  }
  HeldFile held{info.st_dev, info.st_ino, fd, 1, ::getpid()};
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].holders == 0 || files[i].owner != ::getpid()) {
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
  HeldFile& file = HeldFiles()[static_cast<std::size_t>(slot_)];
  slot_ = -1;
  if (--file.holders > 0) return;
  // Closing the only open file of the lock releases it.
  ::close(file.fd);
  file.fd = -1;
}
